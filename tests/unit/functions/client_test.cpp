/*
 * Drives the callable-functions client through its method channel in two ways. First, handlers set
 * in the test either stall past a short timeout or throw, to show that the error's code and
 * message reach the caller as a FirebaseFunctionsException. Then the real auth and functions
 * plugins are registered, to show that a call runs as the signed-in user and not as the address in
 * its payload. callError reduces each call to "code: message" or "(no error)", so results compare
 * as strings. The second test must sign in between its two calls, and it signs out at the end.
 */
#include "backend/accounts/account_service.h"
#include "backend/documents/document_store.h"
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "engine/plugin_registry.h"
#include "packages/cloud_functions/cloud_functions.h"
#include "packages/firebase_auth/firebase_auth.h"
#include "plugins/channel_names.h"
#include "plugins/cloud_functions/cloud_functions_plugin.h"
#include "plugins/firebase_auth/firebase_auth_plugin.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <qcoro/qcorotimer.h>

using cloud_functions::FirebaseFunctions;
using cloud_functions::FirebaseFunctionsException;
using cloud_functions::HttpsCallableOptions;
using testing_support::run;

namespace {

// Returns "(no error)" only when the call completes. Exceptions of any other type are not caught
// here and fail the test.
QString callError(const cloud_functions::HttpsCallable &callable, const QVariant &data)
{
    try {
        run(callable.call(data));
    } catch (const FirebaseFunctionsException &e) {
        return e.code + QStringLiteral(": ") + e.message;
    }
    return QStringLiteral("(no error)");
}

QCoro::Task<QVariant> answerLate(engine::MethodCall)
{
    // The single-shot timer waits three seconds, far past the 50 ms timeout set on the callable,
    // so the client gives up before this handler answers.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(std::chrono::seconds(3));
    co_await timer;
    co_return QStringLiteral("too late");
}

QCoro::Task<QVariant> refuse(engine::MethodCall call)
{
    // The message carries the "name" argument of the call, so a result of "Not yours: deletePost"
    // also shows that the function's name reached the handler.
    throw engine::PlatformException(QStringLiteral("permission-denied"), QStringLiteral("Not yours: ") + call.argument(QStringLiteral("name")).toString());
    // This line is never reached. The co_return is what makes the function a coroutine, so it can
    // be installed as a handler.
    co_return {};
}

TEST(CallableClient, FailuresReachTheCallerWithTheirCodeAndMessage)
{
    const engine::MethodChannel channel(channels::kCloudFunctions);
    HttpsCallableOptions quick;
    quick.timeout = std::chrono::milliseconds(50);
    const auto callable = FirebaseFunctions::instanceFor(QStringLiteral("europe-central2")).httpsCallable(QStringLiteral("deletePost"), quick);
    EXPECT_EQ(callable.region(), QStringLiteral("europe-central2"));

    channel.setMethodCallHandler(&answerLate);
    // The expired timeout comes back with the code deadline-exceeded and the message
    // DEADLINE_EXCEEDED.
    EXPECT_EQ(callError(callable, {}), QStringLiteral("deadline-exceeded: DEADLINE_EXCEEDED"));

    channel.setMethodCallHandler(&refuse);
    EXPECT_EQ(callError(callable, {}), QStringLiteral("permission-denied: Not yours: deletePost"));
}

TEST(CallableClient, TheSessionsUserIsTheCallerEndToEnd)
{
    // Registers both plugins on the engine's messenger, so that the sign-in and the callable below
    // have handlers behind their channels.
    engine::BasicPluginRegistry registry(engine::Engine::instance()->messenger(), nullptr);
    plugins::FirebaseAuthPlugin::registerWithRegistrar(registry.registrarForPlugin(QStringLiteral("FirebaseAuthPlugin")));
    plugins::CloudFunctionsPlugin::registerWithRegistrar(registry.registrarForPlugin(QStringLiteral("CloudFunctionsPlugin")));

    HttpsCallableOptions options;
    options.timeout = std::chrono::seconds(5);
    const auto save = FirebaseFunctions::instanceFor(QStringLiteral("europe-central2")).httpsCallable(QStringLiteral("saveUserFavourite"), options);
    const QVariantMap payload{{QStringLiteral("userEmail"), QStringLiteral("victim@example.org")},
                              {QStringLiteral("typeOfFavourite"), 1},
                              {QStringLiteral("id"), QStringLiteral("7")}};
    // With nobody signed in, the same payload is refused as unauthenticated.
    EXPECT_TRUE(callError(save, payload).startsWith(QStringLiteral("unauthenticated")));

    auto &accounts = backend::accounts::AccountService::shared();
    const auto account = run(accounts.createLocalAccount(QStringLiteral("Ayub"), QStringLiteral("ayub@example.org")));
    const auto assertion = run(accounts.assertIdentity(account.id, QStringLiteral("google.com"), QString()));
    auto *auth = firebase_auth::FirebaseAuth::instance();
    const auto credential = run(auth->signInWithCredential(firebase_auth::GoogleAuthProvider::credential(assertion.idToken)));
    EXPECT_EQ(credential.user.email, QStringLiteral("ayub@example.org"));
    ASSERT_TRUE(auth->currentUser().has_value());
    // The new account's token carries no role claim, so Ayub calls as an ordinary user.
    EXPECT_FALSE(run(auth->currentUser()->getIdTokenResult()).claims.contains(QStringLiteral("role")));

    EXPECT_EQ(callError(save, payload), QStringLiteral("(no error)"));
    auto &store = backend::documents::DocumentStore::shared();
    using backend::documents::Caller;
    // The favourite is stored under Ayub's own address, and type 1 maps to the tarkun document.
    // The address given in the payload gets nothing, as the next check shows.
    EXPECT_EQ(run(store.get(QStringLiteral("users/ayub@example.org/favourites/tarkun"), Caller::server())).data.value(QStringLiteral("ids")).toList(),
              QVariantList{QStringLiteral("7")});
    EXPECT_FALSE(run(store.get(QStringLiteral("users/victim@example.org/favourites/tarkun"), Caller::server())).exists);

    run(auth->signOut());
    EXPECT_FALSE(auth->currentUser().has_value());
    // After signOut, even a reload of the current user finds nobody.
    EXPECT_FALSE(run(auth->reloadCurrentUser()).has_value());
}

} // namespace
