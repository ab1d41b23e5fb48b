// The route table and the root navigator: every path opens its page with its
// parameters, unknown paths and malformed post ids show the error page, the
// administration paths redirect, push/go/pushReplacement by path, the slides end with
// the page in place, and a theme change keeps the current route.
#include "backend/documents/document_value.h"
#include "lib/base/root_page.h"
#include "lib/bottom_navigation/tab_bloc.h"
#include "lib/bottom_navigation/tab_screen.h"
#include "lib/core/theme/theme_cubit.h"
#include "lib/core/theme/theme_style.h"
#include "lib/core/utils/globals.h"
#include "lib/main/my_app.h"
#include "lib/routes/route_pages.h"
#include "packages/cloud_firestore/cloud_firestore.h"
#include "lib/routes/routes.h"
#include "packages/bloc/bloc_provider.h"
#include "packages/localization/localization.h"
#include "packages/router/root_navigator.h"
#include "tests/support/test_gate.h"
#include "lib/core/utils/painted_text.h"
#include "tests/support/test_support.h"
#include "tests/support/waiting_root_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <optional>

#include <qcoro/qcorosignal.h>

using router::PageTransition;
using router::RootNavigator;
using router::RouterState;
using testing_support::run;
using testing_support::saveScreenshot;
using testing_support::waitUntil;
using testing_support::waitingRootPage;

namespace {

// The label and field texts the user sees on a page.
QStringList visibleTexts(QWidget *page)
{
    // Collects the non-empty texts of QLabel, QLineEdit and PaintedText children, in that order.
    // isVisibleTo(page) asks whether each one would show with the page, so a child inside a hidden
    // part of the page is left out even while the page itself is shown.
    QStringList texts;
    for (QLabel *label : page->findChildren<QLabel *>())
        if (label->isVisibleTo(page) && !label->text().isEmpty())
            texts << label->text();
    for (QLineEdit *field : page->findChildren<QLineEdit *>())
        if (field->isVisibleTo(page) && !field->text().isEmpty())
            texts << field->text();
    for (PaintedText *text : page->findChildren<PaintedText *>())
        if (text->isVisibleTo(page) && !text->text().isEmpty())
            texts << text->text();
    return texts;
}

// The fixture puts a RootNavigator inside a BlocProvider that holds the root state holders. Its
// route table builds the root page from waitingRootPage, which waits on the fixture's gate.
class Routes : public ::testing::Test {
protected:
    // Every test in the suite runs with the English locale, and the expected visible texts such as
    // "Forum" and "Admin Panel" assume it.
    static void SetUpTestSuite() { run(localization::Localization::instance()->setLocale(QStringLiteral("en"))); }

    void SetUp() override
    {
        // Globals::isAdmin is a std::optional<bool>. Resetting it starts each test with the
        // administrator state unknown, which is the nullopt case the administration test checks.
        Globals::isAdmin.reset();
        bloc::ProviderRegistry registry;
        provideRootHolders(registry);
        root = std::make_unique<bloc::BlocProvider>(std::move(registry));
        applyAppTheme(root->registry().lookup<ThemeCubit>(), root.get());
        navigator = new RootNavigator;
        // Every root page this table builds checks through the gate, so those checks stay pending
        // until TearDown opens it.
        navigator->setRouteTable(buildRouteTable(waitingRootPage(&gate)));
        root->setChild(navigator);
        root->resize(900, 600);
        root->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
        // Each test starts with one route, /home. The push/pop test asserts this depth of 1, and
        // the route-case test counts it as the extra route under its cases.
        navigator->go(QStringLiteral("/home"));
    }
    void TearDown() override
    {
        // The provider, together with the navigator in it, is destroyed before the gate opens.
        root.reset();
        gate.open(); // lets the root pages' checks end
        // Clears a value set by the administration test so it does not reach the next test.
        Globals::isAdmin.reset();
    }

    // Opens the location and puts its page in place at once.
    router::Route *open(const QString &location)
    {
        // finishTransition ends the slide at once, so the page is already at its place when the
        // caller checks it. processEvents then delivers the pending show and layout events.
        router::Route *route = navigator->push(location);
        navigator->finishTransition();
        QCoreApplication::processEvents();
        return route;
    }

    // Shared by every root page built from a route table in this fixture, including the table of
    // each navigator made in the dialog-ending test.
    TestGate gate;
    std::unique_ptr<bloc::BlocProvider> root;
    RootNavigator *navigator = nullptr;
};

// One row per location. It holds the page that location must show and the router state the route
// must carry.
struct RouteCase {
    const char *location;
    const char *page;      // the page's object name
    PageTransition transition;
    // When set, the route's pageKey is non-empty and equals the state's pageKey; when clear, the
    // pageKey is empty.
    bool keyed;            // carries the router state's page key
    const char *fullPath;
    const char *parameter; // name of the path parameter, or null
    const char *value;     // its decoded value, shown on the page
    const char *title;     // the placeholder's title, or null for a real screen
    // Only the forum post row sets this to false. That post's id is passed as a parameter but is
    // not looked for among the page's own texts.
    bool valueShown = true; // the value is read on the page itself
};

// Seventeen rows. Two dictionary rows fill the parameter, one of them with a query that is not
// part of the value, and "/forum/" with a trailing slash still matches the bare "/forum" pattern.
// The administration paths are left out here and tested on their own.
const RouteCase kRouteCases[] = {
    {"/home", "HomePage", PageTransition::Platform, false, "/home", nullptr, nullptr, nullptr},
    {"/settings", "SettingScreen", PageTransition::Platform, false, "/settings", nullptr, nullptr, nullptr},
    {"/tab", "TabScreen", PageTransition::Platform, false, "/tab", nullptr, nullptr, nullptr},
    {"/", "RootPage", PageTransition::Platform, false, "/", nullptr, nullptr, nullptr},
    {"/proverbs", "ProverbPage", PageTransition::SlideLeftToRight, true, "/proverbs", nullptr, nullptr, nullptr},
    {"/dictionary/%D0%BA%D1%83%D1%8C%D0%B9%D1%80%D0%B0", "DozazoPage", PageTransition::BottomToUp, true, "/dictionary/:processedTextSearch",
     "processedTextSearch", "куьйра", nullptr},
    {"/dictionary/two%20words?from=home", "DozazoPage", PageTransition::BottomToUp, true, "/dictionary/:processedTextSearch",
     "processedTextSearch", "two words", nullptr},
    {"/dictionary", "DozazoPage", PageTransition::SlideLeftToRight, true, "/dictionary", nullptr, nullptr, nullptr},
    // The forum opens that post's comments over the page.
    {"/forum/q1X9aPost", "ForumScreen", PageTransition::SlideLeftToRight, true, "/forum/:postId", "postId", "q1X9aPost", "Forum", false},
    {"/forum", "ForumScreen", PageTransition::SlideLeftToRight, true, "/forum", nullptr, nullptr, "Forum"},
    {"/forum/", "ForumScreen", PageTransition::SlideLeftToRight, true, "/forum", nullptr, nullptr, "Forum"},
    {"/expressions", "OrlevantPage", PageTransition::SlideLeftToRight, true, "/expressions", nullptr, nullptr, nullptr},
    {"/poems", "Poems", PageTransition::Platform, false, "/poems", nullptr, nullptr, "Poems"},
    {"/cleanings", "Cleaning", PageTransition::Platform, false, "/cleanings", nullptr, nullptr, nullptr},
    {"/about", "About", PageTransition::Platform, false, "/about", nullptr, nullptr, nullptr},
    {"/texttranslator", "TextTranslator", PageTransition::Platform, false, "/texttranslator", nullptr, nullptr, nullptr},
    {"/scan", "ScanPage", PageTransition::Platform, true, "/scan", nullptr, nullptr, nullptr},
};

TEST_F(Routes, EachPathOpensItsPageWithItsParameters)
{
    // The cases are pushed one on top of another without popping, so the stack grows by one route
    // per row.
    for (const RouteCase &c : kRouteCases) {
        SCOPED_TRACE(c.location);
        router::Route *route = open(QString::fromUtf8(c.location));
        ASSERT_NE(route, nullptr);
        ASSERT_EQ(navigator->top(), route);
        QWidget *page = route->content();
        EXPECT_EQ(page->objectName(), QLatin1String(c.page));
        EXPECT_TRUE(page->isVisible());
        // A page at (0, 0) shows that finishTransition left it in place and not partway through
        // its slide.
        EXPECT_EQ(page->pos(), QPoint(0, 0));
        EXPECT_EQ(route->transition(), c.transition);
        EXPECT_EQ(route->state().fullPath, QLatin1String(c.fullPath));
        EXPECT_TRUE(route->state().error.isEmpty());
        EXPECT_EQ(route->pageKey().isEmpty(), !c.keyed);
        if (c.keyed) {
            EXPECT_EQ(route->pageKey(), route->state().pageKey);
        }
        // The location is kept exactly as it was pushed, still percent-encoded and with its query.
        // Only the path parameter is decoded.
        EXPECT_EQ(navigator->location(), QString::fromUtf8(c.location));
        const QStringList texts = visibleTexts(page);
        if (c.title) {
            EXPECT_TRUE(texts.contains(QString::fromUtf8(c.title))) << qPrintable(texts.join(u'|'));
        }
        if (c.parameter) {
            EXPECT_EQ(route->state().pathParameters.size(), 1);
            EXPECT_EQ(route->state().pathParameter(QLatin1String(c.parameter)), QString::fromUtf8(c.value));
            if (c.valueShown) {
                EXPECT_TRUE(texts.contains(QString::fromUtf8(c.value))) << qPrintable(texts.join(u'|'));
            }
            // A widget deep in the page reads the same state.
            const RouterState *state = RouterState::of(page->findChild<QLabel *>());
            // RouterState::of is given the first QLabel found in the page. Each page with a
            // parameter must therefore contain at least one label that can reach the state.
            ASSERT_NE(state, nullptr);
            EXPECT_EQ(state->pathParameter(QLatin1String(c.parameter)), QString::fromUtf8(c.value));
        } else {
            EXPECT_TRUE(route->state().pathParameters.isEmpty());
        }
    }
    // The route for each case, plus the /home route from SetUp.
    EXPECT_EQ(navigator->depth(), int(std::size(kRouteCases)) + 1);
}

// Each route with a parameter comes directly before the bare route for the same prefix, as in
// "/dictionary/:processedTextSearch" and then "/dictionary".
TEST_F(Routes, TheTableHoldsTheSeventeenRoutesInTheirOrder)
{
    const char *paths[] = {"/home", "/settings", "/tab", "/", "/proverbs", "/dictionary/:processedTextSearch", "/dictionary",
                           "/forum/:postId", "/forum", "/expressions", "/poems", "/cleanings", "/adminpanel", "/poemfullscreen",
                           "/about", "/texttranslator", "/scan"};
    const auto &routes = navigator->routeTable()->routes();
    // This is a fatal check, so the loop below never indexes past either array when the sizes
    // differ.
    ASSERT_EQ(routes.size(), std::size(paths));
    for (std::size_t i = 0; i < routes.size(); ++i)
        EXPECT_EQ(routes[i].path, QLatin1String(paths[i])) << i;
}

TEST_F(Routes, ALocationNoRouteMatchesShowsTheErrorPage)
{
    // These locations cover a path in a different case, an extra segment, an empty segment, and a
    // path without a leading slash. None of them may fall back to a near match.
    const char *locations[] = {"/nowhere", "/Home", "/home/more", "/forum/a/b", "/dictionary//x", "settings", "/nowhere/to/go"};
    for (const char *location : locations) {
        SCOPED_TRACE(location);
        router::Route *route = open(QString::fromUtf8(location));
        QWidget *page = route->content();
        EXPECT_EQ(page->objectName(), QStringLiteral("routeErrorPage"));
        auto *text = page->findChild<QLabel *>(QStringLiteral("routeErrorText"));
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->isVisible());
        // Plain text shows the location just as it was typed, so it is never read as markup.
        EXPECT_EQ(text->textFormat(), Qt::PlainText);
        EXPECT_EQ(text->text(), QStringLiteral("Route ") + QString::fromUtf8(location) + QStringLiteral(" not found"));
        // The state's error holds only the location, while the label wraps it in "Route … not
        // found".
        EXPECT_EQ(route->state().error, QString::fromUtf8(location));
    }
    saveScreenshot(root.get(), QStringLiteral("route_error_page"));
}

TEST_F(Routes, AFragmentIsNotPartOfThePath)
{
    // Only the part before '#' is matched against the table.
    router::Route *route = open(QStringLiteral("/about#team"));
    EXPECT_EQ(route->content()->objectName(), QStringLiteral("About"));
}

TEST_F(Routes, APostIdThatIsNotOneDocumentIdOpensNoPost)
{
    // Ids the document store refuses open no post either: NUL, line breaks, over-long.
    const QString locations[] = {QStringLiteral("/forum/.."), QStringLiteral("/forum/."), QStringLiteral("/forum/%2E%2E"),
                                 QStringLiteral("/forum/a%2Fb"), QStringLiteral("/forum/%2F"), QStringLiteral("/forum/posts%2F..%2Fusers"),
                                 QStringLiteral("/forum/%00"), QStringLiteral("/forum/%0A"), QStringLiteral("/forum/a%0Db"),
                                 QStringLiteral("/forum/") + QString(5000, QLatin1Char('x')), QStringLiteral("/forum/__id__")};
    for (const QString &location : locations) {
        // The trace is cut to 60 characters so the 5000-character id does not flood the output.
        SCOPED_TRACE(location.left(60).toStdString());
        router::Route *route = open(location);
        QWidget *page = route->content();
        EXPECT_EQ(page->objectName(), QStringLiteral("routeErrorPage"));
        const QStringList texts = visibleTexts(page);
        // Comparing the whole list proves the error page shows nothing besides its message, such
        // as the post itself.
        EXPECT_EQ(texts, QStringList{QStringLiteral("Route ") + location + QStringLiteral(" not found")});
    }
    // The longest id the store takes opens its post.
    EXPECT_EQ(open(QStringLiteral("/forum/") + QString(1500, QLatin1Char('x')))->content()->objectName(), QStringLiteral("ForumScreen"));
}

TEST(DocumentIds, OneSegmentThatStaysInItsCollection)
{
    struct Case {
        const char *id;
        bool valid;
    };
    // NUL is built as a QChar because a const char* case would end at it and give the empty id.
    const QString nul(QChar(u'\0'));
    // "%00" is valid because no decoding happens here, so it is three ordinary characters. "__" is
    // valid while "__x__" is not.
    const Case cases[] = {{"abc", true}, {"q1X9", true}, {"..a", true}, {"a.b", true}, {"Ловзар", true}, {"%00", true},
                          {"", false}, {".", false}, {"..", false}, {"a/b", false}, {"/", false}, {"a/", false},
                          {"a\nb", false}, {"\r", false}, {"a\tb", false}, {"__x__", false}, {"__", true}};
    for (const Case &c : cases) {
        const QString id = QString::fromUtf8(c.id);
        EXPECT_EQ(cloud_firestore::isValidDocumentId(id), c.valid) << c.id;
    }
    // Lengths are counted in UTF-8 bytes, as the store counts them; a half character is no id.
    const QString other[] = {nul, QStringLiteral("a") + nul, QString(1501, QLatin1Char('x')), QString(751, QChar(0x0436)),
                             QString(QChar(0xD800)), QStringLiteral("a") + QChar(0xDC00)};
    for (const QString &id : other)
        EXPECT_FALSE(cloud_firestore::isValidDocumentId(id)) << id.size();
    EXPECT_TRUE(cloud_firestore::isValidDocumentId(QString(750, QChar(0x0436))));
    // This emoji is a surrogate pair forming one whole character, so it is taken.
    EXPECT_TRUE(cloud_firestore::isValidDocumentId(QString::fromUcs4(U"\U0001F600")));
    // The same rule as the store's: each id is taken by one exactly when the other takes it.
    for (const Case &c : cases) {
        const QString id = QString::fromUtf8(c.id);
        bool storeTakes = true;
        try {
            backend::documents::validateSegment(id);
        } catch (const backend::documents::DocumentError &) {
            storeTakes = false;
        }
        EXPECT_EQ(storeTakes, cloud_firestore::isValidDocumentId(id)) << c.id;
    }
}

TEST_F(Routes, TheAdministrationPathsOpenOnlyForAdministrators)
{
    struct Case {
        std::optional<bool> isAdmin;
        const char *location;
        const char *page;
        const char *landsOn;
    };
    // For an administrator, both paths show AdminPanel and keep their own location. When isAdmin
    // is false, or is still unknown, both are redirected to "/" and show RootPage.
    const Case cases[] = {
        {true, "/adminpanel", "AdminPanel", "/adminpanel"},
        {true, "/poemfullscreen", "AdminPanel", "/poemfullscreen"},
        {false, "/adminpanel", "RootPage", "/"},
        {false, "/poemfullscreen", "RootPage", "/"},
        {std::nullopt, "/adminpanel", "RootPage", "/"},
        {std::nullopt, "/poemfullscreen", "RootPage", "/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.location) + (c.isAdmin ? (*c.isAdmin ? " admin" : " not admin") : " unknown"));
        Globals::isAdmin = c.isAdmin;
        router::Route *route = open(QString::fromUtf8(c.location));
        EXPECT_EQ(route->content()->objectName(), QLatin1String(c.page));
        EXPECT_EQ(route->state().matchedLocation, QLatin1String(c.landsOn));
        // The "Admin Panel" text is visible exactly when the page is AdminPanel, so a redirected
        // root page must not show it.
        EXPECT_TRUE(visibleTexts(route->content()).contains(QStringLiteral("Admin Panel")) == (QLatin1String(c.page) == QLatin1String("AdminPanel")));
    }
}

TEST(RouteMatching, SegmentsAndParameters)
{
    struct Case {
        const char *pattern;
        const char *path;
        bool matches;
        const char *parameter;
        const char *value;
    };
    // Segments must match exactly and a parameter segment must not be empty. The parameter is
    // decoded after the path is split into segments, so "%2F" stays inside one segment and becomes
    // '/'. A malformed escape like "%zz" is kept as it is.
    const Case cases[] = {
        {"/", "/", true, nullptr, nullptr},
        {"/forum", "/forum", true, nullptr, nullptr},
        {"/forum", "/forums", false, nullptr, nullptr},
        {"/forum", "/", false, nullptr, nullptr},
        {"/forum/:postId", "/forum", false, nullptr, nullptr},
        {"/forum/:postId", "/forum/abc", true, "postId", "abc"},
        {"/forum/:postId", "/forum/a%2Fb", true, "postId", "a/b"},
        {"/forum/:postId", "/forum/%zz", true, "postId", "%zz"},
        {"/forum/:postId", "/forum//", false, nullptr, nullptr},
        {"/dictionary/:processedTextSearch", "/dictionary/%D3%80%D0%B0", true, "processedTextSearch", "Ӏа"},
        {"/dictionary/:processedTextSearch", "/dictionary/a/b", false, nullptr, nullptr},
        {"/home", "home", false, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.path);
        // matchPath is called on the class itself, with no table. It returns no value when the
        // path does not match, and otherwise a map that is empty for a pattern without parameters.
        const auto parameters = router::RouteTable::matchPath(QLatin1String(c.pattern), QString::fromUtf8(c.path));
        ASSERT_EQ(parameters.has_value(), c.matches);
        if (c.parameter) {
            EXPECT_EQ(parameters->value(QLatin1String(c.parameter)), QString::fromUtf8(c.value));
        } else if (parameters) {
            EXPECT_TRUE(parameters->isEmpty());
        }
    }
}

TEST(RouteRedirects, ALoopEndsOnTheErrorPageAndAChainIsFollowed)
{
    // Builds a redirect that ignores the state and always sends to the target.
    auto to = [](const char *target) {
        return [target](const RouterState &) { return std::optional<QString>(QString::fromLatin1(target)); };
    };
    auto page = [](const char *name) {
        return [name](const RouterState &) {
            auto *w = new QWidget;
            w->setObjectName(QLatin1String(name));
            return w;
        };
    };
    std::vector<router::GoRoute> routes{router::plainRoute(QStringLiteral("/a"), page("a")), router::plainRoute(QStringLiteral("/b"), page("b")),
                                        router::plainRoute(QStringLiteral("/c"), page("c")), router::plainRoute(QStringLiteral("/d"), page("d"))};
    // These four redirects make a loop: /a goes to /b, /b to /c, and /c back to /a. /d enters that
    // loop by going to /c.
    routes[0].redirect = to("/b");
    routes[1].redirect = to("/c");
    routes[2].redirect = to("/a");
    routes[3].redirect = to("/c");
    const router::RouteTable table(routes, [](const RouterState &s) { return routeErrorPage(s); });

    RouterState state;
    // Starting from /d, the path runs /d, /c, /a, /b, and the next step would reach /c a second
    // time. That is the loop the error reports, listing every location in the order it was
    // visited.
    router::RoutePage built = table.buildPage(QStringLiteral("/d"), QStringLiteral("k"), &state);
    // The built page has no parent, so the test takes it and deletes it at the end.
    std::unique_ptr<QWidget> owner(built.child);
    EXPECT_EQ(built.child->objectName(), QStringLiteral("routeErrorPage"));
    EXPECT_TRUE(state.error.startsWith(QStringLiteral("redirect loop /d => /c => /a => /b"))) << qPrintable(state.error);

    // With /c no longer redirecting, the loop becomes a chain. A second table is built from the
    // changed vector.
    routes[2].redirect = nullptr;
    const router::RouteTable chain(routes, [](const RouterState &s) { return routeErrorPage(s); });
    const router::RouteTable::Match m = chain.match(QStringLiteral("/a"));
    ASSERT_NE(m.route, nullptr);
    EXPECT_EQ(m.route->path, QStringLiteral("/c"));
    // The redirect list holds the starting location, each step in between, and the route where it
    // ends.
    EXPECT_EQ(m.redirects, (QStringList{QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c")}));
}

TEST_F(Routes, PushPopGoAndPushReplacementByPath)
{
    ASSERT_EQ(navigator->depth(), 1);
    QPointer<router::Route> home = navigator->top();
    open(QStringLiteral("/about"));
    open(QStringLiteral("/poems"));
    EXPECT_EQ(navigator->depth(), 3);
    EXPECT_EQ(navigator->location(), QStringLiteral("/poems"));
    // A page that is covered by another route is hidden.
    EXPECT_FALSE(home->content()->isVisible()); // covered

    QPointer<router::Route> poems = navigator->top();
    // pushReplacement swaps the top route, /poems, for /cleanings, so the depth stays 3. The
    // replaced route is either deleted already or marked finished.
    navigator->pushReplacement(QStringLiteral("/cleanings"));
    navigator->finishTransition();
    EXPECT_EQ(navigator->depth(), 3);
    EXPECT_EQ(navigator->location(), QStringLiteral("/cleanings"));
    EXPECT_TRUE(poems.isNull() || poems->isFinished());

    // The pop removes /cleanings and shows /about again. The replaced /poems does not come back.
    EXPECT_TRUE(navigator->pop());
    navigator->finishTransition();
    EXPECT_EQ(navigator->location(), QStringLiteral("/about"));
    EXPECT_TRUE(navigator->top()->content()->isVisible());

    QPointer<router::Route> about = navigator->top();
    // go replaces the whole stack with one route, and the last route can never be popped.
    router::Route *tab = navigator->go(QStringLiteral("/tab"));
    navigator->finishTransition();
    QCoreApplication::processEvents();
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_EQ(navigator->top(), tab);
    EXPECT_FALSE(navigator->canPop());
    EXPECT_TRUE(home.isNull() || home->isFinished());
    EXPECT_TRUE(about.isNull() || about->isFinished());
    EXPECT_FALSE(navigator->pop());
    EXPECT_TRUE(tab->content()->isVisible());
}

TEST_F(Routes, ADialogAboveAPageClosesWithTheStackThatGo)
{
    QPointer<router::Route> dialog = navigator->showDialog(new QLabel(QStringLiteral("Sure?")));
    std::optional<QVariant> answer;
    // The coroutine saves whatever popped hands back once the dialog's route ends. The task is
    // kept in a local so its frame stays alive until then.
    auto awaiter = [](QPointer<router::Route> r, std::optional<QVariant> *out) -> QCoro::Task<> { *out = co_await router::Route::popped(r); };
    auto task = awaiter(dialog, &answer);
    // go to "/" clears the stack, and the dialog goes with it. It answers with an invalid
    // QVariant, because nothing gave it a result.
    navigator->go(QStringLiteral("/"));
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->isValid());
    EXPECT_EQ(navigator->depth(), 1);
}

// Counts itself while it lives: held by a waiting coroutine, it shows whether the
// coroutine's frame was freed.
struct FrameWitness {
    explicit FrameWitness(int *live)
        : live(live)
    {
        ++*live;
    }
    ~FrameWitness() { --*live; }
    int *live;
};

struct RouteEndCase {
    const char *name;
    // Ends the dialog in one of the ways under test. The route argument is the dialog's.
    std::function<void(RootNavigator *, router::Route *)> close;
    QVariant answer; // what the wait gives
};

// However a dialog ends, and even when its route is deleted before any other event is
// delivered (as a flush of deferred deletions at a test's end does), whoever waits for
// it goes on with the answer, and nothing of the waiting coroutine is left behind.
TEST_F(Routes, AWaitForADialogEndsWhenItsRouteIsDeletedAtOnce)
{
    // Only popRoute passes a result, which is true. Closing by go and deleting the navigator both
    // end the wait with an invalid QVariant.
    const RouteEndCase cases[] = {
        {"popped with an answer", [](RootNavigator *n, router::Route *r) { n->popRoute(r, true); }, QVariant(true)},
        {"closed by go", [](RootNavigator *n, router::Route *) { n->go(QStringLiteral("/")); }, QVariant()},
        {"the navigator is deleted", [](RootNavigator *n, router::Route *) { delete n; }, QVariant()},
    };
    for (const RouteEndCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own navigator, which is not shown, so deleting it in the last case
        // leaves the fixture's navigator alone.
        auto *shown = new RootNavigator;
        shown->setRouteTable(buildRouteTable(waitingRootPage(&gate)));
        shown->pushPage(new QWidget); // the first route, which stays
        QPointer<router::Route> dialog = shown->showDialog(new QLabel(QStringLiteral("Sure?")));
        int live = 0;
        std::optional<QVariant> answer;
        auto waiting = [](QPointer<router::Route> r, int *live, std::optional<QVariant> *out) -> QCoro::Task<> {
            const FrameWitness witness(live);
            *out = co_await router::Route::popped(r);
        };
        QCoro::Task<> task = waiting(dialog, &live, &answer);
        // The coroutine has already run up to its co_await, so the witness exists before anything
        // closes the dialog.
        ASSERT_EQ(live, 1);
        // This QPointer turns null when the last case deletes the navigator. The delete at the end
        // of the loop then gets a null pointer.
        QPointer<RootNavigator> navigator = shown;
        c.close(shown, dialog);
        // Deferred deletions are carried out now, before any other posted event is delivered, so
        // the dialog's route is gone at once.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(dialog.isNull());
        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }));
        // The answer is read only when it arrived, since a failed wait leaves it empty.
        if (answer) {
            EXPECT_EQ(*answer, c.answer) << answer->toString().toStdString();
        }
        // The frame was freed after the wait ended, and was not left suspended.
        EXPECT_EQ(live, 0);
        delete navigator.data();
    }
}

// A column of push buttons named by their texts, as a page or a dialog's content.
QWidget *buttonColumn(const QStringList &texts, QList<QPushButton *> *buttons)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    for (const QString &text : texts) {
        auto *button = new QPushButton(text, column);
        layout->addWidget(button);
        buttons->append(button);
    }
    return column;
}

// A window holding a root navigator whose first page is a column of buttons, shown and
// active.
struct NavigatorWindow {
    // The navigator fills the window with no margins. The constructor cannot assert, so whether
    // the window became active is stored in `active` for the test to check.
    explicit NavigatorWindow(const QStringList &buttonTexts)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new RootNavigator(&window);
        layout->addWidget(navigator);
        navigator->pushPage(buttonColumn(buttonTexts, &buttons));
        window.resize(500, 400);
        window.show();
        window.activateWindow();
        active = QTest::qWaitForWindowActive(&window);
    }
    QWidget window;
    RootNavigator *navigator = nullptr;
    QList<QPushButton *> buttons;
    bool active = false;
};

struct FocusCase {
    const char *name;
    router::RouteKind kind;
    // When set, the route is closed by a click on its barrier, and otherwise by pop.
    bool byBarrier; // closed by a click beside it, else popped
};

// The focus stays where the user put it. A page pushed over it takes it away: neither the
// new page's first control nor any other gets it by itself (Qt would hand it on as Tab
// does, and the control would show its ring). A dialog or sheet takes it into itself.
// When the route goes, the focus is back on the control that had it.
TEST(RouteFocus, TheFocusGoesNowhereByItselfAndComesBackWhereItWas)
{
    const FocusCase cases[] = {
        {"a page", router::RouteKind::Page, false},
        {"a dialog", router::RouteKind::Dialog, false},
        {"a dialog closed beside it", router::RouteKind::Dialog, true},
        {"a sheet", router::RouteKind::BottomSheet, false},
    };
    for (const FocusCase &c : cases) {
        SCOPED_TRACE(c.name);
        NavigatorWindow shown({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        ASSERT_TRUE(shown.active);
        QPushButton *b = shown.buttons.at(1);
        // A mouse click is what gives b the focus, the way a user would set it.
        QTest::mouseClick(b, Qt::LeftButton);
        ASSERT_TRUE(b->hasFocus());

        QList<QPushButton *> above;
        QWidget *content = buttonColumn({QStringLiteral("x"), QStringLiteral("y")}, &above);
        // The minimum size gives the content a real area, so the corner of the barrier clicked
        // below lies outside it.
        content->setMinimumSize(200, 120);
        shown.navigator->push(c.kind, content);
        QCoreApplication::processEvents();
        if (c.kind == router::RouteKind::Page)
            EXPECT_EQ(QApplication::focusWidget(), nullptr) << "taken by " << QApplication::focusWidget()->metaObject()->className();
        else
            EXPECT_TRUE(QApplication::focusWidget() == content || content->isAncestorOf(QApplication::focusWidget()));

        if (c.byBarrier) {
            // The barrier is taken to be the widget holding the dialog or sheet content. The click
            // at (3, 3) lands on it and not on the content.
            QWidget *barrier = shown.navigator->top()->content()->parentWidget();
            QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(3, 3));
        } else {
            ASSERT_TRUE(shown.navigator->pop());
        }
        shown.navigator->finishTransition();
        QCoreApplication::processEvents();
        // The same control, b, has the focus again, whichever way the route was closed.
        EXPECT_EQ(QApplication::focusWidget(), b);
    }
}

// A window that becomes active with nothing to give the focus back to (at its first
// showing, or when the control that had it went away meanwhile) gives it to no control:
// none shows a ring the user did not ask for. Tab then goes to the first control.
TEST(RouteFocus, AWindowThatBecomesActiveGivesNoControlTheFocusByItself)
{
    NavigatorWindow shown({QStringLiteral("first"), QStringLiteral("second")});
    ASSERT_TRUE(shown.active);
    QPushButton *first = shown.buttons.at(0);
    QPushButton *second = shown.buttons.at(1);
    // Checked at the first showing of the window, before any click.
    EXPECT_FALSE(first->hasFocus()) << "the first control took the focus at the first showing";

    // The control that had the focus goes while another window is active.
    QTest::mouseClick(second, Qt::LeftButton);
    ASSERT_TRUE(second->hasFocus());
    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // The control that had the focus is deleted while the other window is active, so there is
    // nothing for the focus to go back to.
    delete second;
    shown.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown.window));
    EXPECT_FALSE(first->hasFocus()) << "the first control took the focus when the window came back";

    // focusWidget can be null here, so Tab is then sent to the window itself.
    QWidget *from = QApplication::focusWidget();
    QTest::keyClick(from ? from : &shown.window, Qt::Key_Tab);
    // Tab moves the focus to the first control, because none had it.
    EXPECT_TRUE(first->hasFocus());
}

struct SlideCase {
    const char *location;
    PageTransition transition;
};

TEST_F(Routes, TheSlidesEndWithThePageInPlaceInAndOut)
{
    // "/dictionary/word" fills the parameter route and slides up from the bottom. "/about" uses
    // the platform transition.
    const SlideCase cases[] = {
        {"/proverbs", PageTransition::SlideLeftToRight},
        {"/dictionary/word", PageTransition::BottomToUp},
        {"/about", PageTransition::Platform},
    };
    for (const SlideCase &c : cases) {
        SCOPED_TRACE(c.location);
        QWidget *below = navigator->top()->content();
        // The spy counts one transitionFinished for the push and a second for the pop.
        QSignalSpy finished(navigator, &RootNavigator::transitionFinished);
        router::Route *route = navigator->push(QString::fromLatin1(c.location));
        QWidget *page = route->content();
        // push starts the slide without finishing it, so the start position can be read.
        ASSERT_TRUE(navigator->isTransitioning());
        // It starts one full width to the left, one full height below, or (the
        // desktop default) one full width to the right, with the old page beneath.
        const QPoint start = page->pos();
        switch (c.transition) {
        case PageTransition::SlideLeftToRight: EXPECT_EQ(start, QPoint(-navigator->width(), 0)); break;
        case PageTransition::BottomToUp: EXPECT_EQ(start, QPoint(0, navigator->height())); break;
        default: EXPECT_EQ(start, QPoint(navigator->width(), 0)); break;
        }
        EXPECT_TRUE(below->isVisible());
        ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
        // When the slide ends, the page fills the navigator and the page beneath is hidden.
        EXPECT_EQ(page->geometry(), navigator->rect());
        EXPECT_FALSE(below->isVisible());
        // The file name uses the enum's integer value.
        saveScreenshot(navigator, QStringLiteral("route_%1").arg(int(c.transition)));

        // Out again, reversed, revealing the page beneath.
        QPointer<QWidget> leaving = page;
        ASSERT_TRUE(navigator->pop());
        ASSERT_TRUE(navigator->isTransitioning());
        // The pop starts from the page's resting place at (0, 0).
        EXPECT_EQ(page->pos(), QPoint(0, 0));
        EXPECT_TRUE(below->isVisible());
        ASSERT_TRUE(waitUntil([&] { return finished.count() == 2; }));
        // The page that left may already be deleted, so a null pointer passes as well as a hidden
        // page.
        EXPECT_TRUE(leaving.isNull() || !leaving->isVisible());
        EXPECT_EQ(below->geometry(), navigator->rect());
        EXPECT_TRUE(below->isVisible());
    }
}

TEST_F(Routes, ANewNavigationDuringASlideEndsItFirst)
{
    router::Route *proverbs = navigator->push(QStringLiteral("/proverbs"));
    ASSERT_TRUE(navigator->isTransitioning());
    router::Route *expressions = navigator->push(QStringLiteral("/expressions"));
    // The second push first finishes the running slide, so /proverbs is already in place at (0,
    // 0).
    EXPECT_EQ(proverbs->content()->pos(), QPoint(0, 0));
    navigator->finishTransition();
    EXPECT_EQ(expressions->content()->geometry(), navigator->rect());
    EXPECT_FALSE(proverbs->content()->isVisible());
    // A resize while in place keeps every page filling the navigator.
    root->resize(1000, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(expressions->content()->geometry(), navigator->rect());
}

TEST(ThemeChange, TheApplicationKeepsItsCurrentRouteAndPage)
{
    // This test is outside the Routes suite, so it sets the English locale itself.
    run(localization::Localization::instance()->setLocale(QStringLiteral("en")));
    // buildRoot builds the whole application, and its navigator is then found through
    // Globals::navKey.
    std::unique_ptr<bloc::BlocProvider> root(buildRoot());
    root->resize(900, 600);
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    RootNavigator *navigator = Globals::navKey().currentState();
    ASSERT_NE(navigator, nullptr);
    // The application starts at "/", so after one push the depth is 2.
    EXPECT_EQ(navigator->location(), QStringLiteral("/"));
    navigator->push(QStringLiteral("/dictionary/word"));
    navigator->finishTransition();
    QPointer<router::Route> route = navigator->top();
    QPointer<QWidget> page = route->content();

    auto *cubit = root->registry().lookup<ThemeCubit>();
    auto *applier = root->findChild<ThemeApplier *>();
    ASSERT_NE(applier, nullptr);
    for (AppTheme theme : kAllAppThemes) {
        // The current theme is skipped, so each pass is a real change of theme.
        if (theme == cubit->currentTheme())
            continue;
        SCOPED_TRACE(qPrintable(appThemeName(theme)));
        QSignalSpy applied(applier, &ThemeApplier::themeApplied);
        cubit->toggleTheme(theme);
        // Waits until the theme has been applied at least once and the applier is no longer
        // changing.
        ASSERT_TRUE(waitUntil([&] { return applied.count() > 0 && !applier->isChanging(); }));
        EXPECT_EQ(Globals::navKey().currentState(), navigator);
        // The same navigator, route and page survive the change. The route is the same object,
        // with its location and parameter kept.
        EXPECT_EQ(navigator->top(), route.data());
        EXPECT_FALSE(page.isNull());
        EXPECT_TRUE(page && page->isVisible());
        EXPECT_EQ(navigator->depth(), 2);
        EXPECT_EQ(navigator->location(), QStringLiteral("/dictionary/word"));
        EXPECT_EQ(route->state().pathParameter(QStringLiteral("processedTextSearch")), QStringLiteral("word"));
    }
}

} // namespace
