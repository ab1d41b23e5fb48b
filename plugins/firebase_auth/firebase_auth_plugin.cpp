/*
 * Serves the authentication channel and the auth-state stream from the shared account service.
 * Method calls are dispatched by name in handle. Credentials come from the call's arguments,
 * except for provider re-authentication, which runs the interactive account chooser over the
 * host's view. An AuthError from any path becomes a PlatformException with the same code and
 * message. Each stream listener gets the current user first and then every authStateChanged value,
 * through a connection it holds until it cancels.
 */
#include "plugins/firebase_auth/firebase_auth_plugin.h"

#include "backend/accounts/account_service.h"
#include "backend/accounts/tokens.h"
#include "backend/functions/functions_service.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "engine/plugin_registry.h"
#include "engine/task_helpers.h"
#include "plugins/channel_names.h"
#include "plugins/google_sign_in/account_chooser_dialog.h"

#include <QPointer>

namespace plugins {
namespace {

using backend::accounts::AccountService;
using backend::accounts::AuthError;
using backend::accounts::Credential;

Credential credentialFrom(const engine::MethodCall &call)
{
    // Missing arguments become empty strings. The four values fill the Credential positionally:
    // provider, ID token, access token, raw nonce.
    return {call.argument(QStringLiteral("providerId")).toString(), call.argument(QStringLiteral("idToken")).toString(),
            call.argument(QStringLiteral("accessToken")).toString(), call.argument(QStringLiteral("rawNonce")).toString()};
}

Credential makeCredential(const QString &providerId, const backend::accounts::IdentityAssertion &assertion, const QString &rawNonce)
{
    // The assertion's authorization code goes into the third position, the same one that
    // credentialFrom fills from the accessToken argument.
    return Credential{providerId, assertion.idToken, assertion.authorizationCode, rawNonce};
}

QVariant userOrNull(const std::optional<backend::accounts::User> &user)
{
    return user ? QVariant(user->toMap()) : QVariant();
}

// Re-authentication through the provider's own interactive flow (the account chooser).
QCoro::Task<QVariant> reauthenticateWithProvider(AccountService *service, QString providerId, QPointer<QWidget> view)
{
    QString rawNonce;
    QString hashed;
    // Only the Apple provider gets a nonce: the chooser receives its SHA-256 hex hash, and the
    // service later receives the raw value in the credential. For other providers, both stay
    // empty.
    if (providerId == backend::accounts::kAppleProvider) {
        rawNonce = backend::accounts::randomToken(24);
        hashed = backend::accounts::sha256Hex(rawNonce);
    }
    // The view may have been destroyed by now, in which case chooseAccount is passed null.
    QCoro::Task<std::optional<backend::accounts::IdentityAssertion>> choice = chooseAccount(service, providerId, hashed, view.data());
    auto assertion = co_await std::move(choice);
    // An empty result means the chooser was dismissed. It is reported as web-context-canceled, and
    // the service is never called.
    if (!assertion)
        throw engine::PlatformException(QStringLiteral("web-context-canceled"), QStringLiteral("The interaction was cancelled by the user."));
    Credential credential = makeCredential(providerId, *assertion, rawNonce);
    const auto user = co_await service->reauthenticate(std::move(credential));
    co_return user.toMap();
}

QCoro::Task<QVariant> handle(AccountService *service, engine::MethodCall call, QPointer<QWidget> view)
{
    const QString &m = call.method;
    if (m == QLatin1String("currentUser")) {
        const auto user = co_await service->currentUser();
        co_return userOrNull(user);
    }
    if (m == QLatin1String("signInWithCredential")) {
        Credential credential = credentialFrom(call);
        const auto user = co_await service->signInWithCredential(std::move(credential));
        co_return user.toMap();
    }
    if (m == QLatin1String("reauthenticateWithCredential")) {
        Credential credential = credentialFrom(call);
        const auto user = co_await service->reauthenticate(std::move(credential));
        co_return user.toMap();
    }
    if (m == QLatin1String("reauthenticateWithProvider"))
    {
        QCoro::Task<QVariant> task = reauthenticateWithProvider(service, call.argument(QStringLiteral("providerId")).toString(), view);
        QVariant user = co_await std::move(task);
        co_return user;
    }
    if (m == QLatin1String("getIdTokenResult")) {
        const auto result = co_await service->idToken();
        co_return result.toMap();
    }
    if (m == QLatin1String("updateDisplayName")) {
        QCoro::Task<backend::accounts::User> task = service->updateDisplayName(call.argument(QStringLiteral("displayName")).toString());
        const auto user = co_await std::move(task);
        co_return user.toMap();
    }
    // deleteUser and signOut both answer null on success.
    if (m == QLatin1String("deleteUser")) {
        co_await service->deleteCurrentUser();
        co_return QVariant();
    }
    if (m == QLatin1String("signOut")) {
        co_await service->signOut();
        co_return QVariant();
    }
    // An unknown method name gets the not-implemented answer.
    throw engine::NotImplemented();
}

// Each listener first gets the current user (or null), then every sign-in and sign-out.
class AuthStateHandler : public engine::StreamHandler {
public:
    explicit AuthStateHandler(AccountService *service)
        : m_service(service)
    {
    }
    void onListen(const QVariant &, const std::shared_ptr<engine::EventSink> &sink) override
    {
        // The current user is looked up without blocking onListen. It is sent only if the sink is
        // still active when the lookup finishes.
        engine::startDetached(sendCurrent(m_service, sink), QStringLiteral("auth state"));
        // The connection is held in a shared_ptr so that onCancel can disconnect exactly this
        // listener's slot. Using m_service as the context ends the slot if the service is
        // destroyed.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(m_service, &AccountService::authStateChanged, m_service, [sink](const QVariant &user) {
            if (sink->isActive())
                sink->success(user);
        });
        m_connections.emplace_back(sink, connection);
    }
    void onCancel(const std::shared_ptr<engine::EventSink> &sink) override
    {
        // Removes every entry for this sink, so a sink that listened twice is fully disconnected.
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            if (it->first == sink) {
                QObject::disconnect(*it->second);
                it = m_connections.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    static QCoro::Task<> sendCurrent(AccountService *service, std::shared_ptr<engine::EventSink> sink)
    {
        const auto user = co_await service->currentUser();
        if (sink->isActive())
            sink->success(userOrNull(user));
    }

    AccountService *m_service;
    std::vector<std::pair<std::shared_ptr<engine::EventSink>, std::shared_ptr<QMetaObject::Connection>>> m_connections;
};

} // namespace

void FirebaseAuthPlugin::registerWithRegistrar(engine::Registrar *registrar)
{
    backend::functions::installBackEnd(); // the store learns the signed-in caller
    AccountService *service = &AccountService::shared();
    QPointer<QWidget> view = registrar->view();
    // The try covers the awaited task, so an AuthError thrown inside any handled method is
    // translated, not only one thrown before the first suspension.
    engine::MethodChannel(channels::kFirebaseAuth, registrar->messenger()).setMethodCallHandler([service, view](engine::MethodCall call) -> QCoro::Task<QVariant> {
        try {
            QCoro::Task<QVariant> task = handle(service, std::move(call), view);
            QVariant result = co_await std::move(task);
            co_return result;
        } catch (const AuthError &error) {
            throw engine::PlatformException(error.code(), error.message());
        }
    });
    engine::EventChannel(channels::kFirebaseAuthState, registrar->messenger()).setStreamHandler(std::make_shared<AuthStateHandler>(service));
}

} // namespace plugins
