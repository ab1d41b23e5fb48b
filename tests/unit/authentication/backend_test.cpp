// Sign-in and the user data loading against the embedded back end: the real plug-ins
// over this program's fresh data folder, the account chooser answered by the test.
#include "backend/accounts/account_service.h"
#include "engine/data_directory.h"
#include "engine/engine.h"
#include "engine/plugin_registry.h"
#include "lib/authentication/user_repository.h"
#include "lib/bottom_navigation/tab_bloc.h"
#include "lib/core/preference_keys.h"
#include "lib/core/repositories/cloud_functions_repository.h"
#include "lib/core/repositories/firestore_repository.h"
#include "lib/core/utils/globals.h"
#include "lib/main/main.h"
#include "packages/cloud_firestore/cloud_firestore.h"
#include "packages/firebase_auth/firebase_auth.h"
#include "packages/preferences/shared_preferences.h"
#include "plugins/channel_names.h"
#include "plugins/cloud_firestore/cloud_firestore_plugin.h"
#include "plugins/cloud_functions/cloud_functions_plugin.h"
#include "plugins/firebase_auth/firebase_auth_plugin.h"
#include "plugins/google_sign_in/google_sign_in_plugin.h"
#include "plugins/shared_preferences/shared_preferences_plugin.h"
#include "plugins/sign_in_with_apple/sign_in_with_apple_plugin.h"
#include "tests/support/test_support.h"
#include "tests/unit/authentication/chooser_helpers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTimer>

using testing_support::run;
using testing_support::waitUntil;

namespace {

const QString kAdmin = QStringLiteral("admin@example.org");

// Starts the task, answers the chooser with the account and gives the task's result.
template<typename T>
T withAccount(QCoro::Task<T> &&task, const QString &name, const QString &email)
{
    EXPECT_TRUE(auth_test::chooseAccount(name, email)) << "no account chooser";
    return run(std::move(task));
}

class Backend : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Administrators are named in the back end's own settings, never by the client; the
        // file is in place before the accounts service first reads it.
        QFile settings(QDir(engine::dataDirectory()).filePath(QStringLiteral("backend-settings.json")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(R"({"administrators": ["admin@example.org"]})");
        settings.close();

        view = new QWidget;
        view->resize(900, 600);
        view->show();
        registry = testing_support::programRegistry(nullptr, view);
        plugins::FirebaseAuthPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("FirebaseAuthPlugin")));
        plugins::GoogleSignInPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("GoogleSignInPlugin")));
        registerApple();
        plugins::FirestorePlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("FirestorePlugin")));
        plugins::CloudFunctionsPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("CloudFunctionsPlugin")));
        plugins::SharedPreferencesPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("SharedPreferencesPlugin")));
        locator.registerSingleton<preferences::SharedPreferences>(run(preferences::SharedPreferences::getInstance()));
    }

    static void registerApple()
    {
        plugins::SignInWithApplePlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("SignInWithApplePlugin")));
    }

    void SetUp() override
    {
        Auth auth;
        run(auth.signOut());
        run(prefs()->remove(prefkeys::kLastVisit));
    }
    void TearDown() override
    {
        Globals::clearUserData();
        setLastVisitClock({});
    }

    static preferences::SharedPreferences *prefs() { return locator.get<preferences::SharedPreferences>(); }

    static bool documentExists(const QString &path)
    {
        return run(cloud_firestore::FirebaseFirestore::instance().doc(path).get()).exists();
    }

    static inline QWidget *view = nullptr;
    static inline engine::BasicPluginRegistry *registry = nullptr;
};

TEST_F(Backend, GoogleSignInStartsTheSessionAndTheUserDocumentIsMade)
{
    Auth auth;
    EXPECT_EQ(run(auth.currentUser()), QString());
    const QString uid = withAccount(auth.googleSignIn(), QStringLiteral("Аслан Гайрбеков"), QStringLiteral("aslan@example.org"));
    ASSERT_FALSE(uid.isEmpty());
    EXPECT_EQ(run(auth.currentUser()), uid);
    // The user document is the back end's own work, made at the first sign-in.
    EXPECT_TRUE(waitUntil([] { return documentExists(QStringLiteral("users/aslan@example.org")); }));

    // The same account again gives the same id; signing out ends the session.
    EXPECT_EQ(withAccount(auth.googleSignIn(), QString(), QStringLiteral("aslan@example.org")), uid);
    run(auth.signOut());
    EXPECT_EQ(run(auth.currentUser()), QString());
}

TEST_F(Backend, AppleSignInChecksTheNonce)
{
    // A relay that hands the provider another nonce's digest than the one signed in with.
    engine::BinaryMessenger elsewhere;
    engine::BasicPluginRegistry elsewhereRegistry(&elsewhere, view);
    plugins::SignInWithApplePlugin::registerWithRegistrar(elsewhereRegistry.registrarForPlugin(QStringLiteral("SignInWithApplePlugin")));
    engine::MethodChannel(QString(channels::kSignInWithApple)).setMethodCallHandler([&elsewhere](engine::MethodCall call) -> QCoro::Task<QVariant> {
        QVariantMap args = call.argumentsMap();
        args.insert(QStringLiteral("nonce"), Auth::sha256ofString(QStringLiteral("a nonce nobody kept")));
        QCoro::Task<QVariant> forwarded = engine::MethodChannel(QString(channels::kSignInWithApple), &elsewhere).invokeMethod(call.method, args);
        QVariant reply = co_await std::move(forwarded);
        co_return reply;
    });

    Auth auth;
    QString code;
    try {
        withAccount(auth.signInWithApple(), QStringLiteral("Малика Исаева"), QStringLiteral("malika@example.org"));
        ADD_FAILURE() << "a wrong nonce signed in";
    } catch (const firebase_auth::FirebaseAuthException &e) {
        code = e.code;
    }
    EXPECT_EQ(code, QStringLiteral("invalid-credential"));
    EXPECT_EQ(run(auth.currentUser()), QString());

    // With the provider's own nonce the same account signs in, named from Apple's answer.
    registerApple();
    const QString uid = withAccount(auth.signInWithApple(), QStringLiteral("Малика Исаева"), QStringLiteral("malika@example.org"));
    EXPECT_EQ(run(auth.currentUser()), uid);
    const std::optional<firebase_auth::User> user = run(firebase_auth::FirebaseAuth::instance()->reloadCurrentUser());
    ASSERT_TRUE(user);
    ASSERT_TRUE(user->displayName);
    EXPECT_FALSE(user->displayName->isEmpty());
}

TEST_F(Backend, TheAdministratorFlagComesFromTheBackEndsSettings)
{
    struct Row {
        QString email;
        bool admin;
    };
    const Row rows[] = {{kAdmin, true}, {QStringLiteral("zelim@example.org"), false}, {kAdmin, true}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.email.toStdString());
        // A first start: the forum, which has no post yet, is not asked.
        run(prefs()->remove(prefkeys::kLastVisit));
        Auth auth;
        withAccount(auth.googleSignIn(), QStringLiteral("Someone"), row.email);
        EXPECT_TRUE(run(getUserInfo()));
        ASSERT_TRUE(Globals::signedInUser);
        EXPECT_EQ(Globals::signedInUser->email, row.email);
        EXPECT_EQ(Globals::isAdmin, std::optional<bool>(row.admin));
    }
}

TEST_F(Backend, FavouritesSavedThroughTheFunctionsAreLoaded)
{
    const QString email = QStringLiteral("khava@example.org");
    Auth auth;
    withAccount(auth.googleSignIn(), QStringLiteral("Хава"), email);
    run(CloudFunctionsRepository::instance().saveUserFavouriteData(email, UserFavourites::TarkunWords, QStringLiteral("42")));
    run(CloudFunctionsRepository::instance().saveUserFavouriteData(email, UserFavourites::Proverbs, QStringLiteral("7")));
    EXPECT_TRUE(run(getUserInfo()));
    EXPECT_TRUE(Globals::userFavourites().contains(UserFavourites::TarkunWords, QStringLiteral("42")));
    EXPECT_TRUE(Globals::userFavourites().contains(UserFavourites::Proverbs, QStringLiteral("7")));
    EXPECT_FALSE(Globals::userFavourites().contains(UserFavourites::TarkunWords, QStringLiteral("7")));

    // Signed out, nothing of them is left in memory.
    run(auth.signOut());
    EXPECT_TRUE(Globals::userFavourites() == UserFavourites::empty());
}

TEST_F(Backend, ANewPostShowsTheBadgeOnce)
{
    Auth auth;
    const QString uid = withAccount(auth.googleSignIn(), QStringLiteral("Аслан Гайрбеков"), QStringLiteral("aslan@example.org"));
    // The app writes as the user it loaded; the back end takes only the user's own address.
    Globals::signedInUser = SignedInUser{uid, QStringLiteral("Аслан Гайрбеков"), QStringLiteral("aslan@example.org"), QString()};
    // A visit a minute ago, then a new question in the forum.
    const QDateTime minuteAgo = QDateTime::currentDateTime().addSecs(-60);
    run(prefs()->setString(prefkeys::kLastVisit, lastVisitText(minuteAgo)));
    ASSERT_TRUE(run(FirestoreRepository::instance().addQuestion(QStringLiteral("Муха ду «дош»?"))));
    ASSERT_TRUE(waitUntil([] { return documentExists(QStringLiteral("lastlyAddedQuestions/chechen")); }));

    EXPECT_TRUE(run(getUserInfo()));
    EXPECT_TRUE(Globals::showBadge().value());
    // The visit is counted now: the next start shows no badge.
    setLastVisitClock([] { return QDateTime::currentDateTime().addSecs(60); });
    EXPECT_TRUE(run(getUserInfo()));
    EXPECT_FALSE(Globals::showBadge().value());
}

} // namespace
