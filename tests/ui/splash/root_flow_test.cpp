// The root page with the application's own services over the real sign-in plug-ins and
// the embedded back end (only the 1.5 s wait is a gate): nobody signed in gives the
// login page; signing in through the account chooser shows the splash at "/", which
// then replaces itself with the shell; after sign-out, go("/") shows the login page.
#include "engine/engine.h"
#include "engine/plugin_registry.h"
#include "lib/authentication/auth_provider.h"
#include "lib/authentication/login_page.h"
#include "lib/authentication/user_repository.h"
#include "lib/base/root_page.h"
#include "lib/base/root_page_services.h"
#include "lib/bottom_navigation/navigation_rail.h"
#include "lib/bottom_navigation/tab_bloc.h"
#include "lib/core/theme/theme_cubit.h"
#include "lib/core/theme/theme_style.h"
#include "lib/core/utils/globals.h"
#include "lib/core/utils/scaffold_messenger.h"
#include "lib/main/main.h"
#include "lib/routes/routes.h"
#include "lib/splash/splash_screen.h"
#include "packages/bloc/bloc_provider.h"
#include "packages/localization/localization.h"
#include "packages/router/root_navigator.h"
#include "plugins/cloud_firestore/cloud_firestore_plugin.h"
#include "plugins/cloud_functions/cloud_functions_plugin.h"
#include "plugins/connectivity/connectivity_plugin.h"
#include "plugins/firebase_auth/firebase_auth_plugin.h"
#include "plugins/google_sign_in/google_sign_in_plugin.h"
#include "plugins/shared_preferences/shared_preferences_plugin.h"
#include "plugins/sign_in_with_apple/sign_in_with_apple_plugin.h"
#include "tests/support/test_gate.h"
#include "tests/support/test_support.h"
#include "tests/unit/authentication/chooser_helpers.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <qcoro/qcorosignal.h>

using router::RootNavigator;
using testing_support::run;
using testing_support::waitUntil;

namespace {

// Records each requested duration before anything else, so the test can read it while the splash
// is still held; then, unless the gate already reports open, suspends until the gate emits opened.
QCoro::Task<> gatedDelay(TestGate *gate, std::vector<std::chrono::milliseconds> *asked, std::chrono::milliseconds duration)
{
    asked->push_back(duration);
    if (!gate->isOpen())
        co_await qCoro(gate, &TestGate::opened);
}

class RootFlow : public ::testing::Test {
protected:
    // Runs once for the whole suite. Each run(...) blocks until its task finishes, so the locale
    // is set, every plug-in is registered in the shared program registry and the locator is built
    // before any test's SetUp.
    static void SetUpTestSuite()
    {
        run(localization::Localization::instance()->setLocale(QStringLiteral("en")));
        registry = testing_support::programRegistry();
        plugins::FirebaseAuthPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("FirebaseAuthPlugin")));
        plugins::FirestorePlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("FirestorePlugin")));
        plugins::CloudFunctionsPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("CloudFunctionsPlugin")));
        plugins::GoogleSignInPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("GoogleSignInPlugin")));
        plugins::SignInWithApplePlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("SignInWithApplePlugin")));
        plugins::SharedPreferencesPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("SharedPreferencesPlugin")));
        plugins::ConnectivityPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("ConnectivityPlugin")));
        run(app::setupLocator());
    }

    // Signing out first makes every test start with nobody signed in. The widget tree built here
    // nests BlocProvider, then AuthProvider, then ScaffoldMessenger, then RootNavigator. The
    // splash gets a gated delay in place of its real wait.
    void SetUp() override
    {
        Auth signOut;
        run(signOut.signOut());

        RootPageServices services = applicationRootPageServices();
        // The lambda captures this, so each delay the splash asks for lands in this fixture's
        // delays and waits on this fixture's delayGate.
        services.splash.delay = [this](std::chrono::milliseconds d) { return gatedDelay(&delayGate, &delays, d); };

        bloc::ProviderRegistry holders;
        holders.provide<ThemeCubit>();
        holders.provide<TabBloc>();
        root = std::make_unique<bloc::BlocProvider>(std::move(holders));
        // The theme comes from the ThemeCubit just provided in the registry, so it is applied to
        // root before any child exists.
        applyAppTheme(root->registry().lookup<ThemeCubit>(), root.get());
        auto *provider = new AuthProvider(std::make_shared<Auth>());
        messenger = new ScaffoldMessenger;
        navigator = new RootNavigator;
        // services is moved into the route table here and must not be read afterwards in SetUp.
        navigator->setRouteTable(buildRouteTable(std::move(services)));
        messenger->setContent(navigator);
        provider->setChild(messenger);
        root->setChild(provider);
        root->resize(900, 700);
        root->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    }
    // The widget tree is destroyed first. Only then is the gate opened, so a delay still waiting
    // is released after the pages that asked for it are gone. The final sign-out leaves the next
    // test with nobody signed in.
    void TearDown() override
    {
        root.reset();
        delayGate.open();
        Auth signOut;
        run(signOut.signOut());
    }

    // Gives null when the navigator has no page or when its top content is not a RootPage, as once
    // the shell at "/tab" has replaced it.
    RootPage *rootPage() const { return navigator->top() ? qobject_cast<RootPage *>(navigator->top()->content()) : nullptr; }
    LoginPage *loginPage() const
    {
        // loginPage is null unless the root page currently shows a LoginPage, so the waits below
        // can poll it safely.
        RootPage *page = rootPage();
        return page ? qobject_cast<LoginPage *>(page->content()) : nullptr;
    }
    // A left click at the widget's centre, in the widget's own coordinates.
    void click(QWidget *w) const { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

    // Static, so the one registry filled in SetUpTestSuite serves every test of the suite.
    static inline engine::BasicPluginRegistry *registry = nullptr;
    TestGate delayGate;
    std::vector<std::chrono::milliseconds> delays;
    std::unique_ptr<bloc::BlocProvider> root;
    RootNavigator *navigator = nullptr;
    ScaffoldMessenger *messenger = nullptr;
};

TEST_F(RootFlow, SignInShowsTheSplashAtTheRootThenTheShellAndLogoutGoesBackToTheLoginPage)
{
    navigator->go(QStringLiteral("/"));
    ASSERT_TRUE(waitUntil([&] { return loginPage() && loginPage()->isVisible(); }));
    LoginPage *login = loginPage();

    click(login->findChild<QWidget *>(QStringLiteral("termsCheckBox")));
    ASSERT_TRUE(login->isTermsAccepted());
    // The terms box is ticked first, and checked as accepted, before the sign-in button is
    // pressed.
    click(login->findChild<QPushButton *>(QStringLiteral("googleSignInButton")));
    ASSERT_TRUE(auth_test::chooseAccount(QStringLiteral("Аслан Гайрбеков"), QStringLiteral("aslan@example.org")));

    // The splash at "/", for at least the wait it asked for.
    ASSERT_TRUE(waitUntil([&] { return rootPage() && rootPage()->status() == AuthStatus::signedIn; }));
    auto *screen = qobject_cast<SplashScreen *>(rootPage()->content());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(navigator->location(), QStringLiteral("/"));
    // The gate is still closed, so the splash is suspended in its first delay. The first recorded
    // duration must be its minimum duration, and it must not have navigated yet.
    ASSERT_TRUE(waitUntil([&] { return !delays.empty(); }));
    EXPECT_EQ(delays.front(), SplashScaffold::kMinimumDuration);
    EXPECT_FALSE(screen->scaffold()->hasNavigated());

    // The QPointer turns null when this RootPage is destroyed; the later wait uses that to prove
    // the root page left with the splash.
    const QPointer<RootPage> replacedRoot = rootPage();
    // Opening the gate lets the suspended delay resume, and the splash then navigates to "/tab".
    delayGate.open();
    ASSERT_TRUE(waitUntil([&] { return navigator->location() == QLatin1String("/tab"); }));
    // The shell slides in from the right and its rail then stands still at the left edge:
    // it never moves back to the right.
    {
        auto *rail = navigator->top()->content()->findChild<NavigationRail *>();
        ASSERT_NE(rail, nullptr);
        QElapsedTimer clock;
        clock.start();
        // The x of the rail's left edge in root coordinates is sampled after each pass of at most
        // 5 ms of events, and no sample may exceed the one before. The loop ends 600 ms after x
        // first reaches 0, or at 1500 ms. If the rail first reaches 0 at 300 ms, it runs until
        // about 900 ms.
        int previous = rail->mapTo(root.get(), QPoint(0, 0)).x();
        qint64 restingSince = -1;
        while (clock.elapsed() < 1500 && (restingSince < 0 || clock.elapsed() - restingSince < 600)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const int x = rail->mapTo(root.get(), QPoint(0, 0)).x();
            EXPECT_LE(x, previous) << "at " << clock.elapsed() << " ms";
            // restingSince keeps the first time x was 0, so a later move away and back does not
            // restart the 600 ms.
            if (x == 0 && restingSince < 0)
                restingSince = clock.elapsed();
            previous = x;
        }
        EXPECT_EQ(previous, 0);
        EXPECT_GE(restingSince, 0);
    }
    EXPECT_EQ(navigator->depth(), 1);
    // Everything loaded from the fresh back end: no no-internet message.
    EXPECT_EQ(messenger->currentSnackBar(), nullptr);
    ASSERT_TRUE(Globals::signedInUser.has_value());
    EXPECT_EQ(Globals::signedInUser->email, QStringLiteral("aslan@example.org"));

    // The root page went with the splash: no later user check can put a login page up
    // over the shell, even one that finds nobody signed in after a new Auth (a theme
    // change hands one down).
    ASSERT_TRUE(waitUntil([&] { return replacedRoot.isNull(); }));
    {
        // Nobody is signed in after this, and the provider is handed a fresh Auth, as a theme
        // change does. asking confirms that currentUser now gives an empty string. After 100 ms,
        // neither a LoginPage nor a RootPage may exist anywhere under root, and the shell must
        // still be the only page at "/tab".
        Auth nobody;
        run(nobody.signOut());
        auto *provider = root->findChild<AuthProvider *>();
        ASSERT_NE(provider, nullptr);
        provider->setAuth(std::make_shared<Auth>());
        Auth asking;
        EXPECT_EQ(run(asking.currentUser()), QString());
        QTest::qWait(100);
        EXPECT_TRUE(root->findChildren<LoginPage *>().isEmpty());
        EXPECT_TRUE(root->findChildren<RootPage *>().isEmpty());
        EXPECT_EQ(navigator->location(), QStringLiteral("/tab"));
        EXPECT_EQ(navigator->depth(), 1);
    }

    // Logout, then go("/"): the login page again.
    Auth logout;
    run(logout.signOut());
    // go("/") builds a new root page, which finds nobody signed in and shows the login page as the
    // only page.
    navigator->go(QStringLiteral("/"));
    ASSERT_TRUE(waitUntil([&] { return loginPage() && loginPage()->isVisible(); }));
    EXPECT_EQ(navigator->depth(), 1);
}

} // namespace
