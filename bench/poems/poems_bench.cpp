// The poems' hot paths: a page of 14 approved poems from 10,000 in the embedded store in
// each order (from the holder's event to its new state, through the channel), a page
// arriving in the list and the list scrolled, the full-screen sequence swiped page by
// page, and one long poem's page shown and scrolled. The screens' figures are the
// longest event the UI thread handled (processor and wall time): the budget is 4 ms.
#include "backend/documents/document_store.h"
#include "backend/documents/document_value.h"
#include "bench/event_timing.h"
#include "bench/bench_loop.h"
#include "engine/engine.h"
#include "engine/messenger.h"
#include "engine/plugin_registry.h"
#include "engine/task_helpers.h"
#include "lib/core/utils/globals.h"
#include "lib/core/widgets/lazy_list_view.h"
#include "lib/poems/bloc/poem_bloc.h"
#include "lib/poems/model/poem.h"
#include "lib/poems/poems_cards_screen/poems_screen.h"
#include "lib/poems/poems_cards_screen/widgets/swiper.h"
#include "lib/poems/poems_fullscreen/poem_details.h"
#include "lib/poems/poems_fullscreen/poems_fullscreen_list.h"
#include "plugins/audio_player/audio_player_plugin.h"
#include "plugins/cloud_firestore/cloud_firestore_plugin.h"

#include <QAbstractScrollArea>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>

#include <optional>

#include <benchmark/benchmark.h>


using backend::documents::Caller;
using backend::documents::DocumentStore;
using backend::documents::timestampValue;

namespace {

constexpr int kPoems = 10000;
constexpr qint64 kStart = 1'700'000'000'000'000;

using bench_support::residentMegabytes;
using bench_support::TimingApplication;
using bench_support::timing;

using bench_support::settle;
using bench_support::spinUntil;

QString poemText(int lines)
{
    QString text;
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("Са дог ду хьоьга хьоьжуш, ламанан бердаш тӀехь мог %1\\n").arg(i);
    return text;
}

// 10,000 approved poems (and 500 waiting) in a store of their own behind a messenger of
// their own: likes in 40 values and dates in 2,000, so every order cuts through runs of
// equal values and pages on the document id as well.
struct Store {
    QTemporaryDir dir;
    DocumentStore store{dir.filePath(QStringLiteral("documents.sqlite"))};
    engine::BinaryMessenger messenger;
    engine::BasicPluginRegistry registry{&messenger, nullptr};
    cloud_firestore::FirebaseFirestore firestore{&messenger};

    Store()
    {
        plugins::FirestorePlugin::registerWithStore(registry.registrarForPlugin(QStringLiteral("FirestorePlugin")), &store);
        QRandomGenerator random(7);
        QList<std::pair<QString, QVariantMap>> docs;
        for (int i = 0; i < kPoems + 500; ++i) {
            QVariantMap poem{{QStringLiteral("title"), QStringLiteral("Байт %1").arg(i)},
                             {QStringLiteral("author"), QStringLiteral("Автор %1").arg(i % 97)},
                             {QStringLiteral("poemContent"), poemText(12)},
                             {QStringLiteral("isApproved"), i < kPoems},
                             {QStringLiteral("likes"), QVariant::fromValue<qint64>(random.bounded(40))},
                             {QStringLiteral("publisherName"), QStringLiteral("Зарема")},
                             {QStringLiteral("authorEmail"), QStringLiteral("zarema@x.org")},
                             {QStringLiteral("date"), timestampValue(kStart + qint64(random.bounded(2000)) * 60'000'000)}};
            docs.append({QStringLiteral("poems/") + DocumentStore::newId(), poem});
        }
        engine::waitFor(store.bulkInsert(std::move(docs)));
        DocumentStore::setCallerProvider([] { return std::optional<Caller>(Caller("u1", "ana@x.org", "Ana")); });
    }
    static Store &get()
    {
        static Store s;
        return s;
    }
};

const poems::PoemSuccess *success(const PoemBloc &holder)
{
    return std::get_if<poems::PoemSuccess>(&holder.state());
}

// Page after page of one holder, from the event to the new state: each iteration is the
// next page (first pages and pages 700 deep alike).
void pageOf14(benchmark::State &state, poems::PoemEvent event)
{
    Store &s = Store::get();
    auto holder = std::make_unique<PoemBloc>(s.firestore);
    std::size_t pages = 0;
    for (auto _ : state) {
        const std::size_t before = success(*holder) ? success(*holder)->poems.size() : 0;
        if (success(*holder) && !success(*holder)->hasMore) {
            state.PauseTiming();
            holder = std::make_unique<PoemBloc>(s.firestore);
            state.ResumeTiming();
        }
        holder->add(event);
        if (!spinUntil([&] { return holder->runningHandlers() == 0 && success(*holder) && (success(*holder)->poems.size() > before || !success(*holder)->hasMore); }))
            state.SkipWithError("no page came");
        ++pages;
    }
    state.counters["pages"] = double(pages);
    state.counters["poems_gathered"] = success(*holder) ? double(success(*holder)->poems.size()) : 0;
}

void BM_PageOf14From10k_NewestFirst(benchmark::State &state)
{
    pageOf14(state, poems::PoemFetch{});
}
void BM_PageOf14From10k_OldestFirst(benchmark::State &state)
{
    pageOf14(state, poems::PoemFetchByAscendingDate{});
}
void BM_PageOf14From10k_MostLiked(benchmark::State &state)
{
    pageOf14(state, poems::PoemFetchByLikes{});
}
BENCHMARK(BM_PageOf14From10k_NewestFirst)->Unit(benchmark::kMillisecond)->Iterations(700);
BENCHMARK(BM_PageOf14From10k_OldestFirst)->Unit(benchmark::kMillisecond)->Iterations(700);
BENCHMARK(BM_PageOf14From10k_MostLiked)->Unit(benchmark::kMillisecond)->Iterations(700);

// The same pages without the holder, to see where a page's time goes: `inStore` reads
// them from the store itself (the worker's hop, the query, the rules), otherwise through
// the channel with the client's query (adding the plug-in and both ends' encoding).
template<typename T>
T spinFor(QCoro::Task<T> task, benchmark::State &state)
{
    std::optional<T> result;
    auto capture = [](QCoro::Task<T> t, std::optional<T> *out) -> QCoro::Task<> { out->emplace(co_await std::move(t)); };
    engine::startDetached(capture(std::move(task), &result), QStringLiteral("page"));
    if (!spinUntil([&] { return result.has_value(); }))
        state.SkipWithError("no page came");
    return result ? std::move(*result) : T();
}

void rawPages(benchmark::State &state, const QString &field, bool descending, bool inStore)
{
    Store &s = Store::get();
    backend::documents::Query query;
    query.collection = QStringLiteral("poems");
    query.filters.append(backend::documents::Filter{QStringLiteral("isApproved"), true});
    query.orderBy = field;
    query.descending = descending;
    query.limit = PoemBloc::kPageSize;
    const cloud_firestore::Query first = s.firestore.collection(QStringLiteral("poems"))
                                             .where(QStringLiteral("isApproved"), true)
                                             .orderBy(field, descending)
                                             .limit(PoemBloc::kPageSize);
    backend::documents::Query next = query;
    cloud_firestore::Query clientNext = first;
    const Caller caller("u1", "ana@x.org", "Ana");
    for (auto _ : state) {
        int got = 0;
        if (inStore) {
            const backend::documents::QuerySnapshot page = spinFor(s.store.query(next, caller), state);
            got = int(page.documents.size());
            if (got > 0) {
                next.startAfterValue = page.documents.last().data.value(field);
                next.startAfterId = page.documents.last().id;
            }
        } else {
            const cloud_firestore::QuerySnapshot page = spinFor(clientNext.get(), state);
            got = int(page.size());
            if (got > 0)
                clientNext = first.startAfterDocument(page.docs().last());
        }
        if (got < PoemBloc::kPageSize) {
            next = query;
            clientNext = first;
        }
    }
}

void BM_PageInStore_NewestFirst(benchmark::State &state) { rawPages(state, QStringLiteral("date"), true, true); }
void BM_PageInStore_MostLiked(benchmark::State &state) { rawPages(state, QStringLiteral("likes"), true, true); }
void BM_PageThroughChannel_NewestFirst(benchmark::State &state) { rawPages(state, QStringLiteral("date"), true, false); }
void BM_PageThroughChannel_MostLiked(benchmark::State &state) { rawPages(state, QStringLiteral("likes"), true, false); }
BENCHMARK(BM_PageInStore_NewestFirst)->Unit(benchmark::kMillisecond)->Iterations(700);
BENCHMARK(BM_PageInStore_MostLiked)->Unit(benchmark::kMillisecond)->Iterations(700);
BENCHMARK(BM_PageThroughChannel_NewestFirst)->Unit(benchmark::kMillisecond)->Iterations(700);
BENCHMARK(BM_PageThroughChannel_MostLiked)->Unit(benchmark::kMillisecond)->Iterations(700);

// In-memory poems for the screens (no back end): `lines` lines of text each.
poems::PoemList makePoems(int n, int lines, int from = 0)
{
    cloud_firestore::CollectionReference collection = Store::get().firestore.collection(QStringLiteral("poems"));
    poems::PoemList list;
    for (int i = from; i < from + n; ++i) {
        cloud_firestore::DocumentReference ref = collection.doc(QStringLiteral("p%1").arg(i));
        auto poem = std::make_shared<Poem>(QStringLiteral("Байт %1 — ламанан бердаш").arg(i), QStringLiteral("Автор %1").arg(i % 97),
                                           i % 3 == 0 ? std::optional<QString>(QStringLiteral("https://x.org/%1.mp3").arg(i)) : std::nullopt,
                                           poemText(lines), std::optional<QString>(QStringLiteral("https://x.org/u%1").arg(i)),
                                           cloud_firestore::Timestamp::fromMicrosecondsSinceEpoch(kStart + i), ref, i % 40);
        poem->setHaveILikedThisPoem(i % 5 == 0);
        list.push_back(std::move(poem));
    }
    return list;
}

// A holder the benchmark feeds with states of its own.
class FedPoemBloc : public PoemBloc {
public:
    using PoemBloc::PoemBloc;
    void show(poems::PoemList list, bool hasMore) { emitState(poems::PoemSuccess{std::move(list), std::nullopt, hasMore}); }
};

// A page of 14 arriving at the end of a list of N rows (scrolled to its end, as when a
// page is asked for): the appended rows' measure and layout, the rows above untouched.
void BM_ListPageArrives(benchmark::State &state)
{
    Store &s = Store::get();
    FedPoemBloc holder(s.firestore);
    const int rows = int(state.range(0));
    poems::PoemList list = makePoems(rows, 12);
    PoemListView view(&holder, list, true, PoemFilter::DateDescending);
    view.resize(800, 1000);
    view.show();
    settle();
    QScrollBar *bar = view.list()->verticalScrollBar();
    int next = rows;
    double longestCpu = 0, longestWall = 0;
    int builtBefore = view.list()->buildCount();
    for (auto _ : state) {
        state.PauseTiming();
        bar->setValue(bar->maximum());
        settle();
        poems::PoemList more = list;
        poems::PoemList page = makePoems(14, 12, next);
        more.append(page);
        next += 14;
        timing()->reset();
        state.ResumeTiming();
        view.setPoems(more, true);
        settle();
        state.PauseTiming();
        longestCpu = std::max(longestCpu, timing()->longestCpu());
        longestWall = std::max(longestWall, timing()->longestWall());
        list = std::move(more);
        state.ResumeTiming();
    }
    state.counters["longest_event_cpu_ms"] = longestCpu;
    state.counters["longest_event_wall_ms"] = longestWall;
    state.counters["rows_at_end"] = view.list()->rowCount();
    state.counters["rows_built_per_page"] = double(view.list()->buildCount() - builtBefore) / double(state.iterations());
}
BENCHMARK(BM_ListPageArrives)->Arg(14)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(20);

// Scrolling a list of 5,000 poems from top to bottom in steps of 120 (a wheel notch or
// a drag): the longest event per step, and how many rows exist at once.
void BM_ListScroll5000(benchmark::State &state)
{
    Store &s = Store::get();
    FedPoemBloc holder(s.firestore);
    PoemListView view(&holder, makePoems(5000, 12), false, PoemFilter::DateDescending);
    view.resize(800, 1000);
    view.show();
    settle();
    QScrollBar *bar = view.list()->verticalScrollBar();
    double longestCpu = 0, longestWall = 0;
    int mostBuilt = 0;
    int steps = 0;
    const double before = residentMegabytes();
    for (auto _ : state) {
        bar->setValue(0);
        settle();
        timing()->reset();
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + 120);
            QCoreApplication::processEvents();
            // The cards the list let go are deleted, as the running loop would.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ++steps;
            mostBuilt = std::max(mostBuilt, view.list()->builtCount());
        }
        longestCpu = std::max(longestCpu, timing()->longestCpu());
        longestWall = std::max(longestWall, timing()->longestWall());
    }
    state.counters["longest_event_cpu_ms"] = longestCpu;
    state.counters["longest_event_wall_ms"] = longestWall;
    state.counters["steps"] = steps;
    state.counters["most_rows_built"] = mostBuilt;
    state.counters["resident_growth_mb"] = residentMegabytes() - before;
}
BENCHMARK(BM_ListScroll5000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The full-screen sequence over 500 poems of `lines` lines each, swiped page after page
// with each slide run to its end: the time of one change and its longest event, and the
// pages that exist at once.
void BM_FullScreenSwipe(benchmark::State &state)
{
    Store &s = Store::get();
    FedPoemBloc holder(s.firestore);
    holder.show(makePoems(500, int(state.range(0))), false);
    PoemsFullScreenList pages(&holder, 0, PoemFilter::DateDescending);
    pages.resize(1600, 1000);
    pages.show();
    settle();
    Swiper *swiper = pages.swiper();
    double longestCpu = 0, longestWall = 0;
    std::size_t mostBuilt = 0;
    const double before = residentMegabytes();
    for (auto _ : state) {
        if (swiper->currentIndex() + 1 >= swiper->count()) {
            state.PauseTiming();
            swiper->setCurrentIndex(0, false);
            settle();
            state.ResumeTiming();
        }
        timing()->reset();
        const int target = swiper->currentIndex() + 1;
        swiper->next();
        if (!spinUntil([&] { return !swiper->isMoving() && swiper->currentIndex() == target; }))
            state.SkipWithError("the page did not change");
        settle();
        longestCpu = std::max(longestCpu, timing()->longestCpu());
        longestWall = std::max(longestWall, timing()->longestWall());
        mostBuilt = std::max(mostBuilt, swiper->builtIndexes().size());
    }
    state.counters["longest_event_cpu_ms"] = longestCpu;
    state.counters["longest_event_wall_ms"] = longestWall;
    state.counters["most_pages_built"] = double(mostBuilt);
    state.counters["resident_growth_mb"] = residentMegabytes() - before;
}
BENCHMARK(BM_FullScreenSwipe)->Arg(12)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(60);

// One long poem (2,000 lines, some 18,000 words) opened in the sequence: from the page
// being made to its first paint, then its text scrolled through in steps of 120.
void BM_LongPoemPage(benchmark::State &state)
{
    Store &s = Store::get();
    FedPoemBloc holder(s.firestore);
    holder.show(makePoems(1, 2000), false);
    double firstPaint = 0, longestCpu = 0, longestWall = 0;
    int steps = 0;
    int over4 = 0;
    int longestStep = 0;
    QString heldBy;
    const double before = residentMegabytes();
    double most = before;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto *pages = new PoemsFullScreenList(&holder, 0, PoemFilter::DateDescending);
        pages->resize(1600, 1000);
        pages->show();
        QWidget *page = pages->swiper()->pageAt(0);
        if (!page) {
            state.SkipWithError("no page");
            break;
        }
        page->repaint();
        firstPaint = std::max(firstPaint, double(clock.nsecsElapsed()) / 1e6);
        settle();
        // The poem's text box scrolls the long text (the page around it has room).
        auto *text = page->findChild<poems::_PoemText *>();
        QScrollBar *scroll = text ? text->verticalScrollBar() : nullptr;
        if (!scroll || scroll->maximum() <= 0) {
            state.SkipWithError("the long poem's text does not scroll");
            break;
        }
        {
            timing()->reset();
            while (scroll->value() < scroll->maximum()) {
                scroll->setValue(scroll->value() + 120);
                QCoreApplication::processEvents();
                ++steps;
                const double step = timing()->takeLongest();
                const QString by = timing()->takeLongestBy();
                if (step > 4.0)
                    ++over4;
                if (step > longestCpu) {
                    longestCpu = step;
                    heldBy = by;
                    longestStep = steps;
                }
                longestWall = std::max(longestWall, timing()->takeLongestWall());
            }
        }
        most = std::max(most, residentMegabytes());
        delete pages;
        settle();
    }
    state.counters["first_paint_ms"] = firstPaint;
    state.counters["scroll_longest_event_cpu_ms"] = longestCpu;
    state.counters["scroll_longest_event_wall_ms"] = longestWall;
    state.counters["scroll_steps"] = steps;
    state.counters["scroll_steps_over_4ms"] = over4;
    state.counters["scroll_longest_at_step"] = longestStep;
    state.counters["resident_growth_mb"] = most - before;
    state.SetLabel(("longest scroll event: " + heldBy).toStdString());
}
BENCHMARK(BM_LongPoemPage)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    TimingApplication app(argc, argv);
    // The poem pages' players reach the real plug-in, as in the program.
    engine::BasicPluginRegistry players(engine::Engine::instance()->messenger(), nullptr);
    plugins::AudioPlayerPlugin::registerWithRegistrar(players.registrarForPlugin(QStringLiteral("AudioPlayerPlugin")));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
