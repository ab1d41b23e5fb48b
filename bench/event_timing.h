// What the screen benchmarks measure on the UI thread: each event it takes from its loop
// (with the events it sends in turn) timed in the thread's processor time (on a shared
// machine the wall time of one event is mostly others holding the core) and in wall
// time, and the program's resident memory.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <utility>

#include <time.h>
#include <unistd.h>

namespace bench_support {

inline double threadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

inline double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? double(fields[1].toLongLong()) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// The benchmark program's application: keeps the longest event since the last reset.
class TimingApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        const char *receiverClass = nullptr;
        const QEvent::Type type = event->type();
        if (m_depth++ == 0) {
            m_wall.start();
            m_cpu = threadCpuMilliseconds();
            receiverClass = receiver->metaObject()->className();
        }
        const bool handled = QApplication::notify(receiver, event);
        if (--m_depth == 0) {
            const double took = threadCpuMilliseconds() - m_cpu;
            if (took > m_longestCpu) {
                m_longestCpu = took;
                // What held it, for the report (the receiver may be gone by now).
                m_longestBy = QStringLiteral("%1/%2").arg(QLatin1String(receiverClass)).arg(int(type));
            }
            m_longestWall = std::max(m_longestWall, double(m_wall.nsecsElapsed()) / 1e6);
        }
        return handled;
    }
    void reset() { m_longestCpu = m_longestWall = 0; }
    // The longest event since the last reset, in milliseconds.
    double longestCpu() const { return m_longestCpu; }
    double longestWall() const { return m_longestWall; }
    // The same, each starting afresh once read.
    double takeLongest() { return std::exchange(m_longestCpu, 0.0); }
    double takeLongestWall() { return std::exchange(m_longestWall, 0.0); }
    // The receiver's class and event type of the longest event (in processor time)
    // since it was last taken: "class/type".
    QString takeLongestBy() { return std::exchange(m_longestBy, QString()); }

private:
    int m_depth = 0;
    QElapsedTimer m_wall;
    double m_cpu = 0;
    double m_longestCpu = 0;
    double m_longestWall = 0;
    QString m_longestBy;
};

inline TimingApplication *timing()
{
    return static_cast<TimingApplication *>(QCoreApplication::instance());
}

} // namespace bench_support
