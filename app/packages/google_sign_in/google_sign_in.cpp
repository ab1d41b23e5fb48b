/*
 * Each sign-in operation is one argument-free call on the sign-in method channel, with channel
 * errors turned into GoogleSignInException. authenticate copies the answer's fields into an
 * account.
 */
#include "packages/google_sign_in/google_sign_in.h"

#include "engine/method_channel.h"
#include "plugins/channel_names.h"

namespace google_sign_in {
namespace {

QCoro::Task<QVariant> invoke(QString method)
{
    try {
        // Awaiting inside the try also catches errors raised while the call is pending.
        QCoro::Task<QVariant> task = engine::MethodChannel(channels::kGoogleSignIn).invokeMethod(method);
        QVariant result = co_await std::move(task);
        co_return result;
    } catch (const engine::PlatformException &e) {
        // The platform's code is kept, so "canceled" reaches the caller unchanged.
        throw GoogleSignInException(e.code(), e.message());
    } catch (const engine::MissingPluginException &e) {
        // A missing plug-in is reported under the code "unavailable".
        throw GoogleSignInException(QStringLiteral("unavailable"), QString::fromUtf8(e.what()));
    }
}

} // namespace

GoogleSignIn &GoogleSignIn::instance()
{
    // A function-local static, so every caller shares this one instance.
    static GoogleSignIn signIn;
    return signIn;
}

QCoro::Task<> GoogleSignIn::initialize()
{
    QCoro::Task<QVariant> task = invoke(QStringLiteral("initialize"));
    co_await std::move(task);
}

QCoro::Task<GoogleSignInAccount> GoogleSignIn::authenticate()
{
    QCoro::Task<QVariant> task = invoke(QStringLiteral("authenticate"));
    const QVariant value = co_await std::move(task);
    // A missing field, or an answer that is not a map, leaves that account field empty rather than
    // failing. idToken is read from the top level of the answer into the nested authentication.
    const QVariantMap map = value.toMap();
    GoogleSignInAccount account;
    account.id = map.value(QStringLiteral("id")).toString();
    account.email = map.value(QStringLiteral("email")).toString();
    account.displayName = map.value(QStringLiteral("displayName")).toString();
    account.authentication.idToken = map.value(QStringLiteral("idToken")).toString();
    co_return account;
}

QCoro::Task<> GoogleSignIn::signOut()
{
    QCoro::Task<QVariant> task = invoke(QStringLiteral("signOut"));
    co_await std::move(task);
}

} // namespace google_sign_in
