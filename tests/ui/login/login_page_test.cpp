// The login page offscreen over the real sign-in plug-ins and the embedded back end:
// what the user sees, the terms box, sign-in through the local account chooser,
// cancelled and refused sign-ins, and the two terms links.
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "engine/plugin_registry.h"
#include "lib/authentication/auth_provider.h"
#include "lib/authentication/login_page.h"
#include "lib/authentication/user_repository.h"
#include "lib/core/theme/theme_cubit.h"
#include "lib/core/theme/theme_style.h"
#include "lib/core/utils/globals.h"
#include "lib/core/utils/scaffold_messenger.h"
#include "packages/bloc/bloc_provider.h"
#include "packages/localization/localization.h"
#include "plugins/channel_names.h"
#include "plugins/cloud_firestore/cloud_firestore_plugin.h"
#include "plugins/cloud_functions/cloud_functions_plugin.h"
#include "plugins/firebase_auth/firebase_auth_plugin.h"
#include "plugins/google_sign_in/google_sign_in_plugin.h"
#include "plugins/sign_in_with_apple/sign_in_with_apple_plugin.h"
#include "tests/support/test_support.h"
#include "tests/unit/authentication/chooser_helpers.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

using testing_support::run;
using testing_support::saveScreenshot;
using testing_support::waitUntil;

namespace {

// Holds one call to the URL channel: the method name and its url argument.
struct UrlCall {
    QString method;
    QString url;
};

class LoginPageTest : public ::testing::Test {
protected:
    // This runs once per suite. The English locale makes the text checks hold, and one host widget
    // and plugin registry are shared by all tests. Only these three plugins are registered here;
    // the two sign-in plugins are registered in SetUp.
    static void SetUpTestSuite()
    {
        run(localization::Localization::instance()->setLocale(QStringLiteral("en")));
        host = new QWidget;
        host->resize(900, 700);
        registry = testing_support::programRegistry(nullptr, host);
        plugins::FirebaseAuthPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("FirebaseAuthPlugin")));
        plugins::FirestorePlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("FirestorePlugin")));
        plugins::CloudFunctionsPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("CloudFunctionsPlugin")));
    }

    void SetUp() override
    {
        // The two sign-in plugins are registered again for each test rather than once for the
        // suite.
        plugins::GoogleSignInPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("GoogleSignInPlugin")));
        plugins::SignInWithApplePlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("SignInWithApplePlugin")));
        // The system's URL opener, recorded.
        engine::MethodChannel(QString(channels::kUrlLauncher)).setMethodCallHandler([this](engine::MethodCall call) -> QCoro::Task<QVariant> {
            urlCalls.push_back({call.method, call.argument(QStringLiteral("url")).toString()});
            co_return call.method == QLatin1String("canLaunch") ? QVariant(canLaunch) : QVariant(true);
        });
        // Signs out any user left from a previous test, so each test starts signed out.
        Auth signOut;
        run(signOut.signOut());

        bloc::ProviderRegistry holders;
        holders.provide<ThemeCubit>();
        root = std::make_unique<bloc::BlocProvider>(std::move(holders));
        cubit = root->registry().lookup<ThemeCubit>();
        // Each test starts in the dark theme. The applier is kept so a theme change can be waited
        // on.
        cubit->toggleTheme(AppTheme::Dark);
        applier = applyAppTheme(cubit, root.get());
        // The chain is root, then AuthProvider, then ScaffoldMessenger, then the page. The page's
        // callback counts successful sign-ins in signedIn.
        auto *provider = new AuthProvider(std::make_shared<Auth>());
        messenger = new ScaffoldMessenger;
        page = new LoginPage([this] { ++signedIn; });
        messenger->setContent(page);
        provider->setChild(messenger);
        root->setChild(provider);
        root->resize(900, 700);
        root->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    }
    void TearDown() override
    {
        // The widget tree goes first, then the URL handler and any stored user data.
        root.reset();
        engine::MethodChannel(QString(channels::kUrlLauncher)).setMethodCallHandler({});
        Globals::clearUserData();
    }

    template<typename T>
    T *find(const char *name) const
    {
        // Looks a widget up by object name under the current page; the result is null when no such
        // widget exists.
        return page->findChild<T *>(QString::fromLatin1(name));
    }
    QPushButton *google() const { return find<QPushButton>("googleSignInButton"); }
    QPushButton *apple() const { return find<QPushButton>("appleSignInButton"); }
    void click(QWidget *w) const { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    // A click toggles the box, so call this only while it is unticked. The assertion stops the
    // test if the click did not tick it.
    void tickTerms() const
    {
        click(find<QWidget>("termsCheckBox"));
        ASSERT_TRUE(page->isTermsAccepted());
    }
    QString snackText() const
    {
        // Empty when there is no snack bar or it is hidden; otherwise the text of its snackBarText
        // label.
        QFrame *snack = messenger->currentSnackBar();
        if (!snack || !snack->isVisible())
            return {};
        auto *text = snack->findChild<QLabel *>(QStringLiteral("snackBarText"));
        return text ? text->text() : QString();
    }
    bool idleControlsShown() const
    {
        // This is the resting state before and after a sign-in attempt: both buttons and the terms
        // row shown, the progress dots and their gap hidden.
        return google()->isVisible() && apple()->isVisible() && find<QWidget>("termsRow")->isVisible()
            && !find<QWidget>("signInProgress")->isVisible() && !find<QWidget>("signInGap")->isVisible();
    }
    static bool chooserOpen()
    {
        // Any visible AccountChooserDialog among the top-level windows counts as open.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<plugins::AccountChooserDialog *>(w) && w->isVisible())
                return true;
        return false;
    }

    // host and registry live for the whole suite and are set in SetUpTestSuite.
    static inline QWidget *host = nullptr;
    static inline engine::BasicPluginRegistry *registry = nullptr;
    std::unique_ptr<bloc::BlocProvider> root;
    ThemeCubit *cubit = nullptr;
    ThemeApplier *applier = nullptr;
    ScaffoldMessenger *messenger = nullptr;
    LoginPage *page = nullptr;
    int signedIn = 0;
    // Read by the URL handler to answer canLaunch; a row of the links test sets it before
    // clicking.
    bool canLaunch = true;
    std::vector<UrlCall> urlCalls;
};

TEST_F(LoginPageTest, WhatTheUserSeesInTheDarkAndTheLightTheme)
{
    EXPECT_EQ(find<QLabel>("loginTitle")->text(), QStringLiteral("Лумивар"));
    EXPECT_EQ(google()->text(), QStringLiteral("Sign in with Google"));
    EXPECT_EQ(apple()->text(), QStringLiteral("Sign in with Apple"));
    EXPECT_EQ(find<QLabel>("termsAgreeText")->text(), QStringLiteral("By continuing, you agree to our "));
    EXPECT_EQ(find<QLabel>("termsOfServiceLink")->text(), QStringLiteral("Terms of Service"));
    EXPECT_EQ(find<QLabel>("privacyPolicyLink")->text(), QStringLiteral("Privacy Policy"));
    EXPECT_TRUE(find<QLabel>("termsOfServiceLink")->font().underline());
    EXPECT_EQ(find<QLabel>("privacyPolicyLink")->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(idleControlsShown());
    EXPECT_FALSE(page->isTermsAccepted());

    // The buttons are 80 % of the window, capped at 500, and centred; the logo above them.
    struct Size {
        int width;
        int buttonWidth;
    };
    // At 900 px, 80 % is 720, capped to 500. At 500 px, 80 % is 400.
    for (const Size size : {Size{900, 500}, Size{500, 400}}) {
        root->resize(size.width, 700);
        QCoreApplication::processEvents();
        EXPECT_EQ(google()->width(), size.buttonWidth) << size.width;
        EXPECT_EQ(apple()->width(), size.buttonWidth) << size.width;
        const int centre = google()->mapTo(page, google()->rect().center()).x();
        // A 2 px tolerance allows for rounding when centring.
        EXPECT_NEAR(centre, page->width() / 2, 2) << size.width;
        EXPECT_LT(find<QWidget>("loginLogo")->mapTo(page, QPoint(0, 0)).y(), google()->mapTo(page, QPoint(0, 0)).y());
    }
    root->resize(900, 700);
    QCoreApplication::processEvents();
    auto *title = find<QLabel>("loginTitle");
    EXPECT_EQ(title->palette().color(QPalette::WindowText), page->palette().color(QPalette::Highlight));
    EXPECT_EQ(title->font().pixelSize(), 30);
    EXPECT_EQ(find<QLabel>("termsAgreeText")->font().pixelSize(), 12);
    EXPECT_EQ(find<QLabel>("termsAgreeText")->palette().color(QPalette::WindowText), QColor(Qt::white));
    saveScreenshot(root.get(), QStringLiteral("login_page_dark"));

    cubit->toggleTheme(AppTheme::Light);
    // Palettes are read only after the applier reports the theme change has finished.
    ASSERT_TRUE(waitUntil([&] { return !applier->isChanging(); }));
    QCoreApplication::processEvents();
    // On the light page the terms take the page's text colour (white would not show).
    const QColor terms = find<QLabel>("termsAgreeText")->palette().color(QPalette::WindowText);
    EXPECT_NE(terms, QColor(Qt::white));
    EXPECT_EQ(terms, page->palette().color(QPalette::WindowText));
    saveScreenshot(root.get(), QStringLiteral("login_page_light"));
}

TEST_F(LoginPageTest, WithTheBoxUntickedBothButtonsOnlyAskForTheTerms)
{
    for (const bool useApple : {false, true}) {
        SCOPED_TRACE(useApple ? "apple" : "google");
        // The snack bar is hidden before each click, so the message read is the one that click
        // raised.
        messenger->hideCurrentSnackBar();
        click(useApple ? apple() : google());
        EXPECT_EQ(snackText(), QStringLiteral("You need to accept the terms and conditions"));
        QCoreApplication::processEvents();
        EXPECT_FALSE(chooserOpen());
        EXPECT_FALSE(page->isSigningIn());
        EXPECT_TRUE(idleControlsShown());
    }
    // Ticking and unticking again brings the refusal back.
    tickTerms();
    click(find<QWidget>("termsCheckBox"));
    EXPECT_FALSE(page->isTermsAccepted());
    messenger->hideCurrentSnackBar();
    click(google());
    EXPECT_EQ(snackText(), QStringLiteral("You need to accept the terms and conditions"));
    EXPECT_EQ(signedIn, 0);
}

// The message floats above the bottom edge; the terms row and the buttons stay clear of
// it and in sight, down to the smallest window.
TEST_F(LoginPageTest, TheTermsMessageLeavesTheTermsRowInSight)
{
    // Each size raises the message anew, and the positions are compared in root coordinates.
    for (const QSize size : {QSize(900, 600), QSize(900, 700), QSize(1600, 1000), QSize(1200, 640)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        root->resize(size);
        QCoreApplication::processEvents();
        messenger->hideCurrentSnackBar();
        click(google());
        ASSERT_EQ(snackText(), QStringLiteral("You need to accept the terms and conditions"));
        QCoreApplication::processEvents();
        QFrame *snack = messenger->currentSnackBar();
        const QRect shown(snack->mapTo(root.get(), QPoint(0, 0)), snack->size());
        for (const char *name : {"termsCheckBox", "termsRow", "appleSignInButton"}) {
            QWidget *w = find<QWidget>(name);
            const QRect at(w->mapTo(root.get(), QPoint(0, 0)), w->size());
            // The message must not overlap any of the three widgets, and each must lie wholly
            // inside the window.
            EXPECT_FALSE(shown.intersects(at)) << name;
            EXPECT_TRUE(QRect(QPoint(0, 0), root->size()).contains(at)) << name << " is in sight";
        }
        if (size == QSize(900, 600))
            saveScreenshot(root.get(), QStringLiteral("login_page_terms_message"));
    }
}

TEST_F(LoginPageTest, SignInThroughTheAccountChooserCallsTheCallback)
{
    struct Row {
        bool apple;
        const char *name;
        const char *email;
    };
    const Row rows[] = {{false, "Аслан Гайрбеков", "aslan@example.org"}, {true, "Малика Исаева", "malika@example.org"}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.email);
        signedIn = 0;
        // A new page starts with the box unticked, so the second row ticks it again.
        if (!page->isTermsAccepted())
            tickTerms();
        click(row.apple ? apple() : google());
        // While the chooser is open: no buttons, no terms, the turning dots.
        EXPECT_TRUE(page->isSigningIn());
        EXPECT_FALSE(google()->isVisible());
        EXPECT_FALSE(apple()->isVisible());
        EXPECT_FALSE(find<QWidget>("termsRow")->isVisible());
        EXPECT_TRUE(find<QWidget>("signInProgress")->isVisible());
        EXPECT_EQ(find<QWidget>("signInProgress")->size(), QSize(30, 30));
        EXPECT_TRUE(find<QWidget>("signInGap")->isVisible());
        EXPECT_EQ(find<QWidget>("signInGap")->height(), 25);
        // Returns the chooser dialog that the click opened, or null when none opened.
        plugins::AccountChooserDialog *dialog = auth_test::openChooser();
        ASSERT_NE(dialog, nullptr);
        if (!row.apple) {
            saveScreenshot(root.get(), QStringLiteral("login_page_signing_in"));
            saveScreenshot(dialog, QStringLiteral("login_account_chooser"));
        }
        ASSERT_TRUE(auth_test::chooseAccount(QString::fromUtf8(row.name), QLatin1String(row.email)));
        // The callback runs once the back end accepts the chosen account.
        ASSERT_TRUE(waitUntil([&] { return signedIn == 1; }));
        Auth auth;
        // A non-empty current user confirms the sign-in. Signing out then lets the next row start
        // signed out.
        EXPECT_FALSE(run(auth.currentUser()).isEmpty());
        EXPECT_TRUE(snackText().isEmpty());
        run(auth.signOut());
        // The page that signed in stays as it is until the root page replaces it.
        page->deleteLater();
        // The replacement page gets the same callback and is put under the messenger in place of
        // the old one.
        page = new LoginPage([this] { ++signedIn; });
        messenger->setContent(page);
        QCoreApplication::processEvents();
    }
}

TEST_F(LoginPageTest, ACancelledSignInReturnsToTheButtonsWithoutAMessage)
{
    // The providers answer as they do when the user closes their chooser.
    for (QLatin1StringView channel : {channels::kGoogleSignIn, channels::kSignInWithApple}) {
        // initialize succeeds. Every other call throws a PlatformException with the code
        // "canceled", so both buttons fail the same way.
        engine::MethodChannel(QString(channel)).setMethodCallHandler([](engine::MethodCall call) -> QCoro::Task<QVariant> {
            if (call.method == QLatin1String("initialize"))
                co_return QVariant();
            throw engine::PlatformException(QStringLiteral("canceled"), QStringLiteral("The user canceled the sign-in flow."));
        });
    }
    tickTerms();
    for (const bool useApple : {false, true}) {
        SCOPED_TRACE(useApple ? "apple" : "google");
        click(useApple ? apple() : google());
        // The page must leave the signing-in state by itself after the exception.
        ASSERT_TRUE(waitUntil([&] { return !page->isSigningIn(); }));
        EXPECT_TRUE(idleControlsShown());
        EXPECT_TRUE(snackText().isEmpty());
        EXPECT_EQ(signedIn, 0);
        // The box stays ticked.
        EXPECT_TRUE(page->isTermsAccepted());
    }
}

TEST_F(LoginPageTest, ARefusedSignInReturnsToTheButtonsWithAnError)
{
    // The provider is handed another nonce's digest: the back end refuses the token.
    engine::BinaryMessenger elsewhere;
    // A second messenger with its own instance of the plugin does the real work. The main
    // channel's handler forwards every call there unchanged, except that the nonce argument is
    // replaced.
    engine::BasicPluginRegistry elsewhereRegistry(&elsewhere, host);
    plugins::SignInWithApplePlugin::registerWithRegistrar(elsewhereRegistry.registrarForPlugin(QStringLiteral("SignInWithApplePlugin")));
    engine::MethodChannel(QString(channels::kSignInWithApple)).setMethodCallHandler([&elsewhere](engine::MethodCall call) -> QCoro::Task<QVariant> {
        QVariantMap args = call.argumentsMap();
        args.insert(QStringLiteral("nonce"), Auth::sha256ofString(QStringLiteral("a nonce nobody kept")));
        QCoro::Task<QVariant> forwarded = engine::MethodChannel(QString(channels::kSignInWithApple), &elsewhere).invokeMethod(call.method, args);
        QVariant reply = co_await std::move(forwarded);
        co_return reply;
    });
    tickTerms();
    click(apple());
    ASSERT_TRUE(auth_test::chooseAccount(QStringLiteral("Малика Исаева"), QStringLiteral("malika@example.org")));
    // The wait ends once the page has handled the refusal and left the signing-in state.
    ASSERT_TRUE(waitUntil([&] { return !page->isSigningIn(); }));
    EXPECT_TRUE(idleControlsShown());
    EXPECT_EQ(snackText(), QStringLiteral("Sign-in failed. Please try again."));
    EXPECT_EQ(signedIn, 0);
    Auth auth;
    // A refused token leaves no signed-in user behind.
    EXPECT_EQ(run(auth.currentUser()), QString());
    saveScreenshot(root.get(), QStringLiteral("login_page_refused"));
}

TEST_F(LoginPageTest, TheTermsLinksOpenTheMakersPages)
{
    struct Row {
        const char *link;
        bool canLaunch;
        QStringList methods;
        const char *url;
        const char *message; // the error told, empty when none
    };
    // When a link can be opened, the page calls canLaunch then launch. When it cannot, the page
    // stops after canLaunch and shows an error naming the url. Both links are tried both ways.
    const Row rows[] = {
        {"termsOfServiceLink", true, {QStringLiteral("canLaunch"), QStringLiteral("launch")}, "https://lumivar.example.org/termsInt.html", ""},
        {"privacyPolicyLink", true, {QStringLiteral("canLaunch"), QStringLiteral("launch")}, "https://lumivar.example.org/privacyInt.html", ""},
        {"privacyPolicyLink", false, {QStringLiteral("canLaunch")}, "https://lumivar.example.org/privacyInt.html",
         "Could not launch https://lumivar.example.org/privacyInt.html"},
        {"termsOfServiceLink", false, {QStringLiteral("canLaunch")}, "https://lumivar.example.org/termsInt.html",
         "Could not launch https://lumivar.example.org/termsInt.html"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.link);
        messenger->hideCurrentSnackBar();
        urlCalls.clear();
        canLaunch = row.canLaunch;
        click(find<QWidget>(row.link));
        // Waits until exactly as many calls have been recorded as the row expects.
        ASSERT_TRUE(waitUntil([&] { return urlCalls.size() == std::size_t(row.methods.size()); }));
        QCoreApplication::processEvents();
        QStringList methods;
        for (const UrlCall &c : urlCalls) {
            methods << c.method;
            EXPECT_EQ(c.url, QLatin1String(row.url));
        }
        EXPECT_EQ(methods, row.methods);
        // A link that opens tells nothing; one that cannot be opened says so.
        EXPECT_TRUE(waitUntil([&] { return snackText() == QLatin1String(row.message); })) << snackText().toStdString();
        // The snack type is checked only for rows that expect an error message.
        if (*row.message) {
            ASSERT_NE(messenger->currentSnackBar(), nullptr);
            EXPECT_EQ(messenger->currentSnackBar()->property("snackType").toInt(), int(_SnackType::error));
        }
        // Opening a link never starts a sign-in.
        EXPECT_FALSE(page->isSigningIn());
    }
}

} // namespace
