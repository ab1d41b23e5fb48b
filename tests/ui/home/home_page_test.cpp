// The home page offscreen over the real route table, the embedded back end and the
// messaging plug-in: each category entry opens its screen, opened push messages sent
// with the push tool become navigation (or none), the launching message is followed
// once, and messages opened while another tab shows are not handled.
#include "backend/documents/document_store.h"
#include "backend/messaging/push_channel.h"
#include "engine/engine.h"
#include "engine/plugin_registry.h"
#include "lib/bottom_navigation/navigation_rail.h"
#include "lib/bottom_navigation/tab_screen.h"
#include "lib/core/theme/theme_cubit.h"
#include "lib/core/theme/theme_style.h"
#include "lib/core/utils/globals.h"
#include "lib/core/utils/scaffold_messenger.h"
#include "lib/forum/screens/forum_screen.h"
#include "lib/home/push_navigation.h"
#include "lib/home/screens/homepage.h"
#include "lib/home/widgets/category_widget.h"
#include "lib/core/app_settings.h"
#include "lib/core/preference_keys.h"
#include "lib/home/banner_carousel.h"
#include "lib/home/toy_banner.h"
#include "lib/home/tv_banner.h"
#include "lib/main/main.h"
#include "packages/preferences/shared_preferences.h"
#include "plugins/shared_preferences/shared_preferences_plugin.h"
#include "plugins/url_launcher/url_launcher_plugin.h"
#include <QAbstractButton>
#include <QDesktopServices>
#include "lib/home/widgets/daily_widget.h"
#include "lib/home/widgets/daily_widget_screen.h"
#include "lib/dictionnaries/orlevant_dozazo/widgets/entry_parts.h"
#include "lib/dictionnaries/orlevant_dozazo/widgets/expression_widget.h"
#include "engine/method_channel.h"
#include "plugins/channel_names.h"
#include "lib/main/my_app.h"
#include "lib/routes/routes.h"
#include "packages/bloc/bloc_provider.h"
#include "packages/localization/localization.h"
#include "packages/router/root_navigator.h"
#include "plugins/cloud_firestore/cloud_firestore_plugin.h"
#include "plugins/cloud_functions/cloud_functions_plugin.h"
#include "plugins/firebase_messaging/firebase_messaging_plugin.h"
#include "tests/support/embedded_dictionary_fixture.h"
#include "tests/support/push_tool.h"
#include "tests/support/test_gate.h"
#include "tests/support/test_support.h"
#include "tests/support/waiting_root_page.h"
#include "tests/ui/focus_ring.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <qcoro/qcorosignal.h>

// Lets googletest print a QString in failure messages as quoted UTF-8 text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

using testing_support::PushResult;
using testing_support::run;
using testing_support::saveScreenshot;
using testing_support::stopName;
using testing_support::stopNames;
using testing_support::stopsWithoutAClearRing;
using testing_support::tabStops;
using testing_support::waitingRootPage;
using testing_support::waitUntil;

namespace {

// Opens the message at once, as a click on its notification would.
PushResult pushOpened(const QStringList &words)
{
    // Returns the push tool's exit code and output; the tests check the exit code before waiting
    // for any navigation.
    return testing_support::push(QStringList{QStringLiteral("--open")} + words);
}

class HomeScreen : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The static is initialised only on the first call. The locale, the embedded dictionary
        // and the messaging, document-store and cloud-functions plug-ins are therefore set up once
        // per program, even though the suites derived from this fixture run this setup again.
        static bool once = [] {
            run(localization::Localization::instance()->setLocale(QStringLiteral("en")));
            // The embedded dictionary gets one expression row and one proverb row.
            useEmbeddedDictionary(QStringLiteral("home.sqlite"),
                                  {{"orlevant_alarsh", {{"id", 1}, {"word", "Бага дуьзна"}, {"translation", "полон рот"}}},
                                   {"kicanash", {{"id", 1}, {"kic", "Дош дашо ду"}, {"translation_ru", "Слово — золото"}}}});
            auto *plugins = testing_support::programRegistry();
            plugins::FirebaseMessagingPlugin::registerWithRegistrar(plugins->registrarForPlugin(QStringLiteral("FirebaseMessagingPlugin")));
            plugins::FirestorePlugin::registerWithRegistrar(plugins->registrarForPlugin(QStringLiteral("FirestorePlugin")));
            plugins::CloudFunctionsPlugin::registerWithRegistrar(plugins->registrarForPlugin(QStringLiteral("CloudFunctionsPlugin")));
            return true;
        }();
        Q_UNUSED(once);
    }

    // Each test gets a new window: a provider registry with the application's root holders and the
    // theme applied. It also holds a root navigator whose route table uses a waiting root page
    // tied to gate, with the snack-bar host over that navigator, shown at 900 by 600.
    void SetUp() override
    {
        bloc::ProviderRegistry registry;
        provideRootHolders(registry);
        root = std::make_unique<bloc::BlocProvider>(std::move(registry));
        theme = root->registry().lookup<ThemeCubit>();
        applier = applyAppTheme(theme, root.get());
        navigator = new router::RootNavigator;
        navigator->setRouteTable(buildRouteTable(waitingRootPage(&gate)));
        // Code that navigates through Globals::navKey reaches this test's navigator.
        Globals::navKey().attach(navigator);
        // As in the application: the snack-bar host over the root navigator.
        messenger = new ScaffoldMessenger;
        messenger->setContent(navigator);
        root->setChild(messenger);
        root->resize(900, 600);
        root->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    }
    // The window and everything in it are destroyed first; only then is the gate opened.
    void TearDown() override
    {
        root.reset();
        gate.open();
    }

    // The home page as the first page, set up to follow opened messages.
    HomePage *openHome()
    {
        // The spy is connected before the page is pushed, so a messageSetupFinished emitted during
        // the push is still counted.
        auto *page = new HomePage;
        QSignalSpy ready(page, &HomePage::messageSetupFinished);
        navigator->pushPage(page, QStringLiteral("home"));
        EXPECT_TRUE(waitUntil([&] { return ready.count() > 0; }));
        return page;
    }
    void backToHome()
    {
        // Pops route by route until "home" is on top or nothing can be popped. Each transition is
        // finished so the next pop acts on a settled stack.
        while (navigator->canPop() && navigator->top()->name() != QLatin1String("home")) {
            navigator->pop();
            navigator->finishTransition();
        }
        // Lets work posted by the pops run before the caller reads the stack.
        QCoreApplication::processEvents();
    }
    // Empty when the navigator holds no route.
    QString topLocation() const { return navigator->top() ? navigator->top()->name() : QString(); }

    TestGate gate;
    std::unique_ptr<bloc::BlocProvider> root;
    ThemeCubit *theme = nullptr;
    ThemeApplier *applier = nullptr;
    router::RootNavigator *navigator = nullptr;
    ScaffoldMessenger *messenger = nullptr;
};

// One entry of the home page: its title, the route name it pushes, and the object name of the page
// that opens.
struct CategoryCase {
    const char16_t *title;
    const char *location;
    const char *page; // the object name of the screen that opens
};

TEST_F(HomeScreen, EachCategoryOpensItsScreen)
{
    HomePage *home = openHome();
    const CategoryCase cases[] = {
        {u"Дошам", "/dictionary", "DozazoPage"},      {u"Аларш", "/expressions", "OrlevantPage"},
        {u"Кицанаш", "/proverbs", "ProverbPage"},     {u"Байташ", "/poems", "Poems"},
        {u"Гочдан", "/texttranslator", "TextTranslator"}, {u"Мотт цӀанбеш", "/cleanings", "Cleaning"},
    };
    const QList<home::CategoryEntry *> entries = home->categories();
    // The page has six entries. The first three are CatigoryW cards whose content is 140 high; the
    // last three are rows 56 high.
    ASSERT_EQ(entries.size(), 6);
    for (int i = 0; i < 6; ++i) {
        const CategoryCase &c = cases[i];
        SCOPED_TRACE(c.location);
        home::CategoryEntry *entry = entries[i];
        EXPECT_EQ(entry->title(), QString::fromUtf16(c.title));
        EXPECT_TRUE(entry->isVisible());
        EXPECT_EQ(qobject_cast<CatigoryW *>(entry) != nullptr, i < 3);
        EXPECT_EQ(entry->contentsRect().height(), i < 3 ? 140 : 56);
        QSignalSpy activated(entry, &home::CategoryEntry::activated);
        QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
        // The tap shrinks the entry first; its action runs 100 ms later.
        EXPECT_TRUE(entry->isPressed());
        // Right after the click the top route is still "home"; it changes only once activated has
        // been emitted.
        EXPECT_EQ(topLocation(), QStringLiteral("home"));
        ASSERT_TRUE(waitUntil([&] { return activated.count() == 1; }));
        EXPECT_FALSE(entry->isPressed());
        EXPECT_EQ(topLocation(), QLatin1String(c.location));
        // The transition is finished before the new route's content is read.
        navigator->finishTransition();
        ASSERT_NE(navigator->top()->content(), nullptr);
        EXPECT_EQ(navigator->top()->content()->objectName(), QLatin1String(c.page));
        // Returns to home so the next entry is clicked on the home page.
        backToHome();
        EXPECT_EQ(topLocation(), QStringLiteral("home"));
    }
}

// Every control Tab reaches on the home page (the daily cards, the categories, the
// banners) shows a ring that stands out from what it covers, in every theme.
TEST_F(HomeScreen, EveryControlShowsTheFocusInEveryTheme)
{
    openHome();
    // Each of the four themes is applied, and the applier is awaited, before the stops are
    // collected. The rings are judged against what the applied theme paints.
    for (AppTheme next : {AppTheme::Dark, AppTheme::Light, AppTheme::HighDark, AppTheme::YellowDark}) {
        SCOPED_TRACE(appThemeName(next).toStdString());
        if (theme->currentTheme() != next) {
            theme->toggleTheme(next);
            ASSERT_TRUE(waitUntil([&] { return !applier->isChanging() && applier->appliedTheme() == themeDataFor(next); }));
        }
        root->setFocus();
        const auto stops = tabStops(root.get());
        EXPECT_GE(stops.size(), 6) << stopNames(stops).toStdString();
        // stopsWithoutAClearRing returns the names of the stops whose ring does not stand out; an
        // empty list passes.
        const QStringList faults = stopsWithoutAClearRing(root.get(), stops);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral(", ")).toStdString();
    }
    // Switches back to Dark and waits for the applier before the test ends.
    theme->toggleTheme(AppTheme::Dark);
    waitUntil([&] { return !applier->isChanging(); });
}

TEST_F(HomeScreen, ThreeCardsInOneRowAndTheRowsUnderThem)
{
    HomePage *home = openHome();
    QCoreApplication::processEvents();
    const QList<home::CategoryEntry *> entries = home->categories();
    const QRect first = entries[0]->geometry(), second = entries[1]->geometry(), third = entries[2]->geometry();
    EXPECT_EQ(first.top(), second.top());
    EXPECT_EQ(second.top(), third.top());
    // The first and third cards' widths may differ by one pixel.
    EXPECT_LE(qAbs(first.width() - third.width()), 1);
    // 12 between the cards' frames (each keeps room for its shadow).
    EXPECT_EQ(second.x() + entries[1]->contentsRect().x() - (first.x() + entries[0]->contentsRect().right() + 1), 12);
    for (int i = 3; i < 6; ++i) {
        // The lower three entries share one width and stand one below another.
        EXPECT_EQ(entries[i]->width(), entries[3]->width());
        EXPECT_GT(entries[i]->y(), entries[i - 1]->y());
    }
    // The gap between the first two rows is measured as between the cards: the lower frame's top
    // minus the upper frame's bottom plus one is 12.
    EXPECT_EQ(entries[4]->y() + entries[4]->contentsRect().y() - (entries[3]->y() + entries[3]->contentsRect().bottom() + 1), 12);
}

TEST_F(HomeScreen, ContentIsCappedAtAThousandAndCentred)
{
    HomePage *home = openHome();
    // At 900 wide the viewport is below the cap of a thousand; at 1600 the content stops at
    // kMaxContentWidth.
    for (const int width : {900, 1600}) {
        SCOPED_TRACE(width);
        root->resize(width, 700);
        QCoreApplication::processEvents();
        const int available = home->scrollArea()->viewport()->width();
        const QRect content = home->content()->geometry();
        // The centring's two side stretches keep a pixel each below the cap.
        EXPECT_NEAR(content.width(), qMin(available, HomePage::kMaxContentWidth), 2);
        // The left margin must equal the right one, available − right − 1, within a pixel.
        EXPECT_LE(qAbs(content.left() - (available - content.right() - 1)), 1) << "centred";
    }
}

// One message sent with the push tool and the location it should open.
struct MessageCase {
    const char *name;
    QStringList words; // what the push tool is given
    QString pushed;    // the location opened; empty for none
};

TEST_F(HomeScreen, OpenedMessagesFromThePushToolBecomeNavigation)
{
    openHome();
    // 128 characters is the longest id that still opens a post; 129 is refused.
    const QString longId(128, QLatin1Char('a'));
    const QString tooLong(129, QLatin1Char('a'));
    // An accepted questionId holds only ASCII letters, digits, '_' and '-', and at most 128 of
    // them. Any other id, a missing type, or a type other than "1", "2" or "3" gives no
    // navigation; "type= 1" shows that the blank is not trimmed.
    const std::vector<MessageCase> cases = {
        {"poems", {"type=1"}, QStringLiteral("/poems")},
        {"forum", {"type=2"}, "/forum"},
        {"one post", {"type=3", "questionId=seedPostMarsha"}, "/forum/seedPostMarsha"},
        {"id with every allowed kind", {"type=3", "questionId=a_Z-09"}, "/forum/a_Z-09"},
        {"id of 128", {"type=3", "questionId=" + longId}, "/forum/" + longId},
        {"post without an id", {"type=3"}, {}},
        {"empty id", {"type=3", "questionId="}, {}},
        {"path in the id", {"type=3", "questionId=../users/x"}, {}},
        {"slash in the id", {"type=3", "questionId=a/b"}, {}},
        {"encoded dots", {"type=3", "questionId=%2e%2e"}, {}},
        {"query in the id", {"type=3", "questionId=a?b=c"}, {}},
        {"blank in the id", {"type=3", "questionId=a b"}, {}},
        {"Cyrillic id", {"type=3", "questionId=вопрос"}, {}},
        {"id of 129", {"type=3", "questionId=" + tooLong}, {}},
        {"type 4", {"type=4"}, {}},
        {"type with a blank", {"type= 1"}, {}},
        {"no data", {"title=Hello"}, {}},
        {"other keys only", {"questionId=seedPostMarsha"}, {}},
    };
    for (const MessageCase &c : cases) {
        SCOPED_TRACE(c.name);
        // An exit code of 0 only says the tool ran; whether a page opened is read from the stack
        // below.
        const PushResult result = pushOpened(c.words);
        ASSERT_EQ(result.exitCode, 0) << result.output.toStdString();
        // A forum message sent after it: when it has opened, the first one had its turn.
        const PushResult marker = pushOpened({QStringLiteral("type=2")});
        ASSERT_EQ(marker.exitCode, 0) << marker.output.toStdString();
        QStringList opened;
        // The stack's route names are collected anew at each poll, bottom to top.
        ASSERT_TRUE(waitUntil([&] {
            opened.clear();
            for (int i = 0; i < navigator->depth(); ++i)
                opened << navigator->routeAt(i)->name();
            return opened.endsWith(QStringLiteral("/forum"));
        })) << opened.join(u' ').toStdString();
        // The expected stack from "home" up: home, then the pushed location if any, then
        // commentsSheet above a post, then the marker's /forum. For "one post" that is home,
        // /forum/seedPostMarsha, commentsSheet, /forum.
        QStringList expected{QStringLiteral("home")};
        if (!c.pushed.isEmpty())
            expected << c.pushed;
        if (c.pushed.startsWith(QStringLiteral("/forum/")))
            expected << QStringLiteral("commentsSheet"); // the post's comments open over the forum
        expected << QStringLiteral("/forum");
        // Whatever lies below "home" is left out of the comparison.
        EXPECT_EQ(opened.mid(opened.indexOf(QStringLiteral("home"))), expected);
        navigator->finishTransition();
        // Clears the case's pages so the next case starts from home.
        backToHome();
    }
}

// Calls _handleMessage directly with values the push tool cannot send. These are a questionId that
// is a number, a list or null, and a type given as the number 1 rather than the text "1". None of
// them pushes a route.
TEST_F(HomeScreen, ADataValueThatIsNotATextLeadsNowhere)
{
    HomePage *home = openHome();
    const int depth = navigator->depth();
    for (const QVariant &id : {QVariant(42), QVariant(QVariantList{QStringLiteral("seedPostMarsha")}), QVariant()}) {
        firebase_messaging::RemoteMessage message;
        message.data = {{QStringLiteral("type"), QStringLiteral("3")}, {QStringLiteral("questionId"), id}};
        home->_handleMessage(message);
    }
    firebase_messaging::RemoteMessage numericType;
    numericType.data = {{QStringLiteral("type"), 1}};
    home->_handleMessage(numericType);
    EXPECT_EQ(navigator->depth(), depth);
}

TEST(PushNavigation, TheQuestionIdIsOneDocumentIdPercentEncoded)
{
    // Letters, digits, '_' and '-' pass unchanged into the path.
    EXPECT_EQ(home::pathForOpenedMessage({{"type", "3"}, {"questionId", "Ab_9-z"}}), QStringLiteral("/forum/Ab_9-z"));
    // A dot, a percent sign or a NUL character makes the id unusable, so no path is returned.
    EXPECT_EQ(home::pathForOpenedMessage({{"type", "3"}, {"questionId", "a.b"}}), std::nullopt);
    EXPECT_EQ(home::pathForOpenedMessage({{"type", "3"}, {"questionId", "a%2Fb"}}), std::nullopt);
    EXPECT_EQ(home::pathForOpenedMessage({{"type", "3"}, {"questionId", QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"))}}), std::nullopt);
    // Types 1 and 2 ignore questionId, even one holding "../x".
    EXPECT_EQ(home::pathForOpenedMessage({{"type", "1"}, {"questionId", "../x"}}), QStringLiteral("/poems"));
    EXPECT_EQ(home::pathForOpenedMessage({{"type", "2"}, {"questionId", "x"}}), QStringLiteral("/forum"));
}

// Writes a message as the push tool leaves it when no program runs.
void leaveLaunchingMessage(const QStringList &words)
{
    // The pending message lies at the path the messaging back end derives from the test data
    // directory. Its folder is created first, in case it does not exist.
    const QString path = backend::messaging::pendingLaunchMessagePath(testing_support::dataDirectory());
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so no
    // half-written message is left behind.
    QSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The words become the same request map the push tool builds, stored as compact JSON.
    file.write(QJsonDocument(QJsonObject::fromVariantMap(backend::messaging::requestFromArguments(words))).toJson(QJsonDocument::Compact));
    ASSERT_TRUE(file.commit());
}

TEST_F(HomeScreen, TheLaunchingMessageIsFollowedOnce)
{
    // The message is left before the home page opens, so it is read as the one the program was
    // launched with.
    leaveLaunchingMessage({QStringLiteral("type=1")});
    openHome();
    ASSERT_TRUE(waitUntil([&] { return topLocation() == QStringLiteral("/poems"); }));
    navigator->finishTransition();
    // The next visit of the home page asks again and gets nothing.
    navigator->pop();
    navigator->finishTransition();
    navigator->pop();
    QCoreApplication::processEvents();
    // depth here is the stack without home. The new page alone may be added, with no second
    // /poems.
    const int depth = navigator->depth();
    openHome();
    QCoreApplication::processEvents();
    EXPECT_EQ(navigator->depth(), depth + 1);
    EXPECT_EQ(topLocation(), QStringLiteral("home"));
}

TEST_F(HomeScreen, MessagesOpenedWhileAnotherTabShowsAreNotHandled)
{
    // The tab shell is pushed as "/tab" and shows a HomePage in its desktop layout. isListening is
    // awaited so the page is ready for opened messages.
    auto *shell = new TabScreen(root->registry().lookup<TabBloc>());
    navigator->pushPage(shell, QStringLiteral("/tab"));
    QCoreApplication::processEvents();
    auto homeShown = [&] { return qobject_cast<HomePage *>(shell->desktop()->currentPage()); };
    ASSERT_TRUE(waitUntil([&] { return homeShown() && homeShown()->isListening(); }));

    // Rail destination 1 leads to the forum; destination 0 leads back home.
    RailDestination *forum = shell->desktop()->rail()->destination(1);
    QTest::mouseClick(forum, Qt::LeftButton, {}, forum->rect().center());
    ASSERT_TRUE(waitUntil([&] { return shell->desktop()->currentPage()->objectName() == QStringLiteral("ForumScreen"); }));
    // Deletes the pages scheduled for deletion by the switch, so the home page that was left no
    // longer exists when the message arrives.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(pushOpened({QStringLiteral("type=1")}).exitCode, 0);
    // The message gets 100 ms to be handled, after which the shell must still be on top.
    QTest::qWait(100);
    EXPECT_EQ(topLocation(), QStringLiteral("/tab"));

    RailDestination *homeTab = shell->desktop()->rail()->destination(0);
    QTest::mouseClick(homeTab, Qt::LeftButton, {}, homeTab->rect().center());
    // A new home page is shown and must be listening before the next message is sent.
    ASSERT_TRUE(waitUntil([&] { return homeShown() && homeShown()->isListening(); }));
    ASSERT_EQ(pushOpened({QStringLiteral("type=1")}).exitCode, 0);
    ASSERT_TRUE(waitUntil([&] { return topLocation() == QStringLiteral("/poems"); }));
    // Going back returns to the tab shell, still on the home page.
    navigator->finishTransition();
    navigator->pop();
    navigator->finishTransition();
    EXPECT_EQ(topLocation(), QStringLiteral("/tab"));
    // The shell's current page is again a HomePage.
    EXPECT_NE(homeShown(), nullptr);
}

// One page a message opens over the tab shell, and how the test leaves it.
struct BackCase {
    const char *name;
    QStringList words;   // what the push tool is given
    QString location;    // the page that opens over the tab shell
    const char *back;    // its back control
    bool commentsSheet;  // the post's comments come over it first
};

// A desktop window has no system back gesture: a page that a message opened over the
// tab shell is left with the mouse, back to the shell as it was.
TEST_F(HomeScreen, APageOpenedByAMessageIsLeftWithTheMouse)
{
    auto *shell = new TabScreen(root->registry().lookup<TabBloc>());
    navigator->pushPage(shell, QStringLiteral("/tab"));
    auto homeShown = [&] { return qobject_cast<HomePage *>(shell->desktop()->currentPage()); };
    ASSERT_TRUE(waitUntil([&] { return homeShown() && homeShown()->isListening(); }));

    // Inside the shell the rail leads elsewhere: the forum shows no back control there.
    RailDestination *forumTab = shell->desktop()->rail()->destination(1);
    QTest::mouseClick(forumTab, Qt::LeftButton, {}, forumTab->rect().center());
    ASSERT_TRUE(waitUntil([&] { return shell->desktop()->currentPage()->objectName() == QStringLiteral("ForumScreen"); }));
    auto *tabForum = qobject_cast<ForumScreen *>(shell->desktop()->currentPage());
    ASSERT_NE(tabForum, nullptr);
    // The forum opened through the rail keeps its back control hidden.
    EXPECT_FALSE(tabForum->backButton()->isVisible());
    RailDestination *homeTab = shell->desktop()->rail()->destination(0);
    QTest::mouseClick(homeTab, Qt::LeftButton, {}, homeTab->rect().center());
    ASSERT_TRUE(waitUntil([&] { return homeShown() && homeShown()->isListening(); }));
    // The pages switched away from are gone (and with them their listening).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The post case first opens the comments sheet over the forum; the test dismisses it before
    // clicking the forum's back control.
    const std::vector<BackCase> cases = {
        {"forum", {"type=2"}, QStringLiteral("/forum"), "forumBack", false},
        {"one post", {"type=3", "questionId=seedPostMarsha"}, QStringLiteral("/forum/seedPostMarsha"), "forumBack", true},
        {"poems", {"type=1"}, QStringLiteral("/poems"), "poemsBack", false},
    };
    for (const BackCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(pushOpened(c.words).exitCode, 0);
        // The route that shows first: the comments sheet for a post, otherwise the page itself.
        const QString first = c.commentsSheet ? QStringLiteral("commentsSheet") : c.location;
        ASSERT_TRUE(waitUntil([&] { return topLocation() == first; })) << topLocation().toStdString();
        navigator->finishTransition();
        if (c.commentsSheet) {
            // The sheet goes with a click beside it, on the dimmed page.
            QWidget *barrier = navigator->findChild<QWidget *>(QStringLiteral("routeBarrier"));
            ASSERT_NE(barrier, nullptr);
            QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(10, 10));
            ASSERT_TRUE(waitUntil([&] { return topLocation() == c.location; })) << topLocation().toStdString();
        }
        QWidget *page = navigator->top()->content();
        // The back control is looked up by object name inside the page on top.
        auto *back = page->findChild<QAbstractButton *>(QLatin1String(c.back));
        ASSERT_NE(back, nullptr);
        ASSERT_TRUE(back->isVisible());
        if (c.location == QLatin1String("/forum"))
            saveScreenshot(root.get(), QStringLiteral("home_pushed_forum_back"));
        QTest::mouseClick(back, Qt::LeftButton, {}, back->rect().center());
        navigator->finishTransition();
        // The route names are gathered only for the failure message.
        QStringList opened;
        for (int i = 0; i < navigator->depth(); ++i)
            opened << navigator->routeAt(i)->name();
        EXPECT_EQ(topLocation(), QStringLiteral("/tab")) << opened.join(u' ').toStdString();
        EXPECT_NE(homeShown(), nullptr);
        // As after the rail switch, the deleted pages are removed. The test then waits until the
        // shell's home page listens again, so the next case's message is handled.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(waitUntil([&] { return homeShown() && homeShown()->isListening(); }));
    }
}

} // namespace

namespace {

using backend::documents::Caller;
using backend::documents::DocumentStore;

// Replaces every document of "dailyNotifications" with these, by id.
void putDailyDocuments(const QList<std::pair<QString, QVariantMap>> &documents)
{
    // Every document of the collection is removed before the new ones are written under
    // "dailyNotifications/" plus their id. run waits for each call, and all of them are made as
    // Caller::server().
    backend::documents::Query all;
    all.collection = QStringLiteral("dailyNotifications");
    for (const auto &doc : run(DocumentStore::shared().query(all, Caller::server())).documents)
        run(DocumentStore::shared().remove(doc.path, Caller::server()));
    for (const auto &[id, data] : documents)
        run(DocumentStore::shared().set(QStringLiteral("dailyNotifications/") + id, data, Caller::server()));
}

// "/n" inside a text is a line-break marker; the text-rules test shows how each field comes out.
const QVariantMap kFullExpression{
    {"id", 7},
    {"word", "Бага дуьзна (й, д, б.)"},
    {"translation", "полон рот/nвторая строка"},
    {"translation_en", "a mouthful"},
    {"translation2", "2.сыт по горло"},
    {"translation3", "3. по уши"},
    {"example", "Бага дуьзна ваьлла.Ӏ"},
    {"example2", "пример два"},
    {"example3", "пример/nтри"},
    {"synonym", "Къа хьаьжна"},
    {"antonym", "Ӏаьржа"},
};

// A proverb document: title holds the proverb, content its base translation, and translation_en
// the English one.
const QVariantMap kProverb{{"id", 3},
                           {"title", "Дашо бохийна хӀума дашо тоайо."},
                           {"content", "Что словом испорчено, словом и исправляется."},
                           {"translation_en", "What a word has spoilt, a word mends."}};

class DailyCards : public HomeScreen {
protected:
    // The base tear-down runs first; the locale is then set back to English, since the language
    // test changes it.
    void TearDown() override
    {
        HomeScreen::TearDown();
        run(localization::Localization::instance()->setLocale(QStringLiteral("en")));
    }
    // Waits until the daily widget has left Loading and no read runs, then lets the layout settle
    // before the cards are measured.
    DailyWidget *openDaily()
    {
        HomePage *home = openHome();
        DailyWidget *daily = home->daily();
        EXPECT_TRUE(waitUntil([&] { return daily->shown() != DailyWidget::Shown::Loading && !daily->isReading(); }));
        QCoreApplication::processEvents();
        return daily;
    }
    // Collects the card of kind Card inside each box, in the boxes' order; boxes holding another
    // kind are skipped.
    template<typename Card>
    QList<Card *> cards(DailyWidget *daily) const
    {
        QList<Card *> out;
        for (QWidget *box : daily->cardBoxes())
            if (Card *card = box->findChild<Card *>())
                out << card;
        return out;
    }
    // A missing text reads "(none)", so a test can tell it apart from an empty text.
    static QString textOf(home::DailyCardContent *card, const char *name)
    {
        home::PaintedText *t = card->text(QLatin1String(name));
        return t ? t->text() : QStringLiteral("(none)");
    }
};

TEST_F(DailyCards, TheKindRuleAndTheLayoutsByCount)
{
    struct Case {
        const char *name;
        QList<std::pair<QString, QVariantMap>> documents;
        QStringList kinds; // the cards, in order
    };
    const QVariantMap nullTranslation{{"word", "Дог доьлла"}, {"translation", QVariant()}};
    // A document with "title" becomes a proverb card (DailyKic) and one with "word" an expression
    // card (DailyAlar), in the order given. A document with neither is left out, and a null
    // translation still leaves a document an expression.
    const Case cases[] = {
        {"none", {}, {}},
        {"one proverb", {{"p", kProverb}}, {"DailyKic"}},
        {"a null translation is an expression", {{"e", nullTranslation}}, {"DailyAlar"}},
        {"one of each", {{"a", kFullExpression}, {"b", kProverb}}, {"DailyAlar", "DailyKic"}},
        {"three", {{"a", kProverb}, {"b", nullTranslation}, {"c", kProverb}}, {"DailyKic", "DailyAlar", "DailyKic"}},
        {"a document without its text is left out",
         {{"a", {{"translation", "без слова"}}}, {"b", {{"content", "без пословицы"}}}, {"c", kProverb}},
         {"DailyKic"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        putDailyDocuments(c.documents);
        DailyWidget *daily = openDaily();
        ASSERT_EQ(daily->shown(), DailyWidget::Shown::Cards);
        QStringList kinds;
        const QList<QWidget *> boxes = daily->cardBoxes();
        for (QWidget *box : boxes)
            for (const char *kind : {"DailyAlar", "DailyKic"})
                if (box->findChild<QWidget *>(QLatin1String(kind)))
                    kinds << QLatin1String(kind);
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(daily->documentCount(), c.kinds.size());
        // Each card is 250 high inside its frame.
        const int inner = 250;
        if (c.kinds.isEmpty()) {
            QWidget *empty = daily->findChild<QWidget *>(QStringLiteral("dailyEmpty"));
            ASSERT_NE(empty, nullptr);
            EXPECT_TRUE(empty->isVisible());
            // With no card, a placeholder takes the same height plus the shadow margin.
            EXPECT_EQ(empty->height(), inner + home::kShadowMargin);
        } else if (c.kinds.size() == 1) {
            // One card across the content, 12 in from each side.
            EXPECT_EQ(boxes[0]->contentsRect().height(), inner);
            const QRect frame = boxes[0]->contentsRect().translated(boxes[0]->mapTo(daily, QPoint()));
            EXPECT_EQ(frame.left(), 12);
            EXPECT_EQ(daily->width() - 1 - frame.right(), 12);
        } else {
            for (QWidget *box : boxes) {
                EXPECT_EQ(box->contentsRect().height(), inner);
                EXPECT_LE(qAbs(box->width() - boxes[0]->width()), 1) << "equal widths";
                EXPECT_EQ(box->y(), boxes[0]->y());
            }
            // Two or more cards sit side by side in one row, 12 apart between their frames.
            EXPECT_EQ(boxes[1]->x() + boxes[1]->contentsRect().x() - (boxes[0]->x() + boxes[0]->contentsRect().right() + 1), 12);
        }
        // Pops down to home and then home itself, so the next case's openDaily builds a page that
        // reads the new documents.
        backToHome();
        navigator->pop();
    }
}

TEST_F(DailyCards, TheExpressionCardsTextRules)
{
    // A document with only a word, a translation and an example is shown compact.
    QVariantMap compact{{"word", "Куьг Ӏуьйре бала"}, {"translation", "дать руку/nпомочь"}, {"example", "Куьг бела цунна.ӏ"}};
    putDailyDocuments({{"compact", compact}, {"full", kFullExpression}});
    DailyWidget *daily = openDaily();
    const QList<DailyAlar *> shown = cards<DailyAlar>(daily);
    ASSERT_EQ(shown.size(), 2);
    DailyAlar *small = shown[0];
    DailyAlar *full = shown[1];

    EXPECT_TRUE(small->isCompact());
    EXPECT_EQ(textOf(small, "dailyHeading"), localization::tr(QStringLiteral("expressionOfDay")));
    // The letter Ӏ in the word is shown as l, as it is in the example.
    EXPECT_EQ(textOf(small, "dailyHeadline"), QStringLiteral("Куьг lуьйре бала"));
    EXPECT_EQ(small->text(QStringLiteral("dailyHeadline"))->look().size, 20);
    // "/n" in a translation becomes a blank line: "дать руку/nпомочь" gives "дать руку\n\nпомочь".
    EXPECT_EQ(textOf(small, "dailyTranslation"), QStringLiteral("дать руку\n\nпомочь"));
    EXPECT_EQ(small->text(QStringLiteral("dailyTranslation"))->look().size, 14);
    EXPECT_EQ(small->text(QStringLiteral("dailyTranslation"))->look().alignment, Qt::AlignHCenter);
    EXPECT_EQ(textOf(small, "dailyExampleLabel"), QStringLiteral("Массалш"));
    EXPECT_EQ(textOf(small, "dailyExample"), QStringLiteral("Куьг бела цунна.l"));
    EXPECT_TRUE(small->text(QStringLiteral("dailyExample"))->look().italic);
    EXPECT_EQ(textOf(small, "dailyTranslation2"), QStringLiteral("(none)"));
    EXPECT_TRUE(small->tags().isEmpty());

    EXPECT_FALSE(full->isCompact());
    // The parenthesised "(й, д, б.)" is dropped from the headline, leaving the trailing blanks the
    // expected text pins.
    EXPECT_EQ(textOf(full, "dailyHeadline"), QStringLiteral("Бага дуьзна  "));
    EXPECT_EQ(full->text(QStringLiteral("dailyHeadline"))->look().size, 18);
    EXPECT_EQ(full->text(QStringLiteral("dailyTranslation"))->look().size, 13);
    EXPECT_EQ(full->text(QStringLiteral("dailyTranslation"))->look().alignment, Qt::AlignLeft);
    EXPECT_EQ(textOf(full, "dailyExampleLabel"), QStringLiteral("(none)")) << "no label with a second translation";
    EXPECT_EQ(textOf(full, "dailyExample"), QStringLiteral("Бага дуьзна ваьлла.l"));
    // A numbered translation gets a blank after its number and dot. "2.сыт по горло" gives "2. сыт
    // по горло", and "3. по уши" gives "3.  по уши": the blank is added even when one is already
    // there.
    EXPECT_EQ(textOf(full, "dailyTranslation2"), QStringLiteral("2. сыт по горло"));
    EXPECT_EQ(textOf(full, "dailyExample2"), QStringLiteral("пример два"));
    EXPECT_EQ(textOf(full, "dailyTranslation3"), QStringLiteral("3.  по уши"));
    EXPECT_EQ(textOf(full, "dailyExample3"), QStringLiteral("пример/nтри")) << "its markers stay";
    QStringList tags;
    for (_MiniTag *tag : full->tags())
        tags << tag->shownText();
    // Synonym and antonym become tags prefixed "syn" and "ant".
    EXPECT_EQ(tags, (QStringList{QStringLiteral("syn Къа хьаьжна"), QStringLiteral("ant lаьржа")}));
    // The order of the texts from top to bottom.
    QStringList order;
    int lastY = -1;
    // Each text must stand lower than the one before it.
    for (home::PaintedText *t : full->texts()) {
        EXPECT_GT(t->y(), lastY) << t->objectName().toStdString();
        lastY = t->y();
        order << t->objectName();
    }
    EXPECT_EQ(order, (QStringList{"dailyHeading", "dailyHeadline", "dailyTranslation", "dailyExample", "dailyTranslation2",
                                  "dailyExample2", "dailyTranslation3", "dailyExample3"}));
}

TEST_F(DailyCards, TheInterfaceLanguageChoosesTheTranslations)
{
    // The expression has a French translation but no English one; the proverb has an English one
    // but no French one.
    QVariantMap expression{{"word", "Дог доьлла"}, {"translation", "огорчённый"}, {"translation_fr", "attristé"}};
    QVariantMap proverb{{"title", "Дош дашо ду"}, {"content", "Слово — золото"}, {"translation_en", "A word is gold"}};
    putDailyDocuments({{"a", expression}, {"b", proverb}});
    DailyWidget *daily = openDaily();
    const struct {
        const char *locale;
        const char *expression;
        const char *proverb;
    } cases[] = {
        {"fr", "attristé", ""}, // a proverb without a French translation has none
        {"ru", "огорчённый", "Слово — золото"},
        {"no", "огорчённый", "Слово — золото"},
        {"en", "огорчённый", "A word is gold"}, // English falls back to the base translation
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale);
        // A locale change makes the widget read again. readCount rising past its earlier value
        // shows that this read happened.
        const int reads = daily->readCount();
        run(localization::Localization::instance()->setLocale(QLatin1String(c.locale)));
        ASSERT_TRUE(waitUntil([&] { return daily->readCount() > reads && !daily->isReading(); }));
        QCoreApplication::processEvents();
        ASSERT_EQ(cards<DailyAlar>(daily).size(), 1);
        ASSERT_EQ(cards<DailyKic>(daily).size(), 1);
        EXPECT_EQ(textOf(cards<DailyAlar>(daily)[0], "dailyTranslation"), QString::fromUtf8(c.expression));
        EXPECT_EQ(textOf(cards<DailyKic>(daily)[0], "dailyTranslation"), QString::fromUtf8(c.proverb));
        EXPECT_EQ(textOf(cards<DailyKic>(daily)[0], "dailyHeading"), localization::tr(QStringLiteral("proverbOfDay")));
    }
}

TEST_F(DailyCards, RequestsWhileAReadRunsMergeIntoOneAndTheCardsStay)
{
    putDailyDocuments({{"a", kFullExpression}, {"b", kProverb}});
    DailyWidget *daily = openDaily();
    ASSERT_EQ(daily->cardBoxes().size(), 2);
    // One document is removed before the refreshes, so the last read finds only the proverb.
    putDailyDocuments({{"b", kProverb}});
    const int reads = daily->readCount();
    QSignalSpy shown(daily, &DailyWidget::shownChanged);
    // Three refreshes in a row: the first starts a read, and the other two arrive while it runs.
    daily->refresh();
    daily->refresh();
    daily->refresh();
    EXPECT_TRUE(daily->isReading());
    EXPECT_EQ(daily->cardBoxes().size(), 2) << "the previous cards stay during the read";
    ASSERT_TRUE(waitUntil([&] { return !daily->isReading(); }));
    QCoreApplication::processEvents();
    // The first read, then one for the two requests made while it ran; only the last
    // one's result was shown.
    EXPECT_EQ(daily->readCount(), reads + 2);
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(daily->documentCount(), 1);

    // A theme change reads again; the cards stay visible meanwhile.
    const int before = daily->readCount();
    // The theme change must start another read without hiding the cards.
    theme->toggleTheme(AppTheme::Light);
    ASSERT_TRUE(waitUntil([&] { return daily->readCount() > before; }));
    EXPECT_EQ(daily->shown(), DailyWidget::Shown::Cards);
    EXPECT_FALSE(daily->cardBoxes().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !applier->isChanging() && !daily->isReading(); }));
    theme->toggleTheme(AppTheme::Dark);
    // Dark is put back, and the test waits for both the applier and the read to finish.
    ASSERT_TRUE(waitUntil([&] { return !applier->isChanging() && !daily->isReading(); }));
}

TEST_F(DailyCards, AFailedReadSaysSoAndTheNextBuildReadsAgain)
{
    putDailyDocuments({{"b", kProverb}});
    // Replaces the document store's channel handler with one whose every call throws
    // PlatformException.
    engine::MethodChannel(QString(channels::kFirestore)).setMethodCallHandler([](engine::MethodCall) -> QCoro::Task<QVariant> {
        throw engine::PlatformException(QStringLiteral("unavailable"), QStringLiteral("the store is out of reach"));
        // The co_return is never reached, but it makes the lambda a coroutine. The thrown
        // exception is therefore held by the returned task for its awaiter, rather than escaping
        // the call itself.
        co_return QVariant();
    });
    DailyWidget *daily = openDaily();
    EXPECT_EQ(daily->shown(), DailyWidget::Shown::Failed);
    auto *text = daily->findChild<home::PaintedText *>(QStringLiteral("dailyFailedText"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isVisible());
    EXPECT_EQ(text->text(), localization::tr(QStringLiteral("failedToLoad")));
    saveScreenshot(root.get(), QStringLiteral("home_daily_failed"));

    // Registering the Firestore plugin again on a temporary registry puts its handler back on the
    // channel; the refresh must then show the cards.
    engine::BasicPluginRegistry registry(engine::Engine::instance()->messenger(), nullptr);
    plugins::FirestorePlugin::registerWithRegistrar(registry.registrarForPlugin(QStringLiteral("FirestorePlugin")));
    daily->refresh();
    ASSERT_TRUE(waitUntil([&] { return daily->shown() == DailyWidget::Shown::Cards; }));
    EXPECT_EQ(cards<DailyKic>(daily).size(), 1);
}

// Not only the back end's own refusals: with no store to ask at all the read fails as
// well, says so, and a later build reads again.
TEST_F(DailyCards, AFailureOfAnotherKindSaysSoAndTheNextBuildReadsAgain)
{
    putDailyDocuments({{"b", kProverb}});
    // A null handler leaves nothing on the channel to answer the read.
    engine::MethodChannel(QString(channels::kFirestore)).setMethodCallHandler(nullptr);
    DailyWidget *daily = openDaily();
    EXPECT_EQ(daily->shown(), DailyWidget::Shown::Failed);
    EXPECT_FALSE(daily->isReading());

    engine::BasicPluginRegistry registry(engine::Engine::instance()->messenger(), nullptr);
    plugins::FirestorePlugin::registerWithRegistrar(registry.registrarForPlugin(QStringLiteral("FirestorePlugin")));
    daily->refresh();
    ASSERT_TRUE(waitUntil([&] { return daily->shown() == DailyWidget::Shown::Cards; }));
    EXPECT_EQ(cards<DailyKic>(daily).size(), 1);
}

// From the keyboard: Tab reaches the expression's card (not the proverb's, which takes no
// tap), which shows its ring; Enter opens the details sheet.
TEST_F(DailyCards, TabReachesTheExpressionAndEnterOpensItsDetails)
{
    putDailyDocuments({{"a", kFullExpression}, {"b", kProverb}});
    DailyWidget *daily = openDaily();
    DailyAlar *card = cards<DailyAlar>(daily).value(0);
    ASSERT_NE(card, nullptr);
    root->setFocus();
    const auto stops = tabStops(root.get());
    // The stops must include the expression card. No other stop may lie inside the daily widget,
    // as the proverb card takes no tap.
    EXPECT_TRUE(stops.contains(card)) << stopNames(stops).toStdString();
    for (const QPointer<QWidget> &stop : stops)
        EXPECT_FALSE(daily->isAncestorOf(stop) && stop != card) << stopName(stop).toStdString() << " is a stop without a tap of its own";
    const QStringList faults = stopsWithoutAClearRing(root.get(), {card});
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral(", ")).toStdString();
    const int depth = navigator->depth();
    // Focus is given with the Tab reason, as a Tab press would give it.
    card->setFocus(Qt::TabFocusReason);
    QTest::keyClick(card, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == depth + 1; }));
    EXPECT_NE(navigator->top()->content()->findChild<ExpressionDetails *>(), nullptr);
}

TEST_F(DailyCards, ATapOnTheExpressionOpensItsDetailsSheet)
{
    putDailyDocuments({{"a", kFullExpression}, {"b", kProverb}});
    DailyWidget *daily = openDaily();
    DailyAlar *card = cards<DailyAlar>(daily).value(0);
    ASSERT_NE(card, nullptr);
    const int depth = navigator->depth();
    // The proverb card is clicked first, and the stack's depth must stay the same.
    QTest::mouseClick(cards<DailyKic>(daily).value(0), Qt::LeftButton);
    EXPECT_EQ(navigator->depth(), depth) << "the proverb card reacts to no tap";
    // The expression card is clicked 30 pixels below its top, at its middle.
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 30));
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == depth + 1; }));
    // The details open as a bottom-sheet route.
    EXPECT_EQ(navigator->top()->kind(), router::RouteKind::BottomSheet);
    auto *details = navigator->top()->content()->findChild<ExpressionDetails *>();
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->saveChip()->text(), localization::tr(QStringLiteral("save")));
    saveScreenshot(root.get(), QStringLiteral("home_daily_details_sheet"));
}

} // namespace

namespace {

// Records the addresses the platform is asked to open.
class LinkCatcher : public QObject {
    Q_OBJECT
public:
    LinkCatcher()
    {
        // QDesktopServices hands each https address given to openUrl to this object's open slot.
        // The destructor removes that handler again.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
    }
    ~LinkCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

class Banners : public HomeScreen {
protected:
    // The preference and link plug-ins are registered once per program. The preferences instance
    // is then rebuilt and kShowBanner removed, so each test starts with nothing stored, and the
    // instance is put in locator before the window is built.
    void SetUp() override
    {
        static bool once = [] {
            auto *plugins = testing_support::programRegistry();
            plugins::SharedPreferencesPlugin::registerWithRegistrar(plugins->registrarForPlugin(QStringLiteral("SharedPreferencesPlugin")));
            plugins::UrlLauncherPlugin::registerWithRegistrar(plugins->registrarForPlugin(QStringLiteral("UrlLauncherPlugin")));
            return true;
        }();
        Q_UNUSED(once);
        preferences::SharedPreferences::resetInstance();
        auto *prefs = run(preferences::SharedPreferences::getInstance());
        run(prefs->remove(prefkeys::kShowBanner));
        locator.registerSingleton<preferences::SharedPreferences>(prefs);
        HomeScreen::SetUp();
    }
    void TearDown() override
    {
        HomeScreen::TearDown();
        // locator is emptied only after the window is gone.
        locator.reset();
    }
    // Null when the banner slot holds no carousel, as after the toy banner is hidden.
    BannerCarousel *carousel(HomePage *home) const { return home->bannerSlot()->findChild<BannerCarousel *>(); }
    QList<home::BannerFrame *> banners(HomePage *home) const { return home->bannerSlot()->findChildren<home::BannerFrame *>(); }
    void longPress(QWidget *w)
    {
        QTest::mousePress(w, Qt::LeftButton, {}, w->rect().center());
        // The hold lasts 150 ms past kLongPressMs, so it is past the long-press time when
        // released.
        QTest::qWait(home::BannerFrame::kLongPressMs + 150);
        QTest::mouseRelease(w, Qt::LeftButton, {}, w->rect().center());
    }
    QAbstractButton *dialogButton(const QString &name) const
    {
        // Returns the named button only while a dialog route is on top.
        router::Route *top = navigator->top();
        return top && top->kind() == router::RouteKind::Dialog && top->content() ? top->content()->findChild<QAbstractButton *>(name) : nullptr;
    }
    // What the user sees of the open dialog: its title whole and each button drawn whole
    // inside it (a dialog measured before its buttons were added cuts them off).
    void expectDialogDrawnWhole(const QStringList &buttonNames) const
    {
        QWidget *dialog = navigator->top()->content();
        ASSERT_NE(dialog, nullptr);
        auto *title = dialog->findChild<QLabel *>(QStringLiteral("dialogTitle"));
        ASSERT_NE(title, nullptr);
        // The title's height must fit its text at its width, and the title must lie inside the
        // dialog.
        EXPECT_GE(title->height(), title->heightForWidth(title->width())) << "the title is cut";
        EXPECT_TRUE(dialog->rect().contains(QRect(title->mapTo(dialog, QPoint()), title->size())));
        for (const QString &name : buttonNames) {
            SCOPED_TRACE(name.toStdString());
            QAbstractButton *button = dialogButton(name);
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->isVisible());
            EXPECT_GE(button->height(), button->sizeHint().height());
            EXPECT_TRUE(dialog->rect().contains(QRect(button->mapTo(dialog, QPoint()), button->size())))
                << "the button lies outside its dialog";
            // A visible region equal to the whole rect shows that nothing covers the button.
            EXPECT_EQ(button->visibleRegion().boundingRect(), button->rect()) << "the button is partly hidden";
        }
    }
    void showBannerSlot(HomePage *home)
    {
        // Scrolls the banner slot into view, so clicks and drags reach it.
        home->scrollArea()->ensureWidgetVisible(home->bannerSlot());
        QCoreApplication::processEvents();
    }
};

TEST_F(Banners, WithNothingStoredTheCarouselHasTwoPagesAndTheFirstDotIsWide)
{
    HomePage *home = openHome();
    BannerCarousel *c = carousel(home);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->banners().size(), 2);
    EXPECT_NE(qobject_cast<TvBanner *>(c->banners()[0]), nullptr);
    EXPECT_NE(qobject_cast<ToyBanner *>(c->banners()[1]), nullptr);
    // Two dots: the current page's is 20 wide and the other 6.
    ASSERT_EQ(c->dots().size(), 2);
    EXPECT_EQ(c->dots()[0]->dotWidth(), 20);
    EXPECT_EQ(c->dots()[1]->dotWidth(), 6);
    EXPECT_EQ(c->banners()[0]->height(), 170 + home::kShadowMargin);
    // Left alone, it stays on its page.
    QTest::qWait(700);
    EXPECT_EQ(c->currentIndex(), 0);
    EXPECT_EQ(c->position(), 0.0);
    const auto toy = qobject_cast<ToyBanner *>(c->banners()[1]);
    // The toy banner's three images and the TV banner's logo must all load from the assets.
    EXPECT_EQ(toy->images(), (QStringList{"images/toy_banner/device.png", "images/toy_banner/title.png", "images/toy_banner/box.png"}));
    for (const QString &image : toy->images() + QStringList{TvBanner::kLogo})
        EXPECT_FALSE(home::assetPixmap(image).isNull()) << image.toStdString();
}

TEST_F(Banners, ASwipeTurnsThePageAndTheDotsFollow)
{
    HomePage *home = openHome();
    showBannerSlot(home);
    BannerCarousel *c = carousel(home);
    QWidget *page = c->banners()[0];
    // The press starts at three quarters of the width; the moves go left in steps of 20 up to half
    // the width, and the release comes half a width to the left.
    const QPoint start(page->width() * 3 / 4, page->height() / 2);
    QTest::mousePress(page, Qt::LeftButton, {}, start);
    for (int dx = 20; dx <= page->width() / 2; dx += 20) {
        // Each move reports the left button as held, as during a real drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(start - QPoint(dx, 0)), page->mapToGlobal(QPointF(start - QPoint(dx, 0))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(page, &move);
    }
    QTest::mouseRelease(page, Qt::LeftButton, {}, start - QPoint(page->width() / 2, 0));
    EXPECT_EQ(c->currentIndex(), 1);
    EXPECT_TRUE(c->dots()[1]->isActive());
    EXPECT_TRUE(c->dots()[1]->isChanging()) << "the dots change over 300 ms";
    // Waits until the dots have finished changing and the carousel has settled, before widths and
    // positions are read.
    ASSERT_TRUE(waitUntil([&] { return !c->dots()[1]->isChanging() && !c->isSettling(); }));
    EXPECT_EQ(c->dots()[1]->dotWidth(), 20);
    EXPECT_EQ(c->dots()[0]->dotWidth(), 6);
    EXPECT_EQ(c->banners()[1]->x(), 0) << "the toy banner is in view";
    EXPECT_EQ(navigator->top()->name(), QStringLiteral("home")) << "a drag is no tap";
}

TEST_F(Banners, HidingTheToyBannerAfterYesLastsAcrossARestart)
{
    HomePage *home = openHome();
    showBannerSlot(home);
    auto *toy = qobject_cast<ToyBanner *>(carousel(home)->banners()[1]);
    carousel(home)->findChild<QWidget *>(QStringLiteral("bannerPager"));
    // "no" changes nothing.
    longPress(toy);
    // The long press opens the hide dialog, whose "No" button is awaited before it is measured.
    ASSERT_TRUE(waitUntil([&] { return dialogButton(QStringLiteral("toyHideDialogNo")) != nullptr; }));
    expectDialogDrawnWhole({QStringLiteral("toyHideDialogYes"), QStringLiteral("toyHideDialogNo")});
    saveScreenshot(root.get(), QStringLiteral("home_banner_hide_dialog"));
    QTest::mouseClick(dialogButton(QStringLiteral("toyHideDialogNo")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return navigator->top()->name() == QStringLiteral("home"); }));
    EXPECT_NE(carousel(home), nullptr);

    longPress(toy);
    ASSERT_TRUE(waitUntil([&] { return dialogButton(QStringLiteral("toyHideDialogYes")) != nullptr; }));
    QTest::mouseClick(dialogButton(QStringLiteral("toyHideDialogYes")), Qt::LeftButton);
    // "Yes" removes the carousel while the home page stays.
    ASSERT_TRUE(waitUntil([&] { return carousel(home) == nullptr; }));
    // Deletes the widgets scheduled for deletion, so findChildren no longer finds the removed
    // banners.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(banners(home).size(), 1);
    EXPECT_NE(qobject_cast<TvBanner *>(banners(home)[0]), nullptr);
    EXPECT_TRUE(home->bannerSlot()->findChildren<_DotIndicator *>().isEmpty());
    EXPECT_EQ(navigator->top()->name(), QStringLiteral("home")) << "without leaving the page";

    // A restart reads the store again.
    ASSERT_TRUE(waitUntil([] { return !run(preferences::SharedPreferences::getInstance())->getBool(prefkeys::kShowBanner).value_or(true); }));
    // A new preferences instance in locator reads the store as a restarted program would, and the
    // new home page must show the TV banner alone.
    preferences::SharedPreferences::resetInstance();
    locator.registerSingleton<preferences::SharedPreferences>(run(preferences::SharedPreferences::getInstance()));
    HomePage *again = openHome();
    EXPECT_EQ(carousel(again), nullptr);
    ASSERT_EQ(banners(again).size(), 1);
    EXPECT_NE(qobject_cast<TvBanner *>(banners(again)[0]), nullptr);
}

TEST_F(Banners, TheRegionDialogAndTheVideoBannerOpenTheirLinks)
{
    LinkCatcher links;
    HomePage *home = openHome();
    showBannerSlot(home);
    BannerCarousel *c = carousel(home);
    // A click on the TV banner must open tvBannerUrl.
    QTest::mouseClick(c->banners()[0], Qt::LeftButton, {}, c->banners()[0]->rect().center());
    ASSERT_TRUE(waitUntil([&] { return links.opened.size() == 1; }));
    EXPECT_EQ(links.opened.last(), QUrl(AppSettings::get().tvBannerUrl));

    auto *toy = qobject_cast<ToyBanner *>(c->banners()[1]);
    // The toy banner's entrance is finished and it is repainted, so pillRect has its final place.
    toy->finishEntrance();
    toy->repaint();
    const struct {
        QPoint at;
        const char *button;
        // The AppSettings member whose address the case's button must open.
        QString AppSettings::*link;
    } cases[] = {
        {toy->pillRect().center(), "regionEurope", &AppSettings::toyWebsiteUrl},
        {QPoint(30, toy->height() / 2), "regionCis", &AppSettings::toyMarketplaceUrl},
    };
    // Both clicks, on the pill and 30 pixels in from the left edge, open the region dialog. The
    // case's button is then clicked, its link must be opened, and the dialog must close.
    for (const auto &k : cases) {
        SCOPED_TRACE(k.button);
        ASSERT_FALSE(toy->pillRect().isEmpty());
        QTest::mouseClick(toy, Qt::LeftButton, {}, k.at);
        ASSERT_TRUE(waitUntil([&] { return dialogButton(QLatin1String(k.button)) != nullptr; }));
        EXPECT_EQ(navigator->top()->name(), QLatin1String(ToyBanner::kRegionDialogName));
        expectDialogDrawnWhole({QStringLiteral("regionEurope"), QStringLiteral("regionCis")});
        saveScreenshot(root.get(), QStringLiteral("home_banner_region_dialog"));
        const int before = int(links.opened.size());
        QTest::mouseClick(dialogButton(QLatin1String(k.button)), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return links.opened.size() == before + 1; }));
        EXPECT_EQ(links.opened.last(), QUrl(AppSettings::get().*k.link));
        EXPECT_EQ(navigator->top()->name(), QStringLiteral("home")) << "the dialog closed";
    }
    // A click beside the dialog closes it without a link.
    QTest::mouseClick(toy, Qt::LeftButton, {}, QPoint(30, toy->height() / 2));
    ASSERT_TRUE(waitUntil([&] { return dialogButton(QStringLiteral("regionCis")) != nullptr; }));
    const int before = int(links.opened.size());
    // The dialog is closed by popping it; 50 ms later the number of opened links must be
    // unchanged.
    navigator->pop();
    QTest::qWait(50);
    EXPECT_EQ(links.opened.size(), before);
}

TEST_F(Banners, ALinkThatCannotOpenShowsAnError)
{
    struct Case {
        const char *name;
        bool canLaunch; // what the platform answers when asked
        bool launched;  // what opening answers
    };
    const Case cases[] = {
        {"an address the platform refuses", false, false},
        {"no program to open it with", true, false},
    };
    HomePage *home = openHome();
    showBannerSlot(home);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int launches = 0;
        // The link channel's handler answers canLaunch with the case's canLaunch and launch with
        // its launched, counting the launch calls.
        engine::MethodChannel(QString(channels::kUrlLauncher)).setMethodCallHandler([c, &launches](engine::MethodCall call) -> QCoro::Task<QVariant> {
            if (call.method == QLatin1String("launch"))
                ++launches;
            co_return call.method == QLatin1String("canLaunch") ? c.canLaunch : c.launched;
        });
        // The previous case's snack bar is hidden first, so the wait below sees the one this click
        // shows.
        messenger->hideCurrentSnackBar();
        QCoreApplication::processEvents();
        QWidget *tv = carousel(home)->banners()[0];
        QTest::mouseClick(tv, Qt::LeftButton, {}, tv->rect().center());
        ASSERT_TRUE(waitUntil([&] { return messenger->currentSnackBar() && messenger->currentSnackBar()->isVisible(); }));
        auto *label = messenger->currentSnackBar()->findChild<QLabel *>(QStringLiteral("snackBarText"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QStringLiteral("cannot launch url"));
        // When canLaunch answers false, launch is not called at all.
        EXPECT_EQ(launches, c.canLaunch ? 1 : 0);
        saveScreenshot(root.get(), QStringLiteral("home_banner_link_failed"));
    }
    // The link plug-in is registered again, replacing the test's handler.
    engine::BasicPluginRegistry registry(engine::Engine::instance()->messenger(), nullptr);
    plugins::UrlLauncherPlugin::registerWithRegistrar(registry.registrarForPlugin(QStringLiteral("UrlLauncherPlugin")));
}

// The home page as the user sees it, in every theme and interface language, small and
// large, with two, one and no daily documents.
TEST_F(Banners, Screenshots)
{
    putDailyDocuments({{"a", kFullExpression}, {"b", kProverb}});
    // Pushes a new home page, resizes the window, and waits for the cards with no read running. It
    // finishes the banners' entrances, saves the screenshot and pops the page.
    auto shoot = [&](const QString &name, QSize size) {
        HomePage *home = openHome();
        root->resize(size);
        ASSERT_TRUE(waitUntil([&] { return home->daily()->shown() == DailyWidget::Shown::Cards && !home->daily()->isReading(); }));
        for (home::BannerFrame *banner : banners(home))
            banner->finishEntrance();
        QTest::qWait(30);
        saveScreenshot(root.get(), name);
        navigator->pop();
    };
    // Each theme is applied and awaited, then shot at 900 by 600 and at 1600 by 1000.
    for (AppTheme t : kAllAppThemes) {
        theme->toggleTheme(t);
        ASSERT_TRUE(waitUntil([&] { return !applier->isChanging() && applier->appliedTheme() == themeDataFor(t); }));
        for (const QSize size : {QSize(900, 600), QSize(1600, 1000)})
            shoot(QStringLiteral("home_%1_en_%2x%3").arg(appThemeName(t)).arg(size.width()).arg(size.height()), size);
    }
    theme->toggleTheme(AppTheme::Dark);
    ASSERT_TRUE(waitUntil([&] { return !applier->isChanging(); }));
    // Dark at 900 by 600 in Russian, French, Norwegian and English.
    for (const char *locale : {"ru", "fr", "no", "en"}) {
        run(localization::Localization::instance()->setLocale(QLatin1String(locale)));
        shoot(QStringLiteral("home_Dark_%1_900x600").arg(QLatin1String(locale)), QSize(900, 600));
    }
    run(localization::Localization::instance()->setLocale(QStringLiteral("ru")));
    theme->toggleTheme(AppTheme::Light);
    ASSERT_TRUE(waitUntil([&] { return !applier->isChanging(); }));
    // Then one daily document, and then none, in Light with the Russian interface.
    putDailyDocuments({{"b", kProverb}});
    shoot(QStringLiteral("home_Light_ru_one_daily_1600x1000"), QSize(1600, 1000));
    putDailyDocuments({});
    shoot(QStringLiteral("home_Light_ru_no_daily_900x600"), QSize(900, 600));
    // English and Dark are put back, and the applier is awaited, before the test ends.
    run(localization::Localization::instance()->setLocale(QStringLiteral("en")));
    theme->toggleTheme(AppTheme::Dark);
    ASSERT_TRUE(waitUntil([&] { return !applier->isChanging(); }));
}

TEST(BannerCarouselAlone, OneBannerIsShownWithoutDots)
{
    // A carousel of a single banner builds no dots and no pager.
    BannerCarousel c({new TvBanner});
    EXPECT_EQ(c.banners().size(), 1);
    EXPECT_TRUE(c.dots().isEmpty());
    EXPECT_TRUE(c.findChildren<_DotIndicator *>().isEmpty());
    EXPECT_EQ(c.findChild<QWidget *>(QStringLiteral("bannerPager")), nullptr);
}

} // namespace

#include "home_page_test.moc"
