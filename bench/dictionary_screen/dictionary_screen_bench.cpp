// From the keystroke that completes a query to the painted result sections of the
// dictionary screen, over synthetic dictionaries of 100k entries per source
// ("LUMIVAR_BENCH_SIZES" picks others). The quiet time of the field is ended at once
// after the last key, so the figure is what the user waits beyond the fixed 350 ms.
// Each run also reports the median and the 99th percentile, the time of the same road
// back to the dictionary list after the field is emptied, the longest single event of
// the UI thread while results arrive, and resident memory. A second benchmark scrolls
// the first tab's list through 10,000 rows (pages arriving on the way) and reports its
// longest event and how resident memory moved. Deferred deletions are processed in
// each iteration, as the event loop would.
#include "bench/dictionary/installed_dictionary.h"
#include "bench/bench_loop.h"
#include "bench/event_timing.h"
#include "bench/screen_bench_main.h"
#include "engine/task_helpers.h"
#include "lib/core/theme/theme_cubit.h"
#include "lib/core/theme/theme_style.h"
#include "lib/core/utils/globals.h"
#include "lib/dictionnaries/orlevant_dozazo/bloc/orlevant_bloc.h"
#include "lib/dictionnaries/proverbs_dozazo/bloc/proverb_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/custom_word_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/dunhaver_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/screen/dozazo_screen.h"
#include "lib/dictionnaries/tarkun_dozazo/search_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/tarkun_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/sliver_list_section.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/word_tab_list.h"
#include "packages/bloc/bloc_provider.h"
#include "packages/localization/localization.h"
#include "packages/router/root_navigator.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QScreen>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QThread>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include <malloc.h>


namespace {

using bench_support::residentMegabytes;
using bench_support::threadCpuMilliseconds;
using bench_support::spinUntil;
using bench_support::timing;

// What the program has allocated and not freed.
double heapInUseMegabytes()
{
    const struct mallinfo2 heap = mallinfo2();
    return double(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
}

void dropDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Paints what is waiting to be painted, as the window system's next frame would: the
// parts of the window that changed, not the whole window again.
void paintPending(QWidget *window)
{
    QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
}

// The quiet time, ended by the benchmark itself.
class ImmediateTimer : public SearchQuietTimer {
public:
    explicit ImmediateTimer(std::function<void()> **pending)
        : m_pending(pending)
    {
    }
    void start(std::chrono::milliseconds, std::function<void()> onTimeout) override
    {
        m_callback = std::move(onTimeout);
        *m_pending = &m_callback;
    }
    void cancel() override
    {
        if (*m_pending == &m_callback)
            *m_pending = nullptr;
    }
    bool isActive() const override { return *m_pending == &m_callback; }
    ~ImmediateTimer() override { cancel(); }

private:
    std::function<void()> **m_pending;
    std::function<void()> m_callback;
};

void typeKey(QWidget *widget, QChar c)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

void BM_KeystrokeToPaintedResults(benchmark::State &state)
{
    const bench::SyntheticDictionary &d = bench::installedDictionary(int(state.range(0)));
    bloc::ProviderRegistry registry;
    registry.provide<TarkunWordBloc>();
    registry.provide<DunhaverWordBloc>();
    registry.provide<SearchWordBloc>();
    registry.provide<CustomWordBloc>();
    registry.provide<ThemeCubit>();
    registry.provide<OrlevantBloc>();
    registry.provide<ProverbBloc>();
    bloc::BlocProvider root(std::move(registry));
    applyAppTheme(root.registry().lookup<ThemeCubit>(), &root);
    auto *navigator = new router::RootNavigator;
    Globals::navKey().attach(navigator);
    root.setChild(navigator);
    navigator->pushPage(new QWidget, QStringLiteral("/"));
    std::function<void()> *pending = nullptr;
    DozazoPage::Seams seams;
    seams.makeTimer = [&pending] { return std::make_unique<ImmediateTimer>(&pending); };
    auto *page = new DozazoPage(std::nullopt, std::move(seams));
    navigator->pushPage(page, QStringLiteral("/dictionary"));
    root.resize(1000, 760);
    root.show();
    auto *search = root.registry().lookup<SearchWordBloc>();
    auto *tab = page->tabPage(0)->findChild<WordTabList *>();
    spinUntil([&] { return tab->shows() == WordTabList::Shows::List && tab->listView() && tab->listView()->cardCount() > 0; });
    // The screen's first page built and painted before the first search, and the half
    // second a user takes at least before a search starts (two letters and the quiet
    // time) let pass, as the screen sees it (LUMIVAR_BENCH_UNSETTLED=1: the first search
    // starts at once, over the page still being built).
    if (!qEnvironmentVariableIsSet("LUMIVAR_BENCH_UNSETTLED")) {
        bench_support::settle();
        QDeadlineTimer idle(500);
        spinUntil([&] { return idle.hasExpired(); });
        paintPending(&root);
    }

    std::mt19937 random(5);
    std::uniform_int_distribution<int> pick(0, int(d.headwords.size()) - 1);
    std::vector<double> toResults, backToList;
    std::vector<double> uiCpu;
    double longestEvent = 0, longestWall = 0;
    QString longestBy;
    QElapsedTimer clock;
    // Every event over 3 ms while results arrive is listed (LUMIVAR_BENCH_SLOW_MS lists
    // shorter ones too, to see what the road is made of).
    const double listFrom = qEnvironmentVariableIsSet("LUMIVAR_BENCH_SLOW_MS") ? qEnvironmentVariable("LUMIVAR_BENCH_SLOW_MS").toDouble() : 3.0;
    // LUMIVAR_BENCH_DETAIL lists each of them with the parts of it (the widgets painted)
    // that took a quarter of a millisecond or more.
    const bool detail = qEnvironmentVariableIsSet("LUMIVAR_BENCH_DETAIL");
    timing()->recordDetails(detail);
    std::vector<bench_support::SlowEvent> slow;
    int iteration = 0;
    for (auto _ : state) {
        // The first search is named apart: its cards are the screen's first.
        const QString first = iteration++ == 0 ? QStringLiteral("first search, ") : QString();
        const QString query = d.headwords.at(pick(random));
        state.PauseTiming();
        page->searchField()->setFocus();
        for (int i = 0; i + 1 < query.size(); ++i)
            typeKey(page->searchField(), query.at(i));
        dropDeferredDeletes();
        state.ResumeTiming();

        timing()->takeLongest();
        timing()->takeLongestWall();
        timing()->takeLongestBy();
        timing()->takeSlow();
        timing()->recordSlowerThan(std::max(listFrom, 0.001));
        const double cpuStart = threadCpuMilliseconds();
        clock.start();
        timing()->setPhase(first + QStringLiteral("keystroke"));
        typeKey(page->searchField(), query.back());
        timing()->setPhase(first + QStringLiteral("search"));
        if (pending)
            (*pending)();
        timing()->setPhase(first + QStringLiteral("results"));
        // Results come over a few events: the search ends once all their rows are there.
        if (!spinUntil([&] {
                return (tab->shows() == WordTabList::Shows::Results && tab->resultView()->allRowsShown())
                    || tab->shows() == WordTabList::Shows::NothingFound;
            })
            || !spinUntil([&] { return search->runningHandlers() == 0; })) {
            state.SkipWithError("no result shown");
            break;
        }
        timing()->setPhase(first + QStringLiteral("last paint"));
        paintPending(&root);
        toResults.push_back(double(clock.nsecsElapsed()) / 1e6);
        uiCpu.push_back(threadCpuMilliseconds() - cpuStart);
        timing()->recordSlowerThan(0);
        timing()->setPhase(QString());
        const std::vector<bench_support::SlowEvent> taken = timing()->takeSlow();
        slow.insert(slow.end(), taken.begin(), taken.end());
        if (const double longest = timing()->takeLongest(); longest > longestEvent) {
            longestEvent = longest;
            longestBy = timing()->takeLongestBy();
        }
        longestWall = std::max(longestWall, timing()->takeLongestWall());

        state.PauseTiming();
        clock.start();
        page->searchField()->clear();
        spinUntil([&] { return tab->shows() == WordTabList::Shows::List; });
        paintPending(&root);
        backToList.push_back(double(clock.nsecsElapsed()) / 1e6);
        dropDeferredDeletes();
        state.ResumeTiming();
    }
    state.counters["median_ms"] = percentile(toResults, 0.5);
    state.counters["p99_ms"] = percentile(toResults, 0.99);
    state.counters["clear_to_list_median_ms"] = percentile(backToList, 0.5);
    state.counters["ui_cpu_median_ms"] = percentile(uiCpu, 0.5);
    state.counters["longest_event_cpu_ms"] = longestEvent;
    state.counters["longest_event_wall_ms"] = longestWall;
    const auto over = [&](double ms) { return std::count_if(slow.begin(), slow.end(), [ms](const auto &e) { return e.cpu > ms; }); };
    state.counters["events_over_3ms"] = double(over(3.0));
    state.counters["events_over_4ms"] = double(over(4.0));
    state.counters["resident_mb"] = residentMegabytes();
    state.SetLabel(longestBy.toStdString());
    if (!slow.empty())
        fprintf(stderr, "events listed while results arrived:\n%s", qPrintable(bench_support::TimingApplication::summary(slow)));
    if (!slow.empty() && detail)
        fprintf(stderr, "each of them:\n%s", qPrintable(bench_support::TimingApplication::details(slow)));
    timing()->recordDetails(false);
    Globals::navKey().attach(nullptr);
}

// Scrolls the first tab's dictionary list down through 10,000 rows by the wheel, three
// notches (about a third of the view) at a time, the screen asking for each next page at
// the end as the user's scrolling does; each wheel event is timed as the user's would be
// (the scroll and the layout it starts), and so is what Qt paints after it. Reports the
// longest UI-thread event, how many events took over 3 and over 4 ms (each one listed on
// standard error with what it was: a wheel step, its paint, cards made later, a page
// arriving), and how resident memory moved (and, of it, the heap and the pages of
// memory-mapped files). LUMIVAR_BENCH_DETAIL adds, for each event listed, the thread's
// page faults and context switches in it, the events it sent in turn that took long and
// how the list's counters moved; LUMIVAR_BENCH_REFERENCE times a fixed piece of work
// after each step, for what the machine alone does to the same work's time.
void BM_ScrollTenThousandRows(benchmark::State &state)
{
    bench::installedDictionary(int(state.range(0)));
    bloc::ProviderRegistry registry;
    registry.provide<TarkunWordBloc>();
    registry.provide<DunhaverWordBloc>();
    registry.provide<SearchWordBloc>();
    registry.provide<CustomWordBloc>();
    registry.provide<ThemeCubit>();
    registry.provide<OrlevantBloc>();
    registry.provide<ProverbBloc>();
    bloc::BlocProvider root(std::move(registry));
    ThemeApplier *themes = applyAppTheme(root.registry().lookup<ThemeCubit>(), &root);
    auto *navigator = new router::RootNavigator;
    Globals::navKey().attach(navigator);
    root.setChild(navigator);
    navigator->pushPage(new QWidget, QStringLiteral("/"));
    auto *page = new DozazoPage(std::nullopt, {});
    navigator->pushPage(page, QStringLiteral("/dictionary"));
    root.resize(1000, 760);
    root.show();
    auto *tab = page->tabPage(0)->findChild<WordTabList *>();
    spinUntil([&] { return tab->shows() == WordTabList::Shows::List && tab->listView() && tab->listView()->cardCount() > 0; });
    // The first page painted and the cards around it made before the scrolling starts
    // (that first paint is the page's arrival, not a scroll).
    bench_support::settle();
    paintPending(&root);
    constexpr int kRows = 10000;
    double longest = 0, longestWall = 0, residentBefore = 0, residentAfter = 0, residentMost = 0, heapBefore = 0, heapAfter = 0, fileBefore = 0, fileAfter = 0;
    int pages = 0, steps = 0;
    std::vector<bench_support::SlowEvent> slow;
    std::vector<double> referenceTimes;
    std::vector<bench_support::TimingApplication::WallOnly> wallOnly;
    // LUMIVAR_BENCH_REFERENCE times a fixed piece of work after each step, outside the
    // events: how often the machine alone makes the same work take long (its memory is
    // taken before the resident memory is first read).
    const bool reference = qEnvironmentVariableIsSet("LUMIVAR_BENCH_REFERENCE");
    if (reference)
        bench_support::referenceWork();
    for (auto _ : state) {
        dropDeferredDeletes();
        residentBefore = residentMegabytes();
        heapBefore = heapInUseMegabytes();
        fileBefore = residentMegabytes(true);
        residentMost = residentBefore;
        timing()->takeLongest();
        timing()->takeLongestWall();
        timing()->takeLongestBy();
        timing()->takeSlow();
        // LUMIVAR_BENCH_SLOW_MS lists shorter events too (to see what a step is made of).
        const double listFrom = qEnvironmentVariableIsSet("LUMIVAR_BENCH_SLOW_MS") ? qEnvironmentVariable("LUMIVAR_BENCH_SLOW_MS").toDouble() : 3.0;
        timing()->recordSlowerThan(std::max(listFrom, 0.001));
        // LUMIVAR_BENCH_DETAIL lists each slow event with what the thread spent it on.
        const bool detail = qEnvironmentVariableIsSet("LUMIVAR_BENCH_DETAIL");

        timing()->recordDetails(detail);
        if (detail)
            timing()->setCounters([tab] {
                const LazyListView *list = tab->listView();
                const struct mallinfo2 heap = mallinfo2();
                return std::vector<std::pair<QString, long>>{
                    {QStringLiteral("rows"), list->rowCount()},
                    {QStringLiteral("cards made"), list->buildCount()},
                    {QStringLiteral("cards now"), list->builtCount()},
                    {QStringLiteral("heap kB"), long(heap.arena / 1024)},
                    {QStringLiteral("mapped kB"), long(heap.hblkhd / 1024)},
                    {QStringLiteral("free kB"), long(heap.fordblks / 1024)},
                };
            });
        QAbstractScrollArea *view = tab->scrollController()->view();
        QScrollBar *bar = view->verticalScrollBar();
        while (tab->listView()->cardCount() < kRows || bar->value() < bar->maximum()) {
            const int rows = tab->listView()->cardCount();
            if (bar->value() >= bar->maximum()) {
                // At the end: the next page is on its way.
                timing()->setPhase(QStringLiteral("page"));
                if (!spinUntil([&] { return tab->listView()->cardCount() > rows; })) {
                    state.SkipWithError("no next page");
                    break;
                }
                ++pages;
                // The new rows laid out: there is somewhere to scroll to again.
                spinUntil([&] { return bar->maximum() > bar->value(); });
            }
            timing()->setPhase(QStringLiteral("scroll"));
            const QPointF at(view->viewport()->width() / 2, view->viewport()->height() / 2);
            QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120 * 3), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(view->viewport(), &wheel);
            ++steps;
            // Qt paints what the scroll made dirty, as it does for the user, and the
            // cards around the view are made in the steps that follow.
            timing()->setPhase(QStringLiteral("after scroll"));
            QCoreApplication::processEvents();
            dropDeferredDeletes();
            residentMost = std::max(residentMost, residentMegabytes());
            if (reference)
                referenceTimes.push_back(bench_support::referenceWork());
        }
        longest = std::max(longest, timing()->takeLongest());
        longestWall = std::max(longestWall, timing()->takeLongestWall());
        residentAfter = residentMegabytes();
        heapAfter = heapInUseMegabytes();
        fileAfter = residentMegabytes(true);
        timing()->recordSlowerThan(0);
        timing()->setPhase(QString());
        const std::vector<bench_support::SlowEvent> taken = timing()->takeSlow();
        slow.insert(slow.end(), taken.begin(), taken.end());
        const auto wallTaken = timing()->takeWallOnly();
        wallOnly.insert(wallOnly.end(), wallTaken.begin(), wallTaken.end());
    }
    const auto over = [&](double ms) { return std::count_if(slow.begin(), slow.end(), [ms](const auto &e) { return e.cpu > ms; }); };
    state.counters["longest_event_cpu_ms"] = longest;
    state.counters["longest_event_wall_ms"] = longestWall;
    state.counters["events_over_3ms"] = double(over(3.0));
    state.counters["events_over_4ms"] = double(over(4.0));
    if (!referenceTimes.empty()) {
        const auto referenceOver = [&](double ms) { return double(std::count_if(referenceTimes.begin(), referenceTimes.end(), [ms](double t) { return t > ms; })); };
        state.counters["reference_median_ms"] = percentile(referenceTimes, 0.5);
        state.counters["reference_longest_ms"] = *std::max_element(referenceTimes.begin(), referenceTimes.end());
        state.counters["reference_over_3ms"] = referenceOver(3.0);
        state.counters["reference_over_4ms"] = referenceOver(4.0);
    }
    if (qEnvironmentVariableIsSet("LUMIVAR_BENCH_DETAIL")) {
        // Events long only in wall time, and of them those in which the processor was
        // taken from the thread (the machine's doing) or the thread waited.
        state.counters["wall_only_over_4ms"] = double(wallOnly.size());
        state.counters["wall_only_taken_away"] = double(std::count_if(wallOnly.begin(), wallOnly.end(), [](const auto &e) { return e.preempted > 0; }));
        state.counters["wall_only_waited"] = double(std::count_if(wallOnly.begin(), wallOnly.end(), [](const auto &e) { return e.preempted == 0 && e.waited > 0; }));
    }
    state.counters["rows"] = tab->listView()->cardCount();
    state.counters["pages"] = pages;
    state.counters["wheel_steps"] = steps;
    state.counters["resident_start_mb"] = residentBefore;
    state.counters["resident_end_mb"] = residentAfter;
    state.counters["resident_growth_mb"] = residentMost - residentBefore;
    // Of it, what the program holds on the heap (the entries of the pages among it).
    state.counters["heap_growth_mb"] = heapAfter - heapBefore;
    // And the pages of files read through memory maps.
    state.counters["resident_file_growth_mb"] = fileAfter - fileBefore;
    state.SetLabel(timing()->takeLongestBy().toStdString());
    // LUMIVAR_BENCH_SCREENSHOTS names a folder for pictures of the window scrolled that
    // far, in the dark and the light theme (to see that the list looks as it should).
    if (const QString folder = qEnvironmentVariable("LUMIVAR_BENCH_SCREENSHOTS"); !folder.isEmpty()) {
        // First what the scrolling left shown (painted step by step), and how much of it
        // differs from the window painted afresh.
        const QImage shown = root.screen()->grabWindow(root.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage fresh = root.grab().toImage().convertToFormat(QImage::Format_RGB32);
        shown.save(QDir(folder).filePath(QStringLiteral("dictionary_list_scrolled_10000_rows_as_shown.png")));
        long differing = shown.size() == fresh.size() ? 0 : long(fresh.width()) * fresh.height();
        for (int y = 0; y < std::min(shown.height(), fresh.height()); ++y)
            for (int x = 0; x < std::min(shown.width(), fresh.width()); ++x)
                differing += shown.pixel(x, y) != fresh.pixel(x, y);
        fprintf(stderr, "scrolled window: %ld pixels differ from a fresh paint\n", differing);
        ThemeCubit *cubit = root.registry().lookup<ThemeCubit>();
        for (AppTheme theme : {AppTheme::Dark, AppTheme::Light}) {
            if (cubit->currentTheme() != theme)
                cubit->toggleTheme(theme);
            spinUntil([&] { return !themes->isChanging(); });
            bench_support::settle();
            const QString name = theme == AppTheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
            root.grab().save(QDir(folder).filePath(QStringLiteral("dictionary_list_scrolled_10000_rows_%1.png").arg(name)));
        }
    }
    if (!slow.empty())
        fprintf(stderr, "events listed while scrolling:\n%s", qPrintable(bench_support::TimingApplication::summary(slow)));
    if (!slow.empty() && qEnvironmentVariableIsSet("LUMIVAR_BENCH_DETAIL"))
        fprintf(stderr, "each of them:\n%s", qPrintable(bench_support::TimingApplication::details(slow)));
    timing()->recordDetails(false);
    timing()->setCounters({});
    Globals::navKey().attach(nullptr);
}

void sizes(benchmark::internal::Benchmark *b)
{
    const QString env = qEnvironmentVariable("LUMIVAR_BENCH_SIZES");
    if (env.isEmpty()) {
        b->Arg(100000);
        return;
    }
    for (const QString &part : env.split(QLatin1Char(','), Qt::SkipEmptyParts))
        b->Arg(part.trimmed().toInt());
}

BENCHMARK(BM_KeystrokeToPaintedResults)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_ScrollTenThousandRows)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return bench_support::runScreenBenchmarks(argc, argv);
}
