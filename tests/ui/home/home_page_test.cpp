// The home page offscreen over the real route table, the embedded back end and the
// messaging plug-in: each category entry opens its screen, opened push messages sent
// with the push tool become navigation (or none), the launching message is followed
// once, and messages opened while another tab shows are not handled.
#include "backend/messaging/push_channel.h"
#include "engine/engine.h"
#include "engine/plugin_registry.h"
#include "lib/bottom_navigation/navigation_rail.h"
#include "lib/bottom_navigation/tab_screen.h"
#include "lib/core/theme/theme_cubit.h"
#include "lib/core/theme/theme_style.h"
#include "lib/core/utils/globals.h"
#include "lib/home/push_navigation.h"
#include "lib/home/screens/homepage.h"
#include "lib/home/widgets/category_widget.h"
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

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorosignal.h>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

using testing_support::PushResult;
using testing_support::run;
using testing_support::waitingRootPage;
using testing_support::saveScreenshot;
using testing_support::waitUntil;

namespace {

// Opens the message at once, as a click on its notification would.
PushResult pushOpened(const QStringList &words)
{
    return testing_support::push(QStringList{QStringLiteral("--open")} + words);
}

class HomeScreen : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static bool once = [] {
            run(localization::Localization::instance()->setLocale(QStringLiteral("en")));
            useEmbeddedDictionary(QStringLiteral("home.sqlite"),
                                  {{"orlevant_alarsh", {{"id", 1}, {"word", "Бага дуьзна"}, {"translation", "полон рот"}}},
                                   {"kicanash", {{"id", 1}, {"kic", "Дош дашо ду"}, {"translation_ru", "Слово — золото"}}}});
            auto *plugins = new engine::BasicPluginRegistry(engine::Engine::instance()->messenger(), nullptr);
            plugins::FirebaseMessagingPlugin::registerWithRegistrar(plugins->registrarForPlugin(QStringLiteral("FirebaseMessagingPlugin")));
            plugins::FirestorePlugin::registerWithRegistrar(plugins->registrarForPlugin(QStringLiteral("FirestorePlugin")));
            plugins::CloudFunctionsPlugin::registerWithRegistrar(plugins->registrarForPlugin(QStringLiteral("CloudFunctionsPlugin")));
            return true;
        }();
        Q_UNUSED(once);
    }

    void SetUp() override
    {
        bloc::ProviderRegistry registry;
        provideRootHolders(registry);
        root = std::make_unique<bloc::BlocProvider>(std::move(registry));
        theme = root->registry().lookup<ThemeCubit>();
        applier = applyAppTheme(theme, root.get());
        navigator = new router::RootNavigator;
        navigator->setRouteTable(buildRouteTable(waitingRootPage(&gate)));
        Globals::navKey().attach(navigator);
        root->setChild(navigator);
        root->resize(900, 600);
        root->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    }
    void TearDown() override
    {
        root.reset();
        gate.open();
    }

    // The home page as the first page, set up to follow opened messages.
    HomePage *openHome()
    {
        auto *page = new HomePage;
        QSignalSpy ready(page, &HomePage::messageSetupFinished);
        navigator->pushPage(page, QStringLiteral("home"));
        EXPECT_TRUE(waitUntil([&] { return ready.count() > 0; }));
        return page;
    }
    void backToHome()
    {
        while (navigator->canPop() && navigator->top()->name() != QLatin1String("home")) {
            navigator->pop();
            navigator->finishTransition();
        }
        QCoreApplication::processEvents();
    }
    QString topLocation() const { return navigator->top() ? navigator->top()->name() : QString(); }

    TestGate gate;
    std::unique_ptr<bloc::BlocProvider> root;
    ThemeCubit *theme = nullptr;
    ThemeApplier *applier = nullptr;
    router::RootNavigator *navigator = nullptr;
};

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
        EXPECT_EQ(topLocation(), QStringLiteral("home"));
        ASSERT_TRUE(waitUntil([&] { return activated.count() == 1; }));
        EXPECT_FALSE(entry->isPressed());
        EXPECT_EQ(topLocation(), QLatin1String(c.location));
        navigator->finishTransition();
        ASSERT_NE(navigator->top()->content(), nullptr);
        EXPECT_EQ(navigator->top()->content()->objectName(), QLatin1String(c.page));
        backToHome();
        EXPECT_EQ(topLocation(), QStringLiteral("home"));
    }
}

TEST_F(HomeScreen, ThreeCardsInOneRowAndTheRowsUnderThem)
{
    HomePage *home = openHome();
    QCoreApplication::processEvents();
    const QList<home::CategoryEntry *> entries = home->categories();
    const QRect first = entries[0]->geometry(), second = entries[1]->geometry(), third = entries[2]->geometry();
    EXPECT_EQ(first.top(), second.top());
    EXPECT_EQ(second.top(), third.top());
    EXPECT_LE(qAbs(first.width() - third.width()), 1);
    // 12 between the cards' frames (each keeps room for its shadow).
    EXPECT_EQ(second.x() + entries[1]->contentsRect().x() - (first.x() + entries[0]->contentsRect().right() + 1), 12);
    for (int i = 3; i < 6; ++i) {
        EXPECT_EQ(entries[i]->width(), entries[3]->width());
        EXPECT_GT(entries[i]->y(), entries[i - 1]->y());
    }
    EXPECT_EQ(entries[4]->y() + entries[4]->contentsRect().y() - (entries[3]->y() + entries[3]->contentsRect().bottom() + 1), 12);
}

TEST_F(HomeScreen, ContentIsCappedAtAThousandAndCentred)
{
    HomePage *home = openHome();
    for (const int width : {900, 1600}) {
        SCOPED_TRACE(width);
        root->resize(width, 700);
        QCoreApplication::processEvents();
        const int available = home->scrollArea()->viewport()->width();
        const QRect content = home->content()->geometry();
        // The centring's two side stretches keep a pixel each below the cap.
        EXPECT_NEAR(content.width(), qMin(available, HomePage::kMaxContentWidth), 2);
        EXPECT_LE(qAbs(content.left() - (available - content.right() - 1)), 1) << "centred";
    }
}

struct MessageCase {
    const char *name;
    QStringList words; // what the push tool is given
    QString pushed;    // the location opened; empty for none
};

TEST_F(HomeScreen, OpenedMessagesFromThePushToolBecomeNavigation)
{
    openHome();
    const QString longId(128, QLatin1Char('a'));
    const QString tooLong(129, QLatin1Char('a'));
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
        const PushResult result = pushOpened(c.words);
        ASSERT_EQ(result.exitCode, 0) << result.output.toStdString();
        // A forum message sent after it: when it has opened, the first one had its turn.
        const PushResult marker = pushOpened({QStringLiteral("type=2")});
        ASSERT_EQ(marker.exitCode, 0) << marker.output.toStdString();
        QStringList opened;
        ASSERT_TRUE(waitUntil([&] {
            opened.clear();
            for (int i = 0; i < navigator->depth(); ++i)
                opened << navigator->routeAt(i)->name();
            return opened.endsWith(QStringLiteral("/forum"));
        })) << opened.join(u' ').toStdString();
        QStringList expected{QStringLiteral("home")};
        if (!c.pushed.isEmpty())
            expected << c.pushed;
        expected << QStringLiteral("/forum");
        EXPECT_EQ(opened.mid(opened.indexOf(QStringLiteral("home"))), expected);
        navigator->finishTransition();
        backToHome();
    }
}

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
    EXPECT_EQ(home::pathForOpenedMessage({{"type", "3"}, {"questionId", "Ab_9-z"}}), QStringLiteral("/forum/Ab_9-z"));
    EXPECT_EQ(home::pathForOpenedMessage({{"type", "3"}, {"questionId", "a.b"}}), std::nullopt);
    EXPECT_EQ(home::pathForOpenedMessage({{"type", "3"}, {"questionId", "a%2Fb"}}), std::nullopt);
    EXPECT_EQ(home::pathForOpenedMessage({{"type", "3"}, {"questionId", QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"))}}), std::nullopt);
    EXPECT_EQ(home::pathForOpenedMessage({{"type", "1"}, {"questionId", "../x"}}), QStringLiteral("/poems"));
    EXPECT_EQ(home::pathForOpenedMessage({{"type", "2"}, {"questionId", "x"}}), QStringLiteral("/forum"));
}

// Writes a message as the push tool leaves it when no program runs.
void leaveLaunchingMessage(const QStringList &words)
{
    const QString path = backend::messaging::pendingLaunchMessagePath(testing_support::dataDirectory());
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject::fromVariantMap(backend::messaging::requestFromArguments(words))).toJson(QJsonDocument::Compact));
    ASSERT_TRUE(file.commit());
}

TEST_F(HomeScreen, TheLaunchingMessageIsFollowedOnce)
{
    leaveLaunchingMessage({QStringLiteral("type=1")});
    openHome();
    ASSERT_TRUE(waitUntil([&] { return topLocation() == QStringLiteral("/poems"); }));
    navigator->finishTransition();
    // The next visit of the home page asks again and gets nothing.
    navigator->pop();
    navigator->finishTransition();
    navigator->pop();
    QCoreApplication::processEvents();
    const int depth = navigator->depth();
    openHome();
    QCoreApplication::processEvents();
    EXPECT_EQ(navigator->depth(), depth + 1);
    EXPECT_EQ(topLocation(), QStringLiteral("home"));
}

TEST_F(HomeScreen, MessagesOpenedWhileAnotherTabShowsAreNotHandled)
{
    auto *shell = new TabScreen(root->registry().lookup<TabBloc>());
    navigator->pushPage(shell, QStringLiteral("/tab"));
    QCoreApplication::processEvents();
    auto homeShown = [&] { return qobject_cast<HomePage *>(shell->desktop()->currentPage()); };
    ASSERT_TRUE(waitUntil([&] { return homeShown() && homeShown()->isListening(); }));

    RailDestination *forum = shell->desktop()->rail()->destination(1);
    QTest::mouseClick(forum, Qt::LeftButton, {}, forum->rect().center());
    ASSERT_TRUE(waitUntil([&] { return shell->desktop()->currentPage()->objectName() == QStringLiteral("ForumScreen"); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(pushOpened({QStringLiteral("type=1")}).exitCode, 0);
    QTest::qWait(100);
    EXPECT_EQ(topLocation(), QStringLiteral("/tab"));

    RailDestination *homeTab = shell->desktop()->rail()->destination(0);
    QTest::mouseClick(homeTab, Qt::LeftButton, {}, homeTab->rect().center());
    ASSERT_TRUE(waitUntil([&] { return homeShown() && homeShown()->isListening(); }));
    ASSERT_EQ(pushOpened({QStringLiteral("type=1")}).exitCode, 0);
    ASSERT_TRUE(waitUntil([&] { return topLocation() == QStringLiteral("/poems"); }));
    // Going back returns to the tab shell, still on the home page.
    navigator->finishTransition();
    navigator->pop();
    navigator->finishTransition();
    EXPECT_EQ(topLocation(), QStringLiteral("/tab"));
    EXPECT_NE(homeShown(), nullptr);
}

TEST_F(HomeScreen, Screenshot)
{
    openHome();
    for (const QSize size : {QSize(900, 600), QSize(1600, 1000)}) {
        root->resize(size);
        QTest::qWait(50);
        saveScreenshot(root.get(), QStringLiteral("home_page_%1x%2").arg(size.width()).arg(size.height()));
    }
}

} // namespace
