/*
 * Serves the Google sign-in channel using the local account chooser. "authenticate" opens the
 * chooser over the registrar's view and answers with the chosen account and its id token. If the
 * user cancels, the call fails with a "canceled" PlatformException. initialize, signOut and
 * disconnect answer null at once.
 */
#include "plugins/google_sign_in/google_sign_in_plugin.h"

#include "backend/accounts/account_service.h"
#include "engine/method_channel.h"
#include "engine/plugin_registry.h"
#include "plugins/channel_names.h"
#include "plugins/google_sign_in/account_chooser_dialog.h"

#include <QPointer>

namespace plugins {
namespace {

using backend::accounts::AccountService;

QVariantMap accountMap(const backend::accounts::IdentityAssertion &assertion)
{
    return {{QStringLiteral("id"), assertion.account.id},
            {QStringLiteral("email"), assertion.account.email},
            {QStringLiteral("displayName"), assertion.account.displayName},
            {QStringLiteral("idToken"), assertion.idToken}};
}

// The view is held through a QPointer. If the view is gone, the chooser opens without a parent and
// blocks the whole application. No nonce is passed.
QCoro::Task<QVariant> authenticate(QPointer<QWidget> view)
{
    QCoro::Task<std::optional<backend::accounts::IdentityAssertion>> choice =
        chooseAccount(&AccountService::shared(), QString(backend::accounts::kGoogleProvider), QString(), view.data());
    auto assertion = co_await std::move(choice);
    if (!assertion)
        throw engine::PlatformException(QStringLiteral("canceled"), QStringLiteral("The user canceled the sign-in flow."));
    co_return accountMap(*assertion);
}

} // namespace

void GoogleSignInPlugin::registerWithRegistrar(engine::Registrar *registrar)
{
    // The view is captured once, at registration, and reused for every later authenticate call.
    QPointer<QWidget> view = registrar->view();
    engine::MethodChannel(channels::kGoogleSignIn, registrar->messenger()).setMethodCallHandler([view](engine::MethodCall call) -> QCoro::Task<QVariant> {
        // Nothing needs setting up, so initialize answers null.
        if (call.method == QLatin1String("initialize"))
            co_return QVariant();
        if (call.method == QLatin1String("authenticate"))
        {
            QCoro::Task<QVariant> task = authenticate(view);
            QVariant account = co_await std::move(task);
            co_return account;
        }
        // The local provider keeps no session of its own: signing out of it is immediate.
        if (call.method == QLatin1String("signOut") || call.method == QLatin1String("disconnect"))
            co_return QVariant();
        throw engine::NotImplemented();
    });
}

} // namespace plugins
