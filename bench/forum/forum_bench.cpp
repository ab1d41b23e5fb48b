// The forum over the embedded back end with 10,000 posts and one post of 1,000
// comments: opening the forum to its first painted page, widening the list by 15, a post
// written by another user reaching the painted list, another user's like reaching its
// counter, a page of comments, and scrolling. Besides the times it reports the longest
// UI-thread hold (one event handled, all it does included) and how many cards were
// built, so that a change that rebuilds or lays out every row shows.
#include "bench/bench_loop.h"
#include "bench/event_timing.h"
#include "bench/screen_bench_main.h"
#include "backend/accounts/account_service.h"
#include "backend/documents/document_store.h"
#include "backend/documents/document_value.h"
#include "backend/functions/functions_service.h"
#include "engine/engine.h"
#include "engine/plugin_registry.h"
#include "engine/task_helpers.h"
#include "lib/core/theme/theme_cubit.h"
#include "lib/core/theme/theme_style.h"
#include "lib/core/utils/globals.h"
#include "lib/core/utils/scaffold_messenger.h"
#include "lib/core/widgets/lazy_list_view.h"
#include "lib/forum/comments/comments_cubit.h"
#include "lib/forum/comments/comments_screen.h"
#include "lib/forum/posts/language_questions.h"
#include "lib/forum/posts/post_widget.h"
#include "lib/forum/screens/forum_screen.h"
#include "lib/main/main.h"
#include "packages/bloc/bloc_provider.h"
#include "packages/cloud_firestore/live_query_list.h"
#include "packages/firebase_auth/firebase_auth.h"
#include "packages/localization/localization.h"
#include "packages/preferences/shared_preferences.h"
#include "packages/router/root_navigator.h"
#include "plugins/cloud_firestore/cloud_firestore_plugin.h"
#include "plugins/cloud_functions/cloud_functions_plugin.h"
#include "plugins/firebase_auth/firebase_auth_plugin.h"
#include "plugins/firebase_messaging/firebase_messaging_plugin.h"
#include "plugins/shared_preferences/shared_preferences_plugin.h"
#include "lib/forum/widgets/animated_count.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <algorithm>

using backend::documents::Caller;
using backend::documents::DocumentStore;
using backend::documents::timestampValue;
using cloud_firestore::LiveQueryList;
using bench_support::spinUntil;

namespace {

const QString kPosts = QStringLiteral("questions/chechen/hattarsh");
constexpr int kPostCount = 10000;
constexpr int kCommentCount = 1000;
const QString kBusyPost = QStringLiteral("busy");

// Times every event the UI thread handles (outermost only) and keeps the longest.
class TimingApplication : public QApplication {
public:
    using QApplication::QApplication;
    // Only the outermost event is timed, so work done by events sent from inside a handler (a
    // nested sendEvent, for instance) counts toward the event that caused it rather than as a hold
    // of its own.
    bool notify(QObject *receiver, QEvent *event) override
    {
        // Post-increment: the outermost call sees 0 and leaves the depth at 1, while nested calls
        // see 1 or more and only pass the event through, undoing their own increment.
        if (m_depth++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        // Class name and event type are read before dispatch, because the handler may delete the
        // receiver.
        const char *receiverClass = receiver->metaObject()->className();
        const QEvent::Type type = event->type();
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = bench_support::threadCpuMilliseconds();
        const bool handled = QApplication::notify(receiver, event);
        --m_depth;
        // Nanoseconds to milliseconds: 4,500,000 ns gives 4.5, which counts as over 4 ms.
        const double took = double(clock.nsecsElapsed()) / 1e6;
        // The UI thread's own processor time: on a shared machine the wall time of one
        // event is often others holding the core.
        const double tookCpu = bench_support::threadCpuMilliseconds() - cpuStart;
        longestCpu = std::max(longestCpu, tookCpu);
        if (tookCpu > 4.0)
            ++over4msCpu;
        if (took > 4.0)
            ++over4ms;
        // The label follows the wall-time record only, so longestBy can name a different event
        // than the one behind longestCpu.
        if (took > longest) {
            longest = took;
            // What held it, for the report (the receiver may be gone by now).
            longestBy = QStringLiteral("%1/%2").arg(QLatin1String(receiverClass)).arg(int(type));
        }
        return handled;
    }
    // Longest outermost event in wall-time milliseconds since the last reset; each benchmark
    // zeroes it before its timed part and keeps its own maximum.
    double longest = 0;
    QString longestBy;
    // Events that held the UI thread longer than 4 ms (wall time).
    int over4ms = 0;
    // The same in the UI thread's processor time.
    double longestCpu = 0;
    int over4msCpu = 0;

private:
    // Nesting depth of notify calls; 0 between outermost events.
    int m_depth = 0;
};

// Casts the application object without checking, which is valid only when the application was made
// as a TimingApplication, as main asks runScreenBenchmarks to do.
TimingApplication *timing()
{
    return static_cast<TimingApplication *>(QCoreApplication::instance());
}

// Blocks on the task through engine::waitFor and hands back its result, so setup and writes are
// finished before the code after them runs.
template<typename T>
T run(QCoro::Task<T> &&task)
{
    return engine::waitFor(std::move(task));
}

// Shared setup: the two signed-in callers, the themed root window and the navigator that screens
// are pushed on.
struct World {
    Caller zarema, movsar;
    std::unique_ptr<bloc::BlocProvider> root;
    router::RootNavigator *navigator = nullptr;
};

// The static initialiser builds the World on the first call only and never frees it, so every
// benchmark calls this before its timed part to keep seeding and sign-in out of the measures.
World &world()
{
    static World *w = [] {
        auto *world = new World;
        // The plugins are registered before any service call below, since sign-in, preferences and
        // the store are reached through them.
        auto *registry = new engine::BasicPluginRegistry(engine::Engine::instance()->messenger(), nullptr);
        plugins::FirebaseAuthPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("FirebaseAuthPlugin")));
        plugins::FirestorePlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("FirestorePlugin")));
        plugins::CloudFunctionsPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("CloudFunctionsPlugin")));
        plugins::FirebaseMessagingPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("FirebaseMessagingPlugin")));
        plugins::SharedPreferencesPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("SharedPreferencesPlugin")));
        locator.registerSingleton<preferences::SharedPreferences>(run(preferences::SharedPreferences::getInstance()));
        auto &accounts = backend::accounts::AccountService::shared();
        const auto movsar = run(accounts.createLocalAccount(QStringLiteral("Movsar"), QStringLiteral("movsar@example.org")));
        const auto zarema = run(accounts.createLocalAccount(QStringLiteral("Zarema"), QStringLiteral("zarema@example.org")));
        // Signs out first so each sign-in replaces the previous session, then returns the store's
        // current caller, dereferenced on the assumption that sign-in set one.
        const auto signIn = [&](const backend::accounts::LocalAccount &a) {
            run(firebase_auth::FirebaseAuth::instance()->signOut());
            const auto assertion = run(accounts.assertIdentity(a.id, QStringLiteral("google.com"), QString()));
            const auto credential =
                run(firebase_auth::FirebaseAuth::instance()->signInWithCredential(firebase_auth::GoogleAuthProvider::credential(assertion.idToken)));
            Globals::signedInUser = SignedInUser{credential.user.uid, a.displayName, a.email, QString()};
            return *DocumentStore::currentCaller();
        };
        // Order matters: Movsar signs in last, so the running app and Globals::signedInUser are
        // his, while Zarema's caller is kept for writing as another user.
        world->zarema = signIn(zarema);
        world->movsar = signIn(movsar); // the reader

        // 10,000 posts a minute apart, and one of 1,000 comments.
        QList<std::pair<QString, QVariantMap>> docs;
        // Microseconds: now minus 10,000 minutes (600,000,000 ms), times 1000; post i is stamped
        // start + i minutes, so p09999 lands one minute before now.
        const qint64 start = (QDateTime::currentMSecsSinceEpoch() - qint64(kPostCount) * 60000) * 1000;
        for (int i = 0; i < kPostCount; ++i)
            docs.append({kPosts + QStringLiteral("/p%1").arg(i, 5, 10, QLatin1Char('0')),
                         {{QStringLiteral("content"), QStringLiteral("Пост %1: хьо мича воьду? Со школе воьду, ткъа хьо?").arg(i)},
                          {QStringLiteral("createdAt"), timestampValue(start + qint64(i) * 60000000)},
                          {QStringLiteral("likes"), QVariant::fromValue<qint64>(i % 17)},
                          {QStringLiteral("nbComments"), QVariant::fromValue<qint64>(i % 5)},
                          {QStringLiteral("authorEmail"), QStringLiteral("zarema@example.org")},
                          {QStringLiteral("author"), QStringLiteral("Zarema")},
                          {QStringLiteral("language"), QStringLiteral("chechen")}}});
        // The busy post carries only content, createdAt (1 µs, older than every seeded post) and
        // its comment count, with no likes, language or author.
        docs.append({kPosts + QLatin1Char('/') + kBusyPost, {{QStringLiteral("content"), QStringLiteral("busy")}, {QStringLiteral("createdAt"), timestampValue(1)},
                                                              {QStringLiteral("nbComments"), QVariant::fromValue<qint64>(kCommentCount)}}});
        // Comment ids c0000..c0999 with createdAt of (i+1) seconds in microseconds, so c0000 is at
        // 1,000,000 and c0999 at 1,000,000,000.
        for (int i = 0; i < kCommentCount; ++i)
            docs.append({kPosts + QLatin1Char('/') + kBusyPost + QStringLiteral("/answers/c%1").arg(i, 4, 10, QLatin1Char('0')),
                         {{QStringLiteral("content"), QStringLiteral("Комментарий %1").arg(i)}, {QStringLiteral("createdAt"), timestampValue(qint64(i + 1) * 1000000)},
                          {QStringLiteral("authorEmail"), QStringLiteral("zarema@example.org")}, {QStringLiteral("author"), QStringLiteral("Zarema")}}});
        // All 11,001 documents go in with one bulk insert before any screen exists, so no listener
        // sees them arrive.
        run(DocumentStore::shared().bulkInsert(std::move(docs)));

        // Only the theme cubit is provided at the root; the window is shown at 1000×800 so lists
        // get a real viewport to lay out and paint into.
        bloc::ProviderRegistry providers;
        providers.provide<ThemeCubit>();
        world->root = std::make_unique<bloc::BlocProvider>(std::move(providers));
        applyAppTheme(world->root->registry().lookup<ThemeCubit>(), world->root.get());
        auto *messenger = new ScaffoldMessenger;
        world->navigator = new router::RootNavigator;
        // Attaching the global navigation key lets code that reaches the navigator through Globals
        // find this one.
        Globals::navKey().attach(world->navigator);
        messenger->setContent(world->navigator);
        world->root->setChild(messenger);
        world->root->resize(1000, 800);
        world->root->show();
        return world;
    }();
    return *w;
}

// Pushes a new forum page and returns at once; loading its posts happens later, so callers wait
// with firstPageShown.
ForumScreen *openForum()
{
    World &w = world();
    auto *screen = new ForumScreen;
    w.navigator->pushPage(screen, QStringLiteral("forum"));
    return screen;
}

// True only once the questions view exists, its live query reports Loaded and the first card is
// built, so waiting on it covers both the data and the first widget.
bool firstPageShown(ForumScreen *screen)
{
    LanguageQuestions *q = screen->questions();
    return q && q->posts()->status() == LiveQueryList::Status::Loaded && q->cardAt(0);
}

// processEvents alone does not run deferred deletes posted from this level, so they are flushed
// explicitly and the popped screen is destroyed before the next open.
void closeForum()
{
    world().navigator->pop();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

double ms(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// Each iteration times from the push until the first card exists plus one forced repaint; the hold
// is the maximum over iterations, while cards_built keeps the last iteration's count.
void BM_OpenForumToFirstPaintedPage(benchmark::State &state)
{
    World &w = world();
    double hold = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        timing()->longest = 0;
        ForumScreen *screen = openForum();
        // A false result from spinUntil marks the benchmark as failed and leaves the loop.
        if (!spinUntil([&] { return firstPageShown(screen); })) {
            state.SkipWithError("the first page did not come");
            break;
        }
        // repaint paints synchronously, so the first frame's painting falls inside the measured
        // time.
        w.root->repaint();
        // Manual time is given in seconds: 37.5 ms is reported as 0.0375.
        state.SetIterationTime(ms(clock) / 1000);
        hold = std::max(hold, timing()->longest);
        state.counters["cards_built"] = screen->questions()->list()->builtCount();
        // Closing ends each iteration so the next one builds a new screen.
        closeForum();
    }
    state.counters["longest_ui_hold_ms"] = hold;
    state.SetLabel(timing()->longestBy.toStdString());
}

// The forum stays open for the measures below.
ForumScreen *openScreen()
{
    // Opened once and never closed: the later benchmarks share this screen, its scroll position
    // and every row it has loaded so far.
    static ForumScreen *screen = nullptr;
    if (!screen) {
        screen = openForum();
        spinUntil([&] { return firstPageShown(screen); });
        // Ending the page transition keeps its animation out of the measures that follow.
        world().navigator->finishTransition();
    }
    return screen;
}

// The open forum's list, scrolled back to its first post.
LanguageQuestions *listAtItsTop()
{
    LanguageQuestions *q = openScreen()->questions();
    // processEvents after the scroll lets the list settle at row 0 before the caller measures
    // anything.
    q->list()->scrollToRow(0);
    QCoreApplication::processEvents();
    return q;
}

// Each iteration scrolls to the last loaded row and times until at least 15 more rows exist, e.g.
// from 30 rows it waits for 45.
void BM_WidenByFifteen(benchmark::State &state)
{
    ForumScreen *screen = openScreen();
    LanguageQuestions *q = screen->questions();
    double hold = 0;
    int rebuiltOld = 0;
    for (auto _ : state) {
        const int rows = q->list()->rowCount();
        const int builtBefore = q->list()->buildCount();
        const std::vector<int> before = q->list()->builtRows();
        // The first built card before scrolling, compared afterwards to see whether widening
        // replaced a card that was already built.
        QWidget *keep = before.empty() ? nullptr : q->list()->widgetAt(before.front());
        // Brings the last row into view: its card is built and the list widens.
        q->list()->scrollToRow(rows - 1);
        QCoreApplication::processEvents();
        timing()->longest = 0;
        QElapsedTimer clock;
        clock.start();
        if (!spinUntil([&] { return q->list()->rowCount() >= rows + 15; })) {
            qWarning() << "rows" << q->list()->rowCount() << "more" << q->posts()->hasMore() << "widening" << q->posts()->isWidening()
                       << "status" << int(q->posts()->status()) << (q->posts()->error() ? q->posts()->error()->what() : "") << "visible" << q->isVisible()
                       << q->list()->viewport()->size();
            state.SkipWithError("no widening");
            break;
        }
        world().root->repaint();
        state.SetIterationTime(ms(clock) / 1000);
        hold = std::max(hold, timing()->longest);
        // Counts only when the row still has a card and it is a different one, so a card that was
        // released after scrolling away is not a rebuild.
        if (keep && q->list()->widgetAt(before.front()) != keep && q->list()->widgetAt(before.front()))
            ++rebuiltOld;
        // Difference of the list's build counter over this iteration, reported for the last
        // iteration only.
        state.counters["cards_built_per_page"] = q->list()->buildCount() - builtBefore;
    }
    state.counters["longest_ui_hold_ms"] = hold;
    state.SetLabel(timing()->longestBy.toStdString());
    state.counters["shown_rows_rebuilt"] = rebuiltOld;
}

// Another user's post (written straight into the store with that user's session, as
// another program would) until it is painted at the top.
void BM_AnotherUsersPostToPaintedList(benchmark::State &state)
{
    World &w = world();
    LanguageQuestions *q = listAtItsTop();
    int n = 0;
    double hold = 0, fromCommit = 0;
    std::vector<double> commitToPaint, commitToList;
    for (auto _ : state) {
        // Ids new1, new2… give each iteration a distinct document.
        const QString id = QStringLiteral("new%1").arg(++n);
        const int builtBefore = q->list()->buildCount();
        // The server timestamp has the store stamp createdAt at commit, which puts the new post
        // after all seeded posts.
        QVariantMap post{{QStringLiteral("content"), QStringLiteral("Керла хаттар %1").arg(n)},
                         {QStringLiteral("createdAt"), backend::documents::FieldValue::serverTimestamp()},
                         {QStringLiteral("authorEmail"), w.zarema.email}, {QStringLiteral("likes"), 0}, {QStringLiteral("nbComments"), 0},
                         {QStringLiteral("language"), QStringLiteral("chechen")}};
        timing()->longest = 0;
        QElapsedTimer clock;
        clock.start();
        // Written with Zarema's caller while the app is signed in as Movsar, so it reaches the
        // list only through the live query.
        QCoro::Task<> writing = DocumentStore::shared().set(kPosts + QLatin1Char('/') + id, std::move(post), w.zarema);
        run(std::move(writing));
        // Started once run has returned, so it measures commit to list and paint without the write
        // itself.
        QElapsedTimer sinceCommit;
        sinceCommit.start();
        double reached = -1;
        // Records the first rowsInserted after the commit; reached stays -1 when none is seen
        // before the card appears, and -1 then enters the median.
        const QMetaObject::Connection arrival = QObject::connect(q->posts(), &LiveQueryList::rowsInserted, q, [&] {
            if (reached < 0)
                reached = ms(sinceCommit);
        });
        if (!spinUntil([&] { return q->posts()->count() > 0 && q->posts()->at(0).id() == id && q->cardAt(0); })) {
            state.SkipWithError("the post did not come");
            break;
        }
        w.root->repaint();
        state.SetIterationTime(ms(clock) / 1000);
        commitToPaint.push_back(ms(sinceCommit));
        // Disconnected each iteration because the lambda captures this iteration's locals by
        // reference.
        QObject::disconnect(arrival);
        commitToList.push_back(reached);
        hold = std::max(hold, timing()->longest);
        state.counters["cards_built"] = q->list()->buildCount() - builtBefore;
    }
    // Median by index size/2: with 30 samples it takes index 15, the upper of the middle two.
    std::sort(commitToPaint.begin(), commitToPaint.end());
    if (!commitToPaint.empty())
        fromCommit = commitToPaint[commitToPaint.size() / 2];
    // Of that, the part until the list holds the post (the store, the channel, the diff).
    std::sort(commitToList.begin(), commitToList.end());
    if (!commitToList.empty())
        state.counters["commit_to_list_median_ms"] = commitToList[commitToList.size() / 2];
    state.counters["commit_to_paint_median_ms"] = fromCommit;
    state.counters["longest_ui_hold_ms"] = hold;
    state.SetLabel(timing()->longestBy.toStdString());
}

// Another user's like of the top post until its counter shows it.
void BM_LikeToCounter(benchmark::State &state)
{
    World &w = world();
    LanguageQuestions *q = listAtItsTop();
    double hold = 0;
    int liker = 0;
    for (auto _ : state) {
        // Read fresh each iteration, since likes accumulate: a post at 4 likes is waited on until
        // it shows 5.
        const QString id = q->posts()->at(0).id();
        const qint64 likes = q->posts()->at(0).get(QStringLiteral("likes")).toLongLong();
        const int builtBefore = q->list()->buildCount();
        // Each like comes from another user (a user likes once).
        ++liker;
        // A new identity per iteration, liker1, liker2…, so no user likes twice.
        const Caller user(QStringLiteral("liker%1").arg(liker), QStringLiteral("liker%1@example.org").arg(liker), QStringLiteral("L"));
        timing()->longest = 0;
        QElapsedTimer clock;
        clock.start();
        QCoro::Task<> liking =
            DocumentStore::shared().update(kPosts + QLatin1Char('/') + id, {{QStringLiteral("likes"), backend::documents::FieldValue::increment(qint64(1))}}, user);
        run(std::move(liking));
        // Waits until the rebuilt or updated card of the top post shows exactly one more like than
        // was read.
        if (!spinUntil([&] {
                PostWidget *card = q->cardAt(0);
                return card && card->actions()->likeButton()->shownCount() == likes + 1;
            })) {
            state.SkipWithError("the like did not come");
            break;
        }
        w.root->repaint();
        state.SetIterationTime(ms(clock) / 1000);
        hold = std::max(hold, timing()->longest);
        state.counters["cards_built"] = q->list()->buildCount() - builtBefore;
    }
    state.counters["longest_ui_hold_ms"] = hold;
    state.SetLabel(timing()->longestBy.toStdString());
}

// A page of 10 comments of the post with 1,000, through the channel.
void BM_CommentsPage(benchmark::State &state)
{
    // Called for its seeding only; this benchmark uses a cubit, not the screens.
    world();
    auto cubit = std::make_unique<CommentsCubit>(kBusyPost);
    for (auto _ : state) {
        // An exhausted cubit is replaced outside the timed part; with pages of 10, 60 iterations
        // list 600 of the 1,000 comments and no replacement happens.
        if (!cubit->hasMore()) {
            state.PauseTiming();
            cubit = std::make_unique<CommentsCubit>(kBusyPost);
            state.ResumeTiming();
        }
        QElapsedTimer clock;
        clock.start();
        run(cubit->fetchComments());
        state.SetIterationTime(ms(clock) / 1000);
    }
    // Comments held by the final cubit after its last fetch.
    state.counters["comments_listed"] = double(cubit->state().comments.size());
}

// The comments sheet of that post until its first page is painted.
void BM_CommentsSheetToFirstPaintedPage(benchmark::State &state)
{
    World &w = world();
    double hold = 0;
    for (auto _ : state) {
        timing()->longest = 0;
        QElapsedTimer clock;
        clock.start();
        // Each open builds a new sheet, which the pop and the deferred-delete flush below destroy
        // before the next iteration.
        CommentsScreen *sheet = CommentsBottomSheet::open(kBusyPost);
        // Done once the sheet has switched to its list page and its first comment tile exists.
        if (!spinUntil([&] { return sheet->shownPage() == QStringLiteral("list") && sheet->tileAt(0); })) {
            state.SkipWithError("no comments");
            break;
        }
        w.root->repaint();
        state.SetIterationTime(ms(clock) / 1000);
        hold = std::max(hold, timing()->longest);
        w.navigator->pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["longest_ui_hold_ms"] = hold;
    state.SetLabel(timing()->longestBy.toStdString());
}

// One post card made, measured, laid out and painted, in the themed window: what every
// row that comes into view costs the UI thread.
void BM_BuildOnePostCard(benchmark::State &state)
{
    ForumScreen *screen = openScreen();
    LanguageQuestions *q = screen->questions();
    QWidget *viewport = q->list()->viewport();
    // Built from the top post's snapshot, which the earlier benchmarks may have changed.
    const Post post = Post::fromSnapshot(q->posts()->at(0));
    // One canvas reused by every iteration, as wide as the list's viewport.
    QImage canvas(viewport->width(), 200, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Parented to the viewport so it takes the window's theme; deleted at the end of each
        // iteration so cards do not pile up.
        auto *card = new PostWidget(post, viewport);
        const int h = card->heightForWidth(viewport->width());
        card->setGeometry(0, 0, viewport->width(), h);
        card->show();
        card->render(&canvas);
        // Keeps the height computation from being optimised away.
        benchmark::DoNotOptimize(h);
        delete card;
    }
}

// Wheel scrolling through the loaded posts (widening as it goes), painting each step.
void BM_ScrollThePosts(benchmark::State &state)
{
    world();
    LanguageQuestions *q = listAtItsTop();
    double hold = 0, holdCpu = 0;
    int over = 0, overCpu = 0;
    for (auto _ : state) {
        // The counters are zeroed per pass; maxima are kept across passes and the over-4 ms counts
        // are summed over all three passes.
        timing()->longest = 0;
        timing()->over4ms = 0;
        timing()->longestCpu = 0;
        timing()->over4msCpu = 0;
        // Each pass continues from where the previous one stopped, so later passes scroll through
        // rows loaded by widening.
        QWidget *viewport = q->list()->viewport();
        const QPoint centre = viewport->rect().center();
        for (int step = 0; step < 120; ++step) {
            // An angle delta of -120 is one wheel notch down.
            QWheelEvent wheel(centre, viewport->mapToGlobal(centre), QPoint(0, -120), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            // sendEvent goes through TimingApplication::notify, so each wheel step is timed as its
            // own outermost event.
            QApplication::sendEvent(viewport, &wheel);
            // What the wheel made dirty is painted by the update request Qt posted, as
            // for the user (no repaint of the whole window).
            QCoreApplication::processEvents();
        }
        hold = std::max(hold, timing()->longest);
        holdCpu = std::max(holdCpu, timing()->longestCpu);
        over += timing()->over4ms;
        overCpu += timing()->over4msCpu;
        // Reported from the last pass: rows loaded so far and cards still alive after scrolling.
        state.counters["rows"] = q->list()->rowCount();
        state.counters["cards_alive"] = q->list()->builtCount();
    }
    // Of the 120 wheel steps per pass (each handled and painted).
    state.counters["holds_over_4ms"] = over;
    state.counters["longest_ui_hold_ms"] = hold;
    state.counters["holds_over_4ms_cpu"] = overCpu;
    state.counters["longest_ui_hold_cpu_ms"] = holdCpu;
    state.SetLabel(timing()->longestBy.toStdString());
}

// With manual time the reported durations are the SetIterationTime values, over a fixed iteration
// count.
BENCHMARK(BM_OpenForumToFirstPaintedPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_WidenByFifteen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_AnotherUsersPostToPaintedList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_LikeToCounter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_CommentsPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_CommentsSheetToFirstPaintedPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
// Timed automatically, with the framework choosing the iteration count.
BENCHMARK(BM_BuildOnePostCard)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollThePosts)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Qt's test mode sends standard paths to test locations, away from the user's own data.
    QStandardPaths::setTestModeEnabled(true);
    // The temporary directory lives until main returns, so the data directory outlasts all the
    // benchmarks.
    QTemporaryDir data;
    qputenv("LUMIVAR_DATA_DIR", data.path().toUtf8());
    return bench_support::runScreenBenchmarks<TimingApplication>(argc, argv);
}
