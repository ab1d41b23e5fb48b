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
#include <QPaintEvent>

#include <algorithm>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace bench_support {

inline double threadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The program's resident memory, all of it or (`fileBacked`) only the pages of mapped
// files (a database file read through a memory map among them).
inline double residentMegabytes(bool fileBacked = false)
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    const int field = fileBacked ? 2 : 1;
    return fields.size() > field ? double(fields[field].toLongLong()) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// The thread's own use of the machine: user and system time, page faults, and how often
// it waited or had the processor taken from it.
struct ThreadUsage {
    double user = 0, system = 0; // milliseconds
    long minorFaults = 0, majorFaults = 0, preempted = 0, waited = 0;
    static ThreadUsage now()
    {
        rusage u{};
        getrusage(RUSAGE_THREAD, &u);
        const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
        return {ms(u.ru_utime), ms(u.ru_stime), u.ru_minflt, u.ru_majflt, u.ru_nivcsw, u.ru_nvcsw};
    }
    ThreadUsage operator-(const ThreadUsage &o) const
    {
        return {user - o.user, system - o.system, minorFaults - o.minorFaults, majorFaults - o.majorFaults,
                preempted - o.preempted, waited - o.waited};
    }
};

// A fixed piece of work like a step's paint (copies of a few megabytes of pixels), its
// processor time in milliseconds. The work never changes, so what its time does is the
// machine's: run between a benchmark's events, it tells outliers the machine made (the
// processor shared with other programs, its caches and memory taken by them) from those
// of the program's own work.
inline double referenceWork()
{
    static std::vector<char> from(24 << 20, 1), to(24 << 20, 2);
    static std::size_t next = 0;
    constexpr std::size_t kBlock = 512 << 10;
    const double start = threadCpuMilliseconds();
    for (int i = 0; i < 6; ++i) {
        const std::size_t at = (next++ % (from.size() / kBlock)) * kBlock;
        std::copy_n(from.data() + at, kBlock, to.data() + at);
    }
    return threadCpuMilliseconds() - start;
}

// An event that held the UI thread longer than the threshold asked for.
struct SlowEvent {
    double cpu = 0;  // milliseconds of the thread's processor time
    double wall = 0; // milliseconds of wall time
    QString what;    // "phase: receiver class(object name) event type"
    // With details asked for: the thread's use of the machine during the event, the
    // events sent in turn that took long (by depth, in the order they ended), and how
    // the program's counters moved.
    ThreadUsage usage;
    double started = 0; // seconds of the monotonic clock
    QString nested;
    QString counters;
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
        const int depth = m_depth++;
        qint64 nestedFrom = 0;
        if (depth == 0) {
            m_wall.start();
            m_cpu = threadCpuMilliseconds();
            receiverClass = receiver->metaObject()->className();
            if (m_slowerThan > 0)
                receiverName = receiver->objectName();
            if (m_detail) {
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                m_started = double(now.tv_sec) + double(now.tv_nsec) / 1e9;
                m_usage = ThreadUsage::now();
                m_nested.clear();
                if (m_counters)
                    m_countersBefore = m_counters();
            }
        } else if (m_detail) {
            receiverClass = receiver->metaObject()->className();
            receiverName = receiver->objectName();
            nestedFrom = m_wall.nsecsElapsed();
        }
        QRect painted;
        if (m_detail && type == QEvent::Paint)
            painted = static_cast<QPaintEvent *>(event)->region().boundingRect();
        const bool handled = QApplication::notify(receiver, event);
        if (depth > 0) {
            --m_depth;
            if (m_detail) {
                const qint64 took = m_wall.nsecsElapsed() - nestedFrom;
                if (took >= kNestedListedFromNs && m_nested.size() < kNestedListed)
                    m_nested.push_back({depth, nestedFrom, took, type, receiverClass, receiverName, painted});
            }
            return handled;
        }
        --m_depth;
        const double took = threadCpuMilliseconds() - m_cpu;
        const double wall = double(m_wall.nsecsElapsed()) / 1e6;
        if (took > m_longestCpu) {
            m_longestCpu = took;
            // What held it, for the report (the receiver may be gone by now).
            m_longestBy = QStringLiteral("%1/%2").arg(QLatin1String(receiverClass)).arg(int(type));
        }
        m_longestWall = std::max(m_longestWall, wall);
        if (m_slowerThan > 0 && took > m_slowerThan) {
            SlowEvent slow;
            slow.cpu = took;
            slow.wall = wall;
            slow.what = QStringLiteral("%1: %2(%3) %4").arg(m_phase, QLatin1String(receiverClass), receiverName, typeName(type));
            if (m_detail) {
                slow.usage = ThreadUsage::now() - m_usage;
                slow.started = m_started;
                for (const Nested &n : m_nested)
                    slow.nested += QStringLiteral("%1%2(%3) %4%5 at %6 ms: %7 ms\n")
                                       .arg(QString(2 * n.depth + 4, QLatin1Char(' ')), QLatin1String(n.receiverClass), n.name, typeName(n.type),
                                            n.painted.isNull() ? QString()
                                                               : QStringLiteral(" %1x%2+%3+%4").arg(n.painted.width()).arg(n.painted.height()).arg(n.painted.x()).arg(n.painted.y()))
                                       .arg(double(n.from) / 1e6, 0, 'f', 2)
                                       .arg(double(n.took) / 1e6, 0, 'f', 2);
                if (m_counters) {
                    const std::vector<std::pair<QString, long>> after = m_counters();
                    for (std::size_t i = 0; i < after.size() && i < m_countersBefore.size(); ++i)
                        if (after[i].second != m_countersBefore[i].second)
                            slow.counters += QStringLiteral(" %1%2%3").arg(after[i].first, after[i].second > m_countersBefore[i].second ? QStringLiteral("+") : QString())
                                                 .arg(after[i].second - m_countersBefore[i].second);
                }
            }
            m_slow.push_back(std::move(slow));
        } else if (m_detail && m_slowerThan > 0 && wall > kWallListedFromMs) {
            // Long in wall time only: the thread waited or the processor was taken from it.
            const ThreadUsage usage = ThreadUsage::now() - m_usage;
            m_wallOnly.push_back({took, wall, usage.preempted, usage.waited});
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
    // With details: the events over 4 ms of wall time that were not slow in processor
    // time, with how often the processor was taken from the thread or it waited in them.
    struct WallOnly {
        double cpu = 0, wall = 0;
        long preempted = 0, waited = 0;
    };
    std::vector<WallOnly> takeWallOnly() { return std::exchange(m_wallOnly, {}); }
    // Slow events keep details (the thread's use of the machine, the long events they
    // sent in turn, the counters' moves); the counters are read before and after each
    // event, named. Costs a little per event: off unless asked for.
    void recordDetails(bool on) { m_detail = on; }
    void setCounters(std::function<std::vector<std::pair<QString, long>>()> counters) { m_counters = std::move(counters); }
    // Each slow event with its details, one block each.
    static QString details(const std::vector<SlowEvent> &events)
    {
        QString text;
        for (const SlowEvent &e : events)
            text += QStringLiteral("  %12 s: %1: processor %2 ms (user %3, system %4), wall %5 ms; faults %6 minor %7 major; "
                                   "taken away %8, waited %9;%10\n%11")
                        .arg(e.what)
                        .arg(e.cpu, 0, 'f', 2)
                        .arg(e.usage.user, 0, 'f', 1)
                        .arg(e.usage.system, 0, 'f', 1)
                        .arg(e.wall, 0, 'f', 2)
                        .arg(e.usage.minorFaults)
                        .arg(e.usage.majorFaults)
                        .arg(e.usage.preempted)
                        .arg(e.usage.waited)
                        .arg(e.counters.isEmpty() ? QStringLiteral(" counters unmoved") : e.counters, e.nested)
                        .arg(e.started, 0, 'f', 4);
        return text;
    }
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
    static QLatin1String typeName(QEvent::Type type)
    {
        const char *name = QMetaEnum::fromType<QEvent::Type>().valueToKey(int(type));
        return name ? QLatin1String(name) : QLatin1String("?");
    }
    // An event sent while another was handled.
    struct Nested {
        int depth;
        qint64 from, took; // nanoseconds from the start of the outermost event
        QEvent::Type type;
        const char *receiverClass;
        QString name;
        QRect painted; // a paint event's region's bounds
    };
    static constexpr qint64 kNestedListedFromNs = 250000;
    static constexpr double kWallListedFromMs = 4.0;
    static constexpr std::size_t kNestedListed = 64;
    bool m_detail = false;
    double m_started = 0;
    ThreadUsage m_usage;
    std::vector<Nested> m_nested;
    std::vector<WallOnly> m_wallOnly;
    std::function<std::vector<std::pair<QString, long>>()> m_counters;
    std::vector<std::pair<QString, long>> m_countersBefore;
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
