// The root page and the splash screen over fake sign-in, loading and wait: the waiting
// indicator, the login page, the splash for the longer of the load and the 1.5 s wait
// and then the shell, once; the no-internet snack bar; go("/") after logout; a splash
// that was removed never navigates; the splash in the four themes.
#include "lib/base/root_page.h"
#include "lib/bottom_navigation/tab_bloc.h"
#include "lib/bottom_navigation/tab_screen.h"
#include "lib/core/theme/theme_cubit.h"
#include "lib/core/theme/theme_style.h"
#include "lib/core/utils/globals.h"
#include "lib/core/utils/scaffold_messenger.h"
#include "lib/core/widgets/progress_indicator.h"
#include "lib/routes/routes.h"
#include "lib/splash/splash_screen.h"
#include "packages/bloc/bloc_provider.h"
#include "packages/localization/localization.h"
#include "packages/router/root_navigator.h"
#include "tests/support/test_gate.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

#include <qcoro/qcorosignal.h>

#include <stdexcept>

using namespace std::chrono_literals;
using router::RootNavigator;
using testing_support::run;
using testing_support::saveScreenshot;
using testing_support::waitUntil;

namespace {

// What the fakes answer, and what they were asked.
struct Fakes {
    QString user;
    bool loadResult = true;
    bool loadThrows = false;
    // Each gate holds its fake at a co_await until a test opens it. A gate that is already open
    // lets the fake run straight through without suspending, which is how startSignedIn makes the
    // user check answer at once.
    TestGate userGate;
    TestGate loadGate;
    TestGate delayGate;
    // The counters and the delays list are updated when each call starts, before any gate, so a
    // call that never resumes is still counted.
    int userChecks = 0;
    int loads = 0;
    std::vector<std::chrono::milliseconds> delays;
    // The callback handed over through watchSignIn. Calling it makes the page ask fakeCurrentUser
    // again. It stays empty until a RootPage has asked to watch.
    std::function<void()> signInChanged;
};

// Counts the check, then waits on userGate only if the gate is still closed. user is read after
// the wait, so a test may choose the answer while the check is pending.
QCoro::Task<QString> fakeCurrentUser(Fakes *f)
{
    ++f->userChecks;
    if (!f->userGate.isOpen())
        co_await qCoro(&f->userGate, &TestGate::opened);
    // A copy: QCoro moves from a non-const lvalue given to co_return.
    const QString answer = f->user;
    co_return answer;
}

// Same shape as fakeCurrentUser: counted at once, then held by loadGate. It then either throws
// std::runtime_error or returns loadResult, so the splash can meet both a false answer and an
// exception.
QCoro::Task<bool> fakeLoad(Fakes *f)
{
    ++f->loads;
    if (!f->loadGate.isOpen())
        co_await qCoro(&f->loadGate, &TestGate::opened);
    if (f->loadThrows)
        throw std::runtime_error("unavailable");
    const bool answer = f->loadResult;
    co_return answer;
}

// Records the requested duration instead of waiting on a timer. A test can then check what was
// asked and decide, by opening delayGate, when the wait ends.
QCoro::Task<> fakeDelay(Fakes *f, std::chrono::milliseconds duration)
{
    f->delays.push_back(duration);
    if (!f->delayGate.isOpen())
        co_await qCoro(&f->delayGate, &TestGate::opened);
}

// A login page with one button that reports a successful sign-in.
QWidget *fakeLoginPage(std::function<void()> signedIn)
{
    auto *page = new QWidget;
    // The tests compare content against this object name to tell the login page from the splash.
    page->setObjectName(QStringLiteral("LoginPage"));
    auto *layout = new QVBoxLayout(page);
    auto *button = new QPushButton(QStringLiteral("Sign in"), page);
    button->setObjectName(QStringLiteral("fakeSignIn"));
    // The lambda copies signedIn and has page as its context object, so the connection ends when
    // the page is destroyed.
    QObject::connect(button, &QPushButton::clicked, page, [signedIn] { signedIn(); });
    layout->addWidget(button, 0, Qt::AlignCenter);
    return page;
}

// Sends every service RootPage and the splash use to the fakes behind f. f must stay alive as long
// as the route table, so restart swaps fakes only after the old window is gone.
RootPageServices fakeServices(Fakes *f)
{
    RootPageServices services;
    services.currentUser = [f](QPointer<QWidget>) { return fakeCurrentUser(f); };
    // Keeps the change callback instead of watching anything, so a test triggers a re-check by
    // calling fakes->signInChanged().
    services.watchSignIn = [f](RootPage *, std::function<void()> changed) { f->signInChanged = std::move(changed); };
    services.loginPage = fakeLoginPage;
    services.splash.loadUserInfo = [f] { return fakeLoad(f); };
    services.splash.delay = [f](std::chrono::milliseconds d) { return fakeDelay(f, d); };
    return services;
}

class Splash : public ::testing::Test {
protected:
    // The locale is set once for the whole suite; the English texts compared below depend on it.
    static void SetUpTestSuite() { run(localization::Localization::instance()->setLocale(QStringLiteral("en"))); }

    void SetUp() override
    {
        bloc::ProviderRegistry registry;
        registry.provide<ThemeCubit>();
        registry.provide<TabBloc>();
        root = std::make_unique<bloc::BlocProvider>(std::move(registry));
        cubit = root->registry().lookup<ThemeCubit>();
        // applier is kept so that useTheme can wait until a theme change has finished being
        // applied.
        applier = applyAppTheme(cubit, root.get());
        messenger = new ScaffoldMessenger;
        navigator = new RootNavigator;
        // The route table is built from the current fakes, so restart must replace fakes before it
        // calls SetUp again.
        navigator->setRouteTable(buildRouteTable(fakeServices(fakes.get())));
        messenger->setContent(navigator);
        root->setChild(messenger);
        root->resize(900, 600);
        root->show();
        // The tests click widgets and read their visibility, which needs the window actually
        // exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    }
    void TearDown() override
    {
        // The window is destroyed before the gates open, so coroutines resumed during
        // processEvents below run after their widgets are gone.
        root.reset();
        // Lets whatever still waits end.
        fakes->userGate.open();
        fakes->loadGate.open();
        fakes->delayGate.open();
        QCoreApplication::processEvents();
    }

    // A fresh window and fakes, for the next row of a table.
    void restart()
    {
        TearDown();
        // Fakes are replaced between TearDown and SetUp, because SetUp hands the new pointer to
        // the route table.
        fakes = std::make_unique<Fakes>();
        SetUp();
    }

    // Null when the navigator has nothing on top or its top is not a RootPage, for instance once
    // the shell has replaced it.
    RootPage *rootPage() const { return qobject_cast<RootPage *>(navigator->top() ? navigator->top()->content() : nullptr); }
    SplashScaffold *splash() const
    {
        // Gives the scaffold only while the root page's content is a SplashScreen; on the waiting
        // indicator or the login page it returns null.
        RootPage *page = rootPage();
        auto *screen = page ? qobject_cast<SplashScreen *>(page->content()) : nullptr;
        return screen ? screen->scaffold() : nullptr;
    }
    // Opens "/" and waits until the root page shows the splash.
    void startSignedIn()
    {
        // The user is set and the gate opened before go, so the check answers with no further step
        // and the splash follows.
        fakes->user = QStringLiteral("uid-1");
        fakes->userGate.open();
        navigator->go(QStringLiteral("/"));
        ASSERT_TRUE(waitUntil([&] { return splash() && splash()->isVisible(); }));
    }
    bool onShell() const
    {
        // Checks the shown content as well as the path, so a wait on it ends only once the shell
        // is actually visible.
        return navigator->location() == QLatin1String("/tab") && navigator->top()->content()->objectName() == QLatin1String("TabScreen") &&
               navigator->top()->content()->isVisible();
    }
    // Several turns of the event loop, so that anything ready to happen has happened.
    static void settle()
    {
        // Five turns let a chain of queued steps run through, such as a gate signal resuming a
        // coroutine that then posts more work. Checks that expect nothing to happen are made after
        // this.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    void useTheme(AppTheme theme)
    {
        // Skipped when the theme is already current, so the wait below is only made for an actual
        // change.
        if (cubit->currentTheme() == theme)
            return;
        // The spy exists before the toggle so a signal sent during toggleTheme is not missed. The
        // wait also requires isChanging to be false.
        QSignalSpy applied(applier, &ThemeApplier::themeApplied);
        cubit->toggleTheme(theme);
        ASSERT_TRUE(waitUntil([&] { return applied.count() > 0 && !applier->isChanging(); }));
    }

    // Created with the fixture, before SetUp, so that SetUp can hand its pointer to the route
    // table.
    std::unique_ptr<Fakes> fakes = std::make_unique<Fakes>();
    std::unique_ptr<bloc::BlocProvider> root;
    // These raw pointers are not owned here and are not cleared by TearDown; they are used only
    // while root is alive.
    ThemeCubit *cubit = nullptr;
    ThemeApplier *applier = nullptr;
    ScaffoldMessenger *messenger = nullptr;
    RootNavigator *navigator = nullptr;
};

TEST_F(Splash, NobodySignedInShowsTheWaitingIndicatorThenTheLoginPage)
{
    // No gate is open, so the user check stays pending and the page stays undetermined.
    navigator->go(QStringLiteral("/"));
    RootPage *page = rootPage();
    ASSERT_NE(page, nullptr);
    settle();
    EXPECT_EQ(page->status(), AuthStatus::notDetermined);
    auto *indicator = page->content()->findChild<ProgressIndicator *>();
    ASSERT_NE(indicator, nullptr);
    EXPECT_TRUE(indicator->isVisible());
    EXPECT_TRUE(indicator->isSpinning());
    // Opening "/" made exactly one check.
    EXPECT_EQ(fakes->userChecks, 1);

    // The answer is set while the check waits; fakeCurrentUser reads it only after the gate below
    // resumes it.
    fakes->user = QString();
    fakes->userGate.open();
    ASSERT_TRUE(waitUntil([&] { return page->status() == AuthStatus::notSignedIn; }));
    EXPECT_EQ(page->content()->objectName(), QStringLiteral("LoginPage"));
    EXPECT_TRUE(page->content()->isVisible());
    // A user who is not signed in starts no load.
    EXPECT_EQ(fakes->loads, 0);

    // A successful sign-in shows the splash; the path stays "/".
    auto *signIn = page->content()->findChild<QPushButton *>(QStringLiteral("fakeSignIn"));
    ASSERT_NE(signIn, nullptr);
    // The click calls the callback the root page gave to loginPage. The status is read right after
    // it, with no turn of the event loop in between.
    QTest::mouseClick(signIn, Qt::LeftButton);
    EXPECT_EQ(page->status(), AuthStatus::signedIn);
    ASSERT_NE(splash(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return splash()->isVisible(); }));
    EXPECT_EQ(navigator->location(), QStringLiteral("/"));
    // No route was pushed for the splash; it replaced the login page inside the same root page.
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_EQ(fakes->loads, 1);
}

TEST_F(Splash, SignedInShowsTheSplashForTheLongerOfTheLoadAndTheWaitThenTheShellOnce)
{
    struct Case {
        const char *what;
        bool loadEndsFirst;
    };
    const Case cases[] = {{"the load ends first", true}, {"the wait ends first", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each row has its own window and counters, so both orders start from zero.
        restart();
        startSignedIn();
        SplashScaffold *scaffold = splash();
        QSignalSpy navigated(scaffold, &SplashScaffold::navigated);
        auto *title = scaffold->findChild<QLabel *>(QStringLiteral("splashTitle"));
        ASSERT_NE(title, nullptr);
        EXPECT_TRUE(title->isVisible());
        EXPECT_EQ(title->text(), QStringLiteral("Лумивар"));
        // The splash asks for exactly one wait, of 1500 ms, and the load starts alongside it, so
        // both are pending here.
        ASSERT_EQ(fakes->delays, (std::vector<std::chrono::milliseconds>{1500ms}));
        EXPECT_EQ(fakes->loads, 1);

        (c.loadEndsFirst ? fakes->loadGate : fakes->delayGate).open();
        settle();
        EXPECT_FALSE(scaffold->hasNavigated());
        EXPECT_EQ(navigator->location(), QStringLiteral("/"));
        EXPECT_TRUE(scaffold->isVisible());

        (c.loadEndsFirst ? fakes->delayGate : fakes->loadGate).open();
        ASSERT_TRUE(waitUntil([&] { return onShell(); }));
        // finishTransition ends the navigator's animation at once, so depth and canPop see the
        // final stack.
        navigator->finishTransition();
        settle();
        EXPECT_EQ(navigated.count(), 1);
        EXPECT_EQ(navigator->depth(), 1);
        EXPECT_FALSE(navigator->canPop()); // the shell replaced the root page
        // A load that succeeds shows no snack bar.
        EXPECT_EQ(messenger->currentSnackBar(), nullptr);
        // Neither the load nor the wait is repeated by the navigation.
        EXPECT_EQ(fakes->loads, 1);
        EXPECT_EQ(fakes->delays.size(), 1u);
    }
}

TEST_F(Splash, ACheckAgainWhileSignedInKeepsTheSameSplashWhichNavigatesOnce)
{
    startSignedIn();
    // Held as a QPointer so the comparison below does not rely on a pointer that might have been
    // deleted.
    QPointer<SplashScaffold> scaffold = splash();
    QSignalSpy navigated(scaffold.data(), &SplashScaffold::navigated);
    // Counts route changes from here on; only the move to the shell should add one.
    QSignalSpy changes(navigator, &RootNavigator::routesChanged);
    ASSERT_TRUE(fakes->signInChanged);
    fakes->signInChanged(); // the sign-in service above was replaced
    settle();
    // The re-check reached the fake. Yet the same scaffold stays, and loads stays at 1.
    EXPECT_EQ(fakes->userChecks, 2);
    EXPECT_EQ(splash(), scaffold.data());
    fakes->loadGate.open();
    fakes->delayGate.open();
    ASSERT_TRUE(waitUntil([&] { return onShell(); }));
    settle();
    EXPECT_EQ(navigated.count(), 1);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(fakes->loads, 1);
}

TEST_F(Splash, ACheckAgainMovesBetweenTheLoginPageAndTheSplash)
{
    startSignedIn();
    RootPage *page = rootPage();
    // Clearing user and calling the callback turns the same page to the login page; setting a new
    // id turns it back.
    fakes->user = QString();
    fakes->signInChanged();
    ASSERT_TRUE(waitUntil([&] { return page->status() == AuthStatus::notSignedIn; }));
    EXPECT_EQ(page->content()->objectName(), QStringLiteral("LoginPage"));
    fakes->user = QStringLiteral("uid-2");
    fakes->signInChanged();
    ASSERT_TRUE(waitUntil([&] { return page->status() == AuthStatus::signedIn && splash(); }));
    // Each return to the splash starts a new load: one from startSignedIn and one after the second
    // sign-in.
    EXPECT_EQ(fakes->loads, 2);
}

TEST_F(Splash, AFailedLoadShowsTheNoInternetSnackBarAndStillOpensTheShell)
{
    struct Case {
        const char *what;
        bool throws;
    };
    const Case cases[] = {{"answers false", false}, {"fails", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        // loadResult is false in both rows. In the throwing row the exception comes before
        // loadResult is read; either way the splash must mark the load as failed.
        fakes->loadResult = false;
        fakes->loadThrows = c.throws;
        startSignedIn();
        SplashScaffold *scaffold = splash();
        fakes->loadGate.open();
        settle();
        EXPECT_TRUE(scaffold->loadingFailed());
        EXPECT_EQ(messenger->currentSnackBar(), nullptr); // not before the splash leaves
        fakes->delayGate.open();
        ASSERT_TRUE(waitUntil([&] { return onShell(); }));
        QFrame *snack = messenger->currentSnackBar();
        ASSERT_NE(snack, nullptr);
        EXPECT_TRUE(snack->isVisible());
        // The snack bar type is read from a dynamic property and compared as an int.
        EXPECT_EQ(snack->property("snackType").toInt(), int(_SnackType::error));
        auto *text = snack->findChild<QLabel *>(QStringLiteral("snackBarText"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), QStringLiteral("No internet connection"));
        // Only one row writes the screenshot. The transition is finished first, so the picture
        // shows the settled shell.
        if (!c.throws) {
            navigator->finishTransition();
            saveScreenshot(root.get(), QStringLiteral("splash_no_internet"));
        }
    }
}

TEST_F(Splash, GoingToTheRootAfterLogoutShowsTheLoginPage)
{
    startSignedIn();
    fakes->loadGate.open();
    fakes->delayGate.open();
    ASSERT_TRUE(waitUntil([&] { return onShell(); }));
    // A page is pushed over the shell so that go("/") has more than one route to replace.
    navigator->push(QStringLiteral("/about"));
    navigator->finishTransition();

    fakes->user = QString(); // signed out
    // go replaces the whole stack with a fresh root page, which checks the user again.
    navigator->go(QStringLiteral("/"));
    navigator->finishTransition();
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_EQ(navigator->location(), QStringLiteral("/"));
    RootPage *page = rootPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return page->status() == AuthStatus::notSignedIn; }));
    EXPECT_EQ(page->content()->objectName(), QStringLiteral("LoginPage"));
    EXPECT_TRUE(page->content()->isVisible());
    // The new root page starts no load for a signed-out user; the one load counted dates from
    // before.
    EXPECT_EQ(fakes->loads, 1);
}

TEST_F(Splash, ASplashThatWasRemovedNeverNavigates)
{
    startSignedIn();
    QPointer<SplashScaffold> scaffold = splash();
    // The splash is taken off by navigating elsewhere before either gate opens.
    navigator->go(QStringLiteral("/home"));
    navigator->finishTransition();
    fakes->loadGate.open();
    fakes->delayGate.open();
    settle();
    EXPECT_EQ(navigator->location(), QStringLiteral("/home"));
    EXPECT_EQ(navigator->depth(), 1);
    // The scaffold may be deleted or still alive. Either way it must not have navigated, and the
    // location stays "/home".
    EXPECT_TRUE(scaffold.isNull() || !scaffold->hasNavigated());
}

TEST_F(Splash, TheEffectsRunOnceShownAndEndWithTheContentAtFullSize)
{
    startSignedIn();
    SplashScaffold *scaffold = splash();
    QVariantAnimation *effects = scaffold->effectAnimation();
    // The effects run for 1000 ms. Waiting for Stopped shows that they started once shown and ran
    // to their end.
    EXPECT_EQ(effects->duration(), 1000);
    ASSERT_TRUE(waitUntil([&] { return effects->state() == QAbstractAnimation::Stopped; }));
    auto *effect = qobject_cast<SplashEffect *>(scaffold->column()->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_DOUBLE_EQ(effect->progress(), 1.0);
    EXPECT_DOUBLE_EQ(effect->scale(), 1.0);
    // The logo is 100 wide and the title 16 below it.
    auto *logo = scaffold->findChild<QWidget *>(QStringLiteral("splashLogo"));
    auto *title = scaffold->findChild<QLabel *>(QStringLiteral("splashTitle"));
    ASSERT_TRUE(logo && title);
    EXPECT_EQ(logo->width(), 100);
    // geometry().bottom() is top + height - 1, so the -1 turns the two edges into a gap in pixels.
    // With the logo at rows 0..99 and the title's top at 116: 116 - 99 - 1 = 16.
    EXPECT_EQ(title->geometry().top() - logo->geometry().bottom() - 1, 16);
    EXPECT_EQ(title->font().pixelSize(), 30);
}

TEST_F(Splash, InEachThemeTheTitleIsReadableOnThePage)
{
    startSignedIn();
    SplashScaffold *scaffold = splash();
    // The effects are jumped to their end, so the colours read below are not those of a frame
    // mid-animation.
    scaffold->effectAnimation()->setCurrentTime(scaffold->effectAnimation()->duration());
    settle();
    auto *title = scaffold->findChild<QLabel *>(QStringLiteral("splashTitle"));
    for (AppTheme theme : kAllAppThemes) {
        SCOPED_TRACE(qPrintable(appThemeName(theme)));
        useTheme(theme);
        settle();
        const ThemeData &data = themeDataFor(theme);
        // The title's foreground must be the theme's primary colour, and the scaffold's window
        // colour its scaffold background.
        EXPECT_EQ(title->palette().color(title->foregroundRole()), toColor(data.primaryColor));
        EXPECT_EQ(scaffold->palette().color(QPalette::Window), toColor(data.scaffoldBackground));
        // What is drawn in the title's box holds the primary colour.
        const QImage seen = title->grab().toImage();
        bool primarySeen = false;
        // Stops at the first pixel equal to the primary colour in RGB, with alpha ignored.
        for (int y = 0; y < seen.height() && !primarySeen; ++y)
            for (int x = 0; x < seen.width() && !primarySeen; ++x)
                primarySeen = seen.pixelColor(x, y).rgb() == toColor(data.primaryColor).rgb();
        EXPECT_TRUE(primarySeen);
        saveScreenshot(root.get(), QStringLiteral("splash_") + appThemeName(theme));
    }
}

TEST(SplashDelay, TheTimerWaitEndsOnTheEventLoopNotAtOnce)
{
    // Uses the real timer delay instead of the fake. The task must not be ready when returned, and
    // becomes ready only once the event loop runs the 20 ms timer.
    QCoro::Task<> wait = SplashServices::timerDelay(20ms);
    EXPECT_FALSE(wait.isReady());
    ASSERT_TRUE(waitUntil([&] { return wait.isReady(); }));
}

} // namespace
