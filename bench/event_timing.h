// What the screen benchmarks measure on the UI thread: each event it takes from its loop
// (with the events it sends in turn) timed in the thread's processor time (on a shared
// machine the wall time of one event is mostly others holding the core) and in wall
// time, and the program's resident memory.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QMetaEnum>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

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

// An event that held the UI thread longer than the threshold asked for.
struct SlowEvent {
    double cpu = 0;  // milliseconds of the thread's processor time
    double wall = 0; // milliseconds of wall time
    QString what;    // "phase: receiver class(object name) event type"
};

// The benchmark program's application: keeps the longest event since the last reset,
// and, once asked for, every event above a threshold with what it was.
class TimingApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        const char *receiverClass = nullptr;
        const QEvent::Type type = event->type();
        QString receiverName;
        if (m_depth++ == 0) {
            m_wall.start();
            m_cpu = threadCpuMilliseconds();
            receiverClass = receiver->metaObject()->className();
            if (m_slowerThan > 0)
                receiverName = receiver->objectName();
        }
        const bool handled = QApplication::notify(receiver, event);
        if (--m_depth == 0) {
            const double took = threadCpuMilliseconds() - m_cpu;
            const double wall = double(m_wall.nsecsElapsed()) / 1e6;
            if (took > m_longestCpu) {
                m_longestCpu = took;
                // What held it, for the report (the receiver may be gone by now).
                m_longestBy = QStringLiteral("%1/%2").arg(QLatin1String(receiverClass)).arg(int(type));
            }
            m_longestWall = std::max(m_longestWall, wall);
            if (m_slowerThan > 0 && took > m_slowerThan) {
                const char *typeName = QMetaEnum::fromType<QEvent::Type>().valueToKey(int(type));
                m_slow.push_back({took, wall,
                                  QStringLiteral("%1: %2(%3) %4")
                                      .arg(m_phase, QLatin1String(receiverClass), receiverName,
                                           typeName ? QLatin1String(typeName) : QLatin1String("?"))});
            }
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
    // Every later event above `milliseconds` of processor time is kept (0: none).
    void recordSlowerThan(double milliseconds) { m_slowerThan = milliseconds; }
    // What the benchmark is doing now, named in the slow events' reports.
    void setPhase(QString phase) { m_phase = std::move(phase); }
    std::vector<SlowEvent> takeSlow() { return std::exchange(m_slow, {}); }
    // The slow events by what they were: count, median and longest processor time and
    // longest wall time, one line each, the most frequent first.
    static QString summary(const std::vector<SlowEvent> &events)
    {
        struct Kind {
            std::vector<double> cpu;
            double wall = 0;
        };
        std::map<QString, Kind> kinds;
        for (const SlowEvent &e : events) {
            Kind &k = kinds[e.what];
            k.cpu.push_back(e.cpu);
            k.wall = std::max(k.wall, e.wall);
        }
        std::vector<std::pair<QString, Kind>> ordered(kinds.begin(), kinds.end());
        std::sort(ordered.begin(), ordered.end(), [](const auto &a, const auto &b) { return a.second.cpu.size() > b.second.cpu.size(); });
        QString text;
        for (auto &[what, k] : ordered) {
            std::sort(k.cpu.begin(), k.cpu.end());
            text += QStringLiteral("  %1 x%2, processor median %3 ms, longest %4 ms; longest wall %5 ms\n")
                        .arg(what)
                        .arg(k.cpu.size())
                        .arg(k.cpu[k.cpu.size() / 2], 0, 'f', 2)
                        .arg(k.cpu.back(), 0, 'f', 2)
                        .arg(k.wall, 0, 'f', 2);
        }
        return text;
    }

private:
    int m_depth = 0;
    QElapsedTimer m_wall;
    double m_cpu = 0;
    double m_longestCpu = 0;
    double m_longestWall = 0;
    QString m_longestBy;
    double m_slowerThan = 0;
    QString m_phase;
    std::vector<SlowEvent> m_slow;
};

inline TimingApplication *timing()
{
    return static_cast<TimingApplication *>(QCoreApplication::instance());
}

} // namespace bench_support
