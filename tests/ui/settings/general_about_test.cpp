// The general options and social links (who sees what, where each tap leads), and the
// about page: its version, its links and the deletion of an account over the embedded
// back end (stale sign-in, re-authentication through the account chooser, nobody
// signed in, and what is left of the account afterwards).
#include "backend/accounts/account_service.h"
#include "backend/accounts/backend_settings.h"
#include "backend/documents/document_value.h"
#include "lib/core/app_settings.h"
#include "lib/bottom_navigation/tab_bloc.h"
#include "lib/core/preference_keys.h"
#include "lib/settings/about.h"
#include "lib/settings/models/general_option.h"
#include "lib/settings/models/social_media.h"
#include "lib/settings/setting_screen.h"
#include "lib/settings/widgets/general_card.h"
#include "lib/settings/widgets/social_media_card.h"
#include "packages/router/route_table.h"
#include "plugins/google_sign_in/account_chooser_dialog.h"
#include "plugins/url_launcher/url_launcher_plugin.h"
#include "tests/ui/settings/settings_world.h"

#include <QListWidget>
#include <QSignalSpy>

using namespace settings_test;
using testing_support::saveScreenshot;

namespace {

// The back end's settings: the administrator, and the window after a sign-in in which
// an account may still be deleted.
void writeBackEndSettings(std::optional<int> recentLoginSeconds)
{
    QFile settings(backend::backendSettingsPath(engine::dataDirectory()));
    // The file is opened with Truncate, so each call replaces the whole settings file rather than
    // adding to it; the administrator list therefore always holds kAdmin alone.
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Builds the JSON by hand, and the closing brace is added only at the write below, after the
    // optional key. For example, recentLoginSeconds = 0 yields {"administrators": ["<kAdmin's
    // e-mail>"], "recentLoginSeconds": 0}. With nullopt the key is left out, which TearDown relies
    // on to drop a window a test wrote.
    QByteArray json = "{\"administrators\": [\"" + kAdmin.email.toUtf8() + "\"]";
    if (recentLoginSeconds)
        json += ", \"recentLoginSeconds\": " + QByteArray::number(*recentLoginSeconds);
    settings.write(json + "}");
}

// Shared fixture for the settings tests. The back end is installed once per suite. Every URL the
// app launches lands in opened instead of a browser. After each test the cached general options,
// the role flag and the back-end settings are put back, so the next test starts from the defaults.
class SettingsWorld : public ::testing::Test {
protected:
    static void SetUpTestSuite() { installSettingsBackEnd(); }
    void SetUp() override
    {
        opened.clear();
        auto *registry = testing_support::programRegistry();
        // The launcher handler appends each URL to opened and reports success by returning true.
        // Tests then count launches with opened.size() and read the latest target with
        // opened.last(). The lambda captures this, so the registration has to be made again for
        // each fixture, as SetUp does.
        plugins::UrlLauncherPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("UrlLauncherPlugin")), [this](const QUrl &url) {
            opened << url.toString();
            return true;
        });
        // The route table is set before the window shows, so that later pushes such as "/about"
        // and the taps on tiles resolve to pages.
        window.navigator->setRouteTable(testRouteTable());
        window.show();
    }
    void TearDown() override
    {
        // The general options are cached once built, so they are reset here; otherwise the next
        // test would see the titles and role of this one.
        resetGeneralOptions();
        Globals::isAdmin = false;
        writeBackEndSettings(std::nullopt);
    }

    QStringList opened;
    Window window;
};

using GeneralOptions = SettingsWorld;

// Each case resets the cache first, because the option list is built once and reused, and sets the
// role before the card is made so the card reads that role.
TEST_F(GeneralOptions, AnAdministratorSeesFourOptionsWithThePanelFirstOthersThree)
{
    const struct {
        bool admin;
        QStringList titles;
    } cases[] = {
        {true, {QStringLiteral("Admin Panel"), QStringLiteral("Follow us"), QStringLiteral("Rate us"), QStringLiteral("Invite friends")}},
        {false, {QStringLiteral("Follow us"), QStringLiteral("Rate us"), QStringLiteral("Invite friends")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.admin);
        resetGeneralOptions();
        Globals::isAdmin = c.admin;
        GeneralCard card;
        QStringList titles;
        for (GeneralOptionCard *tile : card.tiles())
            titles << tile->title();
        EXPECT_EQ(titles, c.titles);
        ASSERT_EQ(card.tiles().size(), c.titles.size());
        // In both roles the first tile has no subtitle: it is "Admin Panel" for the administrator
        // and "Follow us" otherwise. The last tile, "Invite friends", is the only one checked to
        // carry the share subtitle.
        EXPECT_EQ(card.tiles().first()->subtitle().has_value(), false);
        EXPECT_EQ(card.tiles().last()->subtitle(), localization::tr(QStringLiteral("shareWithLink")));
    }
}

TEST_F(GeneralOptions, TheTextsAreMadeOnceInTheFirstLanguageAndTheAdministratorEntryFollowsTheRole)
{
    resetGeneralOptions();
    Globals::isAdmin = false;
    // The first title is captured while the role is off and English is active. After switching to
    // Russian and turning the role on, the second entry still equals it. This shows that the texts
    // are not rebuilt on a language change, while the administrator entry is added or dropped by
    // the current value of Globals::isAdmin.
    const QString english = generalOptions().at(0).title;
    run(localization::Localization::instance()->setLocale(QStringLiteral("ru")));
    Globals::isAdmin = true;
    ASSERT_EQ(generalOptions().size(), 4);
    EXPECT_EQ(generalOptions().at(0).title, QStringLiteral("Admin Panel"));
    EXPECT_EQ(generalOptions().at(1).title, english);
    Globals::isAdmin = false;
    ASSERT_EQ(generalOptions().size(), 3);
    EXPECT_EQ(generalOptions().at(0).title, english);
    // English is restored so that later tests compare English titles. Building the list directly
    // for the administrator role still gives four entries.
    run(localization::Localization::instance()->setLocale(QStringLiteral("en")));
    EXPECT_EQ(buildGeneralOptions(true).size(), 4);
}

// Accounts one after the other in one run, each signed in and loaded as the splash
// screen does (the role comes from the back end's token): the administrator entry is
// there for the administrator alone, and leads to the panel; the titles keep the
// language of their first display.
TEST_F(GeneralOptions, TheAdministratorEntryFollowsTheAccountSignedIn)
{
    // The cache is reset so that the titles are first built in this test, in English, before the
    // language switch further down.
    resetGeneralOptions();
    // The forum's marker that the last-visit check reads.
    seed({{QStringLiteral("lastlyAddedQuestions/chechen"),
           {{QStringLiteral("timestamp"), backend::documents::timestampValue(QDateTime::currentDateTime())}}}});
    // isAdmin is reset to empty before loading, so getUserInfo has to take the role from the back
    // end's token instead of keeping the previous account's value.
    const auto signInAndLoad = [](const Person &person) {
        signIn(person);
        Globals::isAdmin.reset();
        EXPECT_TRUE(run(getUserInfo()));
    };
    const auto titlesOn = [&](SettingScreen *screen) {
        QStringList titles;
        for (GeneralOptionCard *tile : screen->generalCard()->tiles())
            titles << tile->title();
        return titles;
    };
    // Logs out through the settings card and its dialog, then waits for the root page, so that the
    // next sign-in starts from the same place as the first.
    const auto logOut = [&](SettingScreen *screen) {
        click(screen->logoutCard());
        answerDialog(window, QStringLiteral("logoutDialog"), QStringLiteral("logoutDisconnect"));
        ASSERT_TRUE(waitUntil([&] { return window.topContent(QStringLiteral("rootPage")) != nullptr; }));
    };
    const QStringList everyone{QStringLiteral("Follow us"), QStringLiteral("Rate us"), QStringLiteral("Invite friends")};

    // A regular account goes first, so the administrator that follows is loaded after a
    // non-administrator in the same run.
    signInAndLoad(kMovsar);
    auto *screen = new SettingScreen;
    window.navigator->pushPage(screen, QStringLiteral("settings"));
    EXPECT_EQ(titlesOn(screen), everyone);
    logOut(screen);

    // Russian is switched on before the administrator's screen is built. The expected titles stay
    // English because they were first displayed in English.
    run(localization::Localization::instance()->setLocale(QStringLiteral("ru")));
    signInAndLoad(kAdmin);
    // This is an ASSERT because the tile count and the click below depend on the administrator
    // entry being present.
    ASSERT_TRUE(Globals::isAdmin.value_or(false));
    screen = new SettingScreen;
    window.navigator->pushPage(screen, QStringLiteral("settings"));
    EXPECT_EQ(titlesOn(screen), QStringList{QStringLiteral("Admin Panel")} + everyone);
    saveScreenshot(window.root.get(), QStringLiteral("settings_general_admin_after_user"));
    ASSERT_FALSE(screen->generalCard()->tiles().isEmpty());
    // The first tile is the administrator entry. The page is popped again so that logOut can reach
    // the logout card on the settings screen.
    click(screen->generalCard()->tiles().first());
    ASSERT_TRUE(waitUntil([&] { return window.topContent(QStringLiteral("AdminPanel")) != nullptr; }));
    window.navigator->pop();
    logOut(screen);
    run(localization::Localization::instance()->setLocale(QStringLiteral("en")));

    // A regular account after the administrator sees three tiles again, so the role does not carry
    // over to the next sign-in.
    signInAndLoad(kZarema);
    screen = new SettingScreen;
    window.navigator->pushPage(screen, QStringLiteral("settings"));
    EXPECT_EQ(titlesOn(screen), everyone);
    saveScreenshot(window.root.get(), QStringLiteral("settings_general_user_after_admin"));
    window.navigator->pop();
}

TEST_F(GeneralOptions, EachTapLeadsWhereItSays)
{
    // The role is set before the screen is built, so its card holds four tiles; events are
    // processed before the tiles are read.
    Globals::isAdmin = true;
    auto *screen = new SettingScreen;
    window.navigator->pushPage(screen, QStringLiteral("settings"));
    QCoreApplication::processEvents();
    const QList<GeneralOptionCard *> tiles = screen->generalCard()->tiles();
    ASSERT_EQ(tiles.size(), 4);

    click(tiles.at(0));
    ASSERT_TRUE(waitUntil([&] { return window.topContent(QStringLiteral("AdminPanel")) != nullptr; }));
    window.navigator->pop();

    click(tiles.at(1));
    // Launches happen asynchronously, so each step waits until opened has exactly one more entry
    // and then checks only the latest one.
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 1; }));
    EXPECT_EQ(opened.last(), AppSettings::get().followUrl);
    click(tiles.at(2));
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 2; }));
    EXPECT_EQ(opened.last(), AppSettings::get().ratingUrl);

    QStringList shared;
    // The share channel gets a handler that records the text argument and answers "dismissed". It
    // is cleared with an empty handler right after the share check.
    engine::MethodChannel(channels::kShare).setMethodCallHandler([&](engine::MethodCall call) -> QCoro::Task<QVariant> {
        shared << call.argument(QStringLiteral("text")).toString();
        co_return QStringLiteral("dismissed");
    });
    click(tiles.at(3));
    ASSERT_TRUE(waitUntil([&] { return shared.size() == 1; }));
    EXPECT_EQ(shared.first(), AppSettings::get().websiteUrl);
    engine::MethodChannel(channels::kShare).setMethodCallHandler({});

    // The social links: the web site, a new e-mail (not the entry's link), the about page.
    const QList<SocialMediaButton *> buttons = screen->socialMediaCard()->buttons();
    // The second button opens a mailto: address built from contactEmail. The following check shows
    // that this differs from the media entry's own link, read as an empty string when that link is
    // absent.
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons.at(0)->media().name, QStringLiteral("Website"));
    click(buttons.at(0));
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 3; }));
    EXPECT_EQ(opened.last(), AppSettings::get().websiteUrl);
    click(buttons.at(1));
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 4; }));
    EXPECT_EQ(opened.last(), QStringLiteral("mailto:") + AppSettings::get().contactEmail);
    EXPECT_NE(opened.last(), buttons.at(1)->media().link.value_or(QString()));
    click(buttons.at(2));
    // The third social button navigates inside the app to the About page instead of launching a
    // URL.
    ASSERT_TRUE(waitUntil([&] { return window.topContent(QStringLiteral("About")) != nullptr; }));
}

// ---- the about page ----

class AboutPage : public SettingsWorld {
protected:
    // Pushes the route and waits until the top content named About casts to About. If the wait
    // fails it returns nullptr through a non-fatal EXPECT, so callers must check the result.
    About *open()
    {
        window.navigator->push(QStringLiteral("/about"));
        About *page = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (page = qobject_cast<About *>(window.topContent(QStringLiteral("About")))) != nullptr; }));
        return page;
    }
    // Returns nullptr if the dialog never appears, and every caller asserts on that.
    QWidget *askToDelete(About *page)
    {
        click(page->findChild<QWidget *>(QStringLiteral("aboutDelete")));
        QWidget *dialog = nullptr;
        waitUntil([&] { return (dialog = window.topContent(QStringLiteral("deleteAccountDialog"))) != nullptr; });
        return dialog;
    }
    // Presses "delete" and waits for the deletion to end: the root page, or a failure.
    bool confirmDeletion(About *page, QWidget *dialog)
    {
        // The spy exists before the click, so a failure emitted during the click is still counted.
        // The wait lasts up to eight seconds for either outcome. Success means no failure signal
        // and the root page on top.
        QSignalSpy failed(page, &About::deletionFailed);
        click(dialog->findChild<QPushButton *>(QStringLiteral("deleteAccountConfirm")));
        waitUntil([&] { return failed.count() > 0 || window.topContent(QStringLiteral("rootPage")) != nullptr; }, std::chrono::seconds(8));
        return failed.count() == 0 && window.topContent(QStringLiteral("rootPage")) != nullptr;
    }
    // The chooser is a separate top-level window, not a page of the navigator, so it is found
    // among the visible top-level widgets. The result is nullptr if none shows up within the wait.
    static plugins::AccountChooserDialog *chooser()
    {
        plugins::AccountChooserDialog *found = nullptr;
        waitUntil([&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<plugins::AccountChooserDialog *>(w); d && d->isVisible())
                    found = d;
            return found != nullptr;
        });
        return found;
    }
    static void pickAccount(plugins::AccountChooserDialog *dialog, const QString &email)
    {
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("accountList"));
        ASSERT_NE(list, nullptr);
        // Items are matched by their text ending with the e-mail. Clicking the centre of the
        // item's rectangle selects it, and then continue is pressed. If nothing matches, FAIL ends
        // this helper and marks the test failed.
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->text().endsWith(email)) {
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
                QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("continueButton")), Qt::LeftButton);
                return;
            }
        }
        FAIL() << "no account " << email.toStdString();
    }
    // The uid of the signed-in account as the back end has it; empty when nobody.
    static QString signedInUid()
    {
        // An empty result means nobody is signed in, which the deletion tests use as the sign that
        // the session has ended.
        const auto user = run(backend::accounts::AccountService::shared().currentUser());
        return user ? user->uid : QString();
    }
};

TEST_F(AboutPage, ShowsTheLinksAndTheVersionOfTheBuild)
{
    signIn(kMovsar);
    auto *page = new About;
    // The label shows 0.0.0 until versionChanged arrives, within three seconds, carrying the
    // build's LUMIVAR_VERSION.
    EXPECT_EQ(page->versionLabel()->text(), QStringLiteral("Version: 0.0.0")) << "until the platform answers";
    QSignalSpy answered(page, &About::versionChanged);
    ASSERT_TRUE(answered.wait(3000));
    EXPECT_EQ(page->versionLabel()->text(), QStringLiteral("Version: ") + QStringLiteral(LUMIVAR_VERSION));
    // This first page was never pushed, so it is deleted by hand. The second one is opened through
    // the route.
    delete page;

    page = open();
    ASSERT_TRUE(waitUntil([&] { return page->version() != QLatin1String("0.0.0"); }));
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("aboutTitle"))->text(), QStringLiteral("About"));
    click(page->findChild<QWidget *>(QStringLiteral("aboutPolicy")));
    click(page->findChild<QWidget *>(QStringLiteral("aboutTerms")));
    // Both links are clicked before waiting, and opened keeps the order of the clicks: policy
    // first, then terms.
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 2; }));
    EXPECT_EQ(opened, (QStringList{About::policyUrl(), About::termsUrl()}));
    EXPECT_TRUE(opened.first().endsWith(QLatin1String("/privacyInt.html")));
    EXPECT_TRUE(opened.last().endsWith(QLatin1String("/termsInt.html")));
    saveScreenshot(window.root.get(), QStringLiteral("settings_about"));

    QWidget *dialog = askToDelete(page);
    ASSERT_NE(dialog, nullptr);
    saveScreenshot(window.root.get(), QStringLiteral("settings_about_delete_dialog"));
    // Cancel changes nothing.
    const QString uid = signedInUid();
    answerDialog(window, QStringLiteral("deleteAccountDialog"), QStringLiteral("deleteAccountCancel"));
    EXPECT_EQ(signedInUid(), uid);
    EXPECT_FALSE(uid.isEmpty());
    EXPECT_NE(window.topContent(QStringLiteral("About")), nullptr);
}

TEST_F(AboutPage, DeletionTakesTheAccountItsSessionsAndItsOwnDocumentsOnly)
{
    const Person leaving{QStringLiteral("Leaving Soon"), QStringLiteral("leaving@example.org")};
    signIn(leaving);
    const QString uid = signedInUid();
    // The refresh token is kept so that, after the deletion, the test can show that the service no
    // longer knows it.
    const QString oldSession = run(backend::accounts::AccountService::shared().currentRefreshToken());
    ASSERT_FALSE(oldSession.isEmpty());
    // Another account's documents are seeded next to those of the leaving account, so the test
    // shows that the deletion removes only its own.
    seed({{QStringLiteral("users/") + leaving.email, {{QStringLiteral("username"), leaving.name}}},
          {QStringLiteral("users/") + leaving.email + QStringLiteral("/favourites/tarkun"), {{QStringLiteral("ids"), QVariantList{QStringLiteral("5")}}}},
          {QStringLiteral("users/") + kMovsar.email, {{QStringLiteral("username"), kMovsar.name}}},
          {QStringLiteral("users/") + kMovsar.email + QStringLiteral("/favourites/tarkun"), {{QStringLiteral("ids"), QVariantList{QStringLiteral("7")}}}}});
    // A token an older version left in the plain preferences goes, unsent.
    run(prefs()->setString(prefkeys::kRefreshToken, QStringLiteral("left-behind")));

    About *page = open();
    QWidget *dialog = askToDelete(page);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(confirmDeletion(page, dialog));
    // A depth of 1 means only the root page is left on the navigator.
    EXPECT_EQ(window.navigator->depth(), 1) << "the dialog and the page are gone";
    EXPECT_TRUE(signedInUid().isEmpty());
    EXPECT_FALSE(prefs()->containsKey(prefkeys::kRefreshToken));
    EXPECT_FALSE(stored(QStringLiteral("users/") + leaving.email).exists);
    EXPECT_FALSE(stored(QStringLiteral("users/") + leaving.email + QStringLiteral("/favourites/tarkun")).exists);
    EXPECT_TRUE(stored(QStringLiteral("users/") + kMovsar.email).exists);
    EXPECT_TRUE(stored(QStringLiteral("users/") + kMovsar.email + QStringLiteral("/favourites/tarkun")).exists);
    // The old session went with the account: the service no longer knows it.
    EXPECT_FALSE(run(backend::accounts::AccountService::shared().revokeRefreshToken(oldSession, uid)));
    // Signing in with the same person makes a new account with nothing of the old.
    signIn(leaving);
    // A new uid, and the absence of the old favourites, show that the account made by signing in
    // again starts empty.
    EXPECT_NE(signedInUid(), uid);
    EXPECT_FALSE(stored(QStringLiteral("users/") + leaving.email + QStringLiteral("/favourites/tarkun")).exists);
}

TEST_F(AboutPage, NobodySignedInGivesAnErrorAndStays)
{
    // With nobody signed in, the deletion fails with no-current-user. The dialog stays open over
    // the About page and the root page never appears.
    signOut();
    About *page = open();
    QWidget *dialog = askToDelete(page);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(confirmDeletion(page, dialog));
    EXPECT_EQ(window.snackText(), QStringLiteral("Error: no-current-user"));
    EXPECT_NE(window.topContent(QStringLiteral("deleteAccountDialog")), nullptr);
    EXPECT_EQ(window.topContent(QStringLiteral("rootPage")), nullptr);
    answerDialog(window, QStringLiteral("deleteAccountDialog"), QStringLiteral("deleteAccountCancel"));
    EXPECT_NE(window.topContent(QStringLiteral("About")), nullptr);
}

// The authentication service refusing with a code of its own: "Error: " and the code,
// the dialog stays and so does the account.
TEST_F(AboutPage, AnotherRefusalShowsItsCodeAndKeepsTheAccount)
{
    signIn(kMovsar);
    const QString uid = signedInUid();
    // The real channel's answer for currentUser is read before the handler is replaced. The fake
    // handler answers currentUser with it, throws user-disabled on deleteUser, and returns an
    // empty QVariant for any other method.
    const QVariant user = run(engine::MethodChannel(channels::kFirebaseAuth).invokeMethod(QStringLiteral("currentUser")));
    engine::MethodChannel(channels::kFirebaseAuth).setMethodCallHandler([user](engine::MethodCall call) -> QCoro::Task<QVariant> {
        if (call.method == QLatin1String("deleteUser"))
            throw engine::PlatformException(QStringLiteral("user-disabled"), QStringLiteral("The account is disabled."));
        co_return call.method == QLatin1String("currentUser") ? user : QVariant();
    });
    About *page = open();
    QWidget *dialog = askToDelete(page);
    ASSERT_NE(dialog, nullptr);
    const bool deleted = confirmDeletion(page, dialog);
    auto *registry = testing_support::programRegistry();
    // The real plugin is registered again to replace the throwing handler before the outcome is
    // checked.
    plugins::FirebaseAuthPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("FirebaseAuthPlugin")));
    EXPECT_FALSE(deleted);
    EXPECT_EQ(window.snackText(), QStringLiteral("Error: user-disabled"));
    EXPECT_NE(window.topContent(QStringLiteral("deleteAccountDialog")), nullptr);
    EXPECT_EQ(signedInUid(), uid);
}

// A sign-in older than the back end's window: the account chooser confirms the person,
// then the account goes; a cancelled chooser deletes nothing.
TEST_F(AboutPage, AStaleSignInIsConfirmedThroughTheAccountChooserBeforeTheDeletion)
{
    const Person stale{QStringLiteral("Stale Sign-In"), QStringLiteral("stale@example.org")};
    // Another account is signed in first so the chooser lists a second entry; the later sign-in
    // becomes the current account.
    signIn(kMovsar); // another account the chooser lists
    signIn(stale);
    const QString uid = signedInUid();
    seed({{QStringLiteral("users/") + stale.email, {{QStringLiteral("username"), stale.name}}}});
    // A window of zero seconds, and a wait of just over one second, make the current sign-in older
    // than the window allowed for deletion.
    writeBackEndSettings(0);
    QTest::qWait(1100); // the sign-in is now older than a window of no seconds
    About *page = open();
    QWidget *dialog = askToDelete(page);
    ASSERT_NE(dialog, nullptr);
    // One spy serves all three attempts. Each failed.wait waits for a new emission, so every
    // refused attempt has to emit its own failure.
    QSignalSpy failed(page, &About::deletionFailed);
    // The confirm button is clicked on the same dialog each time, because a failure leaves that
    // dialog open. The ASSERT inside the lambda returns only from the lambda.
    const auto deleteAndChoose = [&](const std::function<void(plugins::AccountChooserDialog *)> &choose) {
        click(dialog->findChild<QPushButton *>(QStringLiteral("deleteAccountConfirm")));
        plugins::AccountChooserDialog *asked = chooser();
        ASSERT_NE(asked, nullptr) << "the stale sign-in is confirmed through the chooser";
        choose(asked);
    };

    // Cancelled: an error with the chooser's words; nothing deleted, still signed in.
    deleteAndChoose([](plugins::AccountChooserDialog *asked) {
        QTest::mouseClick(asked->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
    });
    ASSERT_TRUE(failed.wait(5000));
    EXPECT_TRUE(window.snackText().startsWith(QStringLiteral("Error: "))) << window.snackText().toStdString();
    EXPECT_EQ(signedInUid(), uid);
    EXPECT_TRUE(stored(QStringLiteral("users/") + stale.email).exists);
    EXPECT_NE(window.topContent(QStringLiteral("deleteAccountDialog")), nullptr);

    // Somebody else chosen: refused, nothing deleted.
    deleteAndChoose([](plugins::AccountChooserDialog *asked) { pickAccount(asked, kMovsar.email); });
    ASSERT_TRUE(failed.wait(5000));
    EXPECT_TRUE(window.snackText().startsWith(QStringLiteral("Error: "))) << window.snackText().toStdString();
    EXPECT_EQ(signedInUid(), uid);
    EXPECT_TRUE(stored(QStringLiteral("users/") + stale.email).exists);

    // The person's own account: signed in anew, then deleted, and the page leaves.
    deleteAndChoose([&](plugins::AccountChooserDialog *asked) { pickAccount(asked, stale.email); });
    // After the right account is chosen, the deletion runs to the root page, using the same
    // eight-second limit as confirmDeletion.
    ASSERT_TRUE(waitUntil([&] { return window.topContent(QStringLiteral("rootPage")) != nullptr; }, std::chrono::seconds(8)));
    EXPECT_TRUE(signedInUid().isEmpty());
    EXPECT_FALSE(stored(QStringLiteral("users/") + stale.email).exists);
}

} // namespace
