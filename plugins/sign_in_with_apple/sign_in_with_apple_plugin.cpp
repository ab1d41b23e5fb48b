/*
 * Answers the sign-in channel with a credential from the local account chooser. "isAvailable"
 * always answers true. "getAppleIDCredential" runs the chooser for the account service's provider
 * constant and turns a canceled choice into a "canceled" error. A chosen identity becomes a map of
 * the credential's fields.
 */
#include "plugins/sign_in_with_apple/sign_in_with_apple_plugin.h"

#include "backend/accounts/account_service.h"
#include "engine/method_channel.h"
#include "engine/plugin_registry.h"
#include "plugins/channel_names.h"
#include "plugins/google_sign_in/account_chooser_dialog.h"

#include <QPointer>

namespace plugins {
namespace {

using backend::accounts::AccountService;

// The user identifier, identity token and authorization code are always present. E-mail and names
// are added only when the requested scopes name them.
QVariantMap credentialMap(const backend::accounts::IdentityAssertion &assertion, const QStringList &scopes)
{
    QVariantMap credential{{QStringLiteral("userIdentifier"), assertion.account.id},
                           {QStringLiteral("identityToken"), assertion.idToken},
                           {QStringLiteral("authorizationCode"), assertion.authorizationCode}};
    // As with Apple, the name and e-mail address come only with the first authorisation.
    if (assertion.firstAuthorization) {
        if (scopes.contains(QStringLiteral("email")))
            credential.insert(QStringLiteral("email"), assertion.account.email);
        if (scopes.contains(QStringLiteral("fullName"))) {
            const QString name = assertion.account.displayName;
            // The display name splits at its first space: "Ada King Lovelace" gives the given name
            // "Ada" and the family name "King Lovelace". "Ada" alone gives only a given name.
            const qsizetype space = name.indexOf(QLatin1Char(' '));
            credential.insert(QStringLiteral("givenName"), space < 0 ? name : name.left(space));
            if (space >= 0)
                credential.insert(QStringLiteral("familyName"), name.mid(space + 1));
        }
    }
    return credential;
}

// Takes its arguments by value so they stay valid across the suspension at co_await. The call's
// "nonce" argument reaches the chooser unchanged.
QCoro::Task<QVariant> appleIdCredential(QString hashedNonce, QStringList scopes, QPointer<QWidget> view)
{
    QCoro::Task<std::optional<backend::accounts::IdentityAssertion>> choice =
        chooseAccount(&AccountService::shared(), QString(backend::accounts::kAppleProvider), hashedNonce, view.data());
    auto assertion = co_await std::move(choice);
    // An empty optional means no account was chosen.
    if (!assertion)
        throw engine::PlatformException(QStringLiteral("canceled"), QStringLiteral("The user canceled the authorization."));
    co_return credentialMap(*assertion, scopes);
}

} // namespace

void SignInWithApplePlugin::registerWithRegistrar(engine::Registrar *registrar)
{
    QPointer<QWidget> view = registrar->view();
    engine::MethodChannel(channels::kSignInWithApple, registrar->messenger()).setMethodCallHandler([view](engine::MethodCall call) -> QCoro::Task<QVariant> {
        if (call.method == QLatin1String("isAvailable"))
            co_return true;
        if (call.method == QLatin1String("getAppleIDCredential")) {
            const QString nonce = call.argument(QStringLiteral("nonce")).toString();
            const QStringList scopes = call.argument(QStringLiteral("scopes")).toStringList();
            QCoro::Task<QVariant> task = appleIdCredential(nonce, scopes, view);
            QVariant credential = co_await std::move(task);
            co_return credential;
        }
        throw engine::NotImplemented();
    });
}

} // namespace plugins
