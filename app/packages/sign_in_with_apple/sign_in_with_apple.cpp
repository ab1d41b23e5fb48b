/*
 * Asks the platform side, over a method channel, for an Apple ID credential. The scopes and nonce
 * go out as a map, channel failures come back as SignInWithAppleAuthorizationException, and the
 * answer map is read field by field into AuthorizationCredentialAppleID.
 */
#include "packages/sign_in_with_apple/sign_in_with_apple.h"

#include "engine/method_channel.h"
#include "plugins/channel_names.h"

#include <QVariantMap>

namespace sign_in_with_apple {
namespace {

QVariantMap request(const QList<AppleIDAuthorizationScopes> &scopes, const QString &nonce)
{
    QStringList names;
    for (AppleIDAuthorizationScopes scope : scopes)
        names << (scope == AppleIDAuthorizationScopes::email ? QStringLiteral("email") : QStringLiteral("fullName"));
    return {{QStringLiteral("scopes"), names}, {QStringLiteral("nonce"), nonce}};
}

std::optional<QString> optionalText(const QVariantMap &map, const QString &key)
{
    const QVariant v = map.value(key);
    // Only a string value counts; an absent key or a value of any other type gives no value.
    return v.typeId() == QMetaType::QString ? std::optional<QString>(v.toString()) : std::nullopt;
}

} // namespace

QCoro::Task<AuthorizationCredentialAppleID> SignInWithApple::getAppleIDCredential(QList<AppleIDAuthorizationScopes> scopes, QString nonce)
{
    QVariant value;
    try {
        QCoro::Task<QVariant> task = engine::MethodChannel(channels::kSignInWithApple).invokeMethod(QStringLiteral("getAppleIDCredential"), request(scopes, nonce));
        value = co_await std::move(task);
    } catch (const engine::PlatformException &e) {
        throw SignInWithAppleAuthorizationException(e.code(), e.message());
    } catch (const engine::MissingPluginException &e) {
        // A missing platform handler is reported with the code "notHandled" and the exception's
        // own text as its message.
        throw SignInWithAppleAuthorizationException(QStringLiteral("notHandled"), QString::fromUtf8(e.what()));
    }
    const QVariantMap map = value.toMap();
    AuthorizationCredentialAppleID credential;
    // Required fields read from an absent key come out as empty strings rather than failing.
    credential.userIdentifier = map.value(QStringLiteral("userIdentifier")).toString();
    credential.givenName = optionalText(map, QStringLiteral("givenName"));
    credential.familyName = optionalText(map, QStringLiteral("familyName"));
    credential.email = optionalText(map, QStringLiteral("email"));
    credential.authorizationCode = map.value(QStringLiteral("authorizationCode")).toString();
    credential.identityToken = map.value(QStringLiteral("identityToken")).toString();
    co_return credential;
}

} // namespace sign_in_with_apple
