// The whole word search, from SearchWord to its success state, over the embedded
// database with synthetic dictionaries (100k entries per source by default;
// "LUMIVAR_BENCH_SIZES" picks others, e.g. "10000,100000"). Besides the mean, each run
// reports the median and the 99th percentile of one search, the processor time of the
// whole process per search (both threads), and how long the UI thread was held:
//  - "ui_hold_max_us": the longest single piece of UI-thread work of a search (one event
//    handled, or the start of the search when it is sent), on the clock, so it also counts
//    any time the system gave the processor to another program meanwhile;
//  - "ui_hold_cpu_max_us": the processor time the UI thread itself used in that piece;
//  - "ui_cpu_us/search": the part of "cpu_us/search" that the UI thread used (the rest is
//    the worker's);
//  - "ui_loop_gap_max_us": the longest time between two firings of a zero-time timer.
//    Such a timer fires only when the loop has nothing else queued, so one gap spans
//    every reply that arrived back to back, not one piece of work.
#include "backend/worker.h"
#include "bench/dictionary/installed_dictionary.h"
#include "lib/dictionnaries/tarkun_dozazo/search_bloc.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

namespace {

enum Kind { ExactHit, TranslationOnly, FallbackMiss, TwoLetters };

QStringList queries(const bench::SyntheticDictionary &d, Kind kind)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> pick(0, int(d.headwords.size()) - 1);
    QStringList out;
    for (int i = 0; i < 64; ++i) {
        const QString word = d.headwords[pick(random)];
        switch (kind) {
        case ExactHit:
            out << word;
            break;
        case TranslationOnly:
            out << d.translationWords[pick(random) % d.translationWords.size()];
            break;
        case FallbackMiss: // no headword holds "щ", so both spellings miss
            out << QStringLiteral("йа") + word.left(2) + QStringLiteral("щщ");
            break;
        case TwoLetters:
            out << word.left(2);
            break;
        }
    }
    return out;
}

qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

double processCpuUs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto us = [](const timeval &t) { return double(t.tv_sec) * 1e6 + double(t.tv_usec); };
    return us(usage.ru_utime) + us(usage.ru_stime);
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t index = std::min(values.size() - 1, std::size_t(p * double(values.size())));
    return values[index];
}

// Times the UI thread's work: each event it handles (the outermost, when events nest)
// and the start of each search.
class TimedApplication : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        Hold hold(*this);
        return QCoreApplication::notify(receiver, event);
    }

    class Hold {
    public:
        explicit Hold(TimedApplication &app)
            : m_app(app)
            , m_outer(app.m_depth++ == 0 && app.recording)
        {
            if (m_outer) {
                m_clock.start();
                m_cpu = threadCpuNs();
            }
        }
        ~Hold()
        {
            --m_app.m_depth;
            if (m_outer) {
                m_app.longestNs = std::max(m_app.longestNs, m_clock.nsecsElapsed());
                m_app.longestCpuNs = std::max(m_app.longestCpuNs, threadCpuNs() - m_cpu);
            }
        }

    private:
        TimedApplication &m_app;
        bool m_outer;
        QElapsedTimer m_clock;
        qint64 m_cpu = 0;
    };

    bool recording = false;
    qint64 longestNs = 0;
    qint64 longestCpuNs = 0;

private:
    int m_depth = 0;
};

TimedApplication *timedApp()
{
    return static_cast<TimedApplication *>(QCoreApplication::instance());
}

// Runs one search to its success state and gives the state.
const SearchWordSuccess &searchOnce(SearchWordBloc &bloc, const QString &query)
{
    QEventLoop loop;
    const auto connection = QObject::connect(&bloc, &bloc::BlocBase::stateChanged, &loop, [&] {
        if (std::holds_alternative<SearchWordSuccess>(bloc.state()))
            loop.quit();
    });
    {
        // In the application the search is sent from an event handler (the quiet-time
        // timer of the dictionary screen); its synchronous start counts as one piece.
        TimedApplication::Hold hold(*timedApp());
        bloc.add(SearchWord{query});
    }
    if (!std::holds_alternative<SearchWordSuccess>(bloc.state()))
        loop.exec();
    QObject::disconnect(connection);
    return std::get<SearchWordSuccess>(bloc.state());
}

void runSearch(benchmark::State &state, Kind kind)
{
    const int entries = int(state.range(0));
    const QStringList list = queries(bench::installedDictionary(entries), kind);
    SearchWordBloc bloc(makeSupabaseSearchQueries(), std::make_shared<translation::WebTranslationClient>());

    std::vector<double> micros;
    qsizetype i = 0, found = 0;
    const double cpuBefore = processCpuUs();
    const qint64 uiCpuBefore = threadCpuNs();
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const SearchWordSuccess &success = searchOnce(bloc, list[i++ % list.size()]);
        micros.push_back(double(clock.nsecsElapsed()) / 1000.0);
        found += qsizetype(success.words.size() + success.wordsInTranslations.size() + success.similarWords.size());
        // Back to the initial state so that the next search emits again.
        bloc.add(CancelSearch{});
    }
    const double cpuPerSearch = (processCpuUs() - cpuBefore) / double(state.iterations());
    const double uiCpuPerSearch = double(threadCpuNs() - uiCpuBefore) / 1000.0 / double(state.iterations());

    // Outside the timed loop: every piece of UI-thread work of each search is timed.
    TimedApplication &app = *timedApp();
    app.longestNs = app.longestCpuNs = 0;
    for (const QString &query : list) {
        app.recording = true;
        searchOnce(bloc, query);
        app.recording = false;
        bloc.add(CancelSearch{});
    }

    // And in a separate pass the gaps between two firings of a zero-time timer.
    QElapsedTimer sinceTick;
    qint64 longestGapNs = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGapNs = std::max(longestGapNs, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
    for (const QString &query : list) {
        sinceTick.start();
        ticker.start();
        searchOnce(bloc, query);
        ticker.stop();
        bloc.add(CancelSearch{});
    }

    state.counters["median_us"] = percentile(micros, 0.5);
    state.counters["p99_us"] = percentile(micros, 0.99);
    state.counters["ui_hold_max_us"] = double(app.longestNs) / 1000.0;
    state.counters["ui_hold_cpu_max_us"] = double(app.longestCpuNs) / 1000.0;
    state.counters["ui_loop_gap_max_us"] = double(longestGapNs) / 1000.0;
    state.counters["cpu_us/search"] = cpuPerSearch;
    state.counters["ui_cpu_us/search"] = uiCpuPerSearch;
    state.counters["entries/search"] = double(found) / double(state.iterations());
}

// One empty job through the worker and back, awaited as a search awaits each request:
// what every request of a search pays besides its own work.
QCoro::Task<> roundTrips(backend::Worker &worker, int count)
{
    for (int i = 0; i < count; ++i) {
        auto job = [i] { return i; };
        QCoro::Task<int> trip = worker.run(std::move(job));
        co_await std::move(trip);
    }
}

void runRoundTrip(benchmark::State &state, backend::Worker::Idle idle)
{
    backend::Worker worker(idle);
    constexpr int kTrips = 100;
    const double cpuBefore = processCpuUs();
    for (auto _ : state) {
        QEventLoop loop;
        bool done = false;
        auto trips = [&]() -> QCoro::Task<> {
            QCoro::Task<> running = roundTrips(worker, kTrips);
            co_await std::move(running);
            done = true;
            loop.quit();
        };
        QCoro::Task<> all = trips();
        if (!done)
            loop.exec();
    }
    const double trips = double(state.iterations()) * kTrips;
    state.counters["cpu_us/trip"] = (processCpuUs() - cpuBefore) / trips;
    state.counters["us/trip"] = benchmark::Counter(trips, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

std::vector<int64_t> sizes()
{
    const QString configured = qEnvironmentVariable("LUMIVAR_BENCH_SIZES");
    std::vector<int64_t> out;
    for (const QString &part : configured.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out.push_back(part.trimmed().toLongLong());
    if (out.empty())
        out.push_back(100000);
    return out;
}

void registerAll()
{
    const std::pair<const char *, Kind> kinds[] = {
        {"search/exact_hit", ExactHit},
        {"search/translation_only", TranslationOnly},
        {"search/fallback_miss", FallbackMiss},
        {"search/two_letters", TwoLetters},
    };
    benchmark::RegisterBenchmark("search/worker_round_trip", runRoundTrip, backend::Worker::Idle::Sleep)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    // The dictionary's worker, which stays awake a little while for the next job.
    benchmark::RegisterBenchmark("search/worker_round_trip_watching", runRoundTrip, backend::Worker::Idle::WatchBriefly)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    for (const auto &[name, kind] : kinds) {
        auto *b = benchmark::RegisterBenchmark(name, [kind = kind](benchmark::State &s) { runSearch(s, kind); });
        for (int64_t size : sizes())
            b->Arg(size);
        b->Unit(benchmark::kMillisecond)->UseRealTime();
        // A fixed count of searches ("LUMIVAR_BENCH_ITERATIONS"): two runs of different
        // counts under an instruction counter give the instructions of one search.
        if (const int iterations = qEnvironmentVariableIntValue("LUMIVAR_BENCH_ITERATIONS"); iterations > 0)
            b->Iterations(iterations);
    }
}

} // namespace

int main(int argc, char **argv)
{
    TimedApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
