/*
 * Wraps the authentication channel. Every call goes through invoke, which maps channel failures to
 * FirebaseAuthException, and answers are turned into User values by fromMap. The single
 * FirebaseAuth instance keeps the last known user. Sign-in, sign-out, display-name updates,
 * deletion, reloads and each auth-state event all feed setCurrentUser, which emits
 * currentUserChanged only when the user differs.
 */
#include "packages/firebase_auth/firebase_auth.h"

#include "engine/method_channel.h"
#include "plugins/channel_names.h"

namespace firebase_auth {
namespace {

// Channel failures become the client's typed error; calls never let another kind through.
QCoro::Task<QVariant> invoke(QString method, QVariant arguments = {})
{
    try {
        QCoro::Task<QVariant> task = engine::MethodChannel(channels::kFirebaseAuth).invokeMethod(method, arguments);
        QVariant result = co_await std::move(task);
        co_return result;
    } catch (const engine::PlatformException &e) {
        throw FirebaseAuthException(e.code(), e.message());
    } catch (const engine::MissingPluginException &e) {
        throw FirebaseAuthException(QStringLiteral("unavailable"), QString::fromUtf8(e.what()));
    }
}

// All four fields are sent every time, empty ones included.
QVariantMap credentialMap(const AuthCredential &c)
{
    return {{QStringLiteral("providerId"), c.providerId},
            {QStringLiteral("idToken"), c.idToken},
            {QStringLiteral("accessToken"), c.accessToken},
            {QStringLiteral("rawNonce"), c.rawNonce}};
}

QVariantMap single(const QString &key, const QVariant &value)
{
    QVariantMap map;
    map.insert(key, value);
    return map;
}

// Any reply that is not a map, such as a null one, means no user.
std::optional<User> userOrNothing(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return User::fromMap(value.toMap());
}

} // namespace

User User::fromMap(const QVariantMap &map)
{
    User user;
    user.uid = map.value(QStringLiteral("uid")).toString();
    user.email = map.value(QStringLiteral("email")).toString();
    const QVariant name = map.value(QStringLiteral("displayName"));
    // A null or absent name leaves the optional empty. So under operator==, a user with no name
    // differs from one whose name is an empty string.
    if (name.typeId() == QMetaType::QString)
        user.displayName = name.toString();
    // A missing providerData gives an empty list. An entry that is not a map gives a UserInfo with
    // all fields empty.
    for (const QVariant &entry : map.value(QStringLiteral("providerData")).toList()) {
        const QVariantMap p = entry.toMap();
        user.providerData.append({p.value(QStringLiteral("providerId")).toString(), p.value(QStringLiteral("uid")).toString(),
                                  p.value(QStringLiteral("email")).toString(), p.value(QStringLiteral("displayName")).toString()});
    }
    return user;
}

QCoro::Task<IdTokenResult> User::getIdTokenResult(bool forceRefresh) const
{
    QCoro::Task<QVariant> task = invoke(QStringLiteral("getIdTokenResult"), single(QStringLiteral("forceRefresh"), forceRefresh));
    const QVariant value = co_await std::move(task);
    // A reply that is not a map yields an empty token and empty claims, not an error.
    const QVariantMap map = value.toMap();
    IdTokenResult result;
    result.token = map.value(QStringLiteral("token")).toString();
    result.claims = map.value(QStringLiteral("claims")).toMap();
    result.signInProvider = map.value(QStringLiteral("signInProvider")).toString();
    co_return result;
}

QCoro::Task<> User::updateDisplayName(QString displayName) const
{
    QCoro::Task<QVariant> task = invoke(QStringLiteral("updateDisplayName"), single(QStringLiteral("displayName"), displayName));
    const QVariant updated = co_await std::move(task);
    // The reply replaces the kept user, so a reply that is not a map clears it.
    FirebaseAuth::instance()->setCurrentUser(userOrNothing(updated));
}

QCoro::Task<> User::deleteUser() const
{
    QCoro::Task<QVariant> task = invoke(QStringLiteral("deleteUser"));
    co_await std::move(task);
    // The user is cleared only after the service confirms. A failure such as
    // "requires-recent-login" throws before this line and keeps the user.
    FirebaseAuth::instance()->setCurrentUser(std::nullopt);
}

QCoro::Task<> User::reauthenticateWithProvider(QString providerId) const
{
    QCoro::Task<QVariant> task = invoke(QStringLiteral("reauthenticateWithProvider"), single(QStringLiteral("providerId"), providerId));
    // Reauthentication leaves the kept user untouched.
    co_await std::move(task);
}

QCoro::Task<> User::reauthenticateWithCredential(AuthCredential credential) const
{
    QCoro::Task<QVariant> task = invoke(QStringLiteral("reauthenticateWithCredential"), credentialMap(credential));
    co_await std::move(task);
}

FirebaseAuth *FirebaseAuth::instance()
{
    // Created once and never deleted, so it lives for the whole process.
    static FirebaseAuth *auth = new FirebaseAuth();
    return auth;
}

void FirebaseAuth::setCurrentUser(const std::optional<User> &user)
{
    // User's operator== compares only uid, email and displayName. A change in providerData alone
    // is neither stored nor signalled.
    if (user == m_currentUser)
        return;
    m_currentUser = user;
    emit currentUserChanged();
}

QCoro::Task<std::optional<User>> FirebaseAuth::reloadCurrentUser()
{
    QCoro::Task<QVariant> task = invoke(QStringLiteral("currentUser"));
    const QVariant value = co_await std::move(task);
    std::optional<User> user = userOrNothing(value);
    setCurrentUser(user);
    co_return user;
}

QCoro::Task<UserCredential> FirebaseAuth::signInWithCredential(AuthCredential credential)
{
    QCoro::Task<QVariant> task = invoke(QStringLiteral("signInWithCredential"), credentialMap(credential));
    const QVariant value = co_await std::move(task);
    UserCredential result;
    // The reply is read as a map without a type check, so a non-map reply gives a user with an
    // empty uid.
    result.user = User::fromMap(value.toMap());
    setCurrentUser(result.user);
    co_return result;
}

QCoro::Task<> FirebaseAuth::signOut()
{
    QCoro::Task<QVariant> task = invoke(QStringLiteral("signOut"));
    co_await std::move(task);
    setCurrentUser(std::nullopt);
}

// Each event updates the kept user before the callback runs, so currentUser() already matches the
// value passed to onChange.
std::unique_ptr<engine::EventSubscription> FirebaseAuth::authStateChanges(std::function<void(const std::optional<User> &)> onChange)
{
    return engine::EventChannel(channels::kFirebaseAuthState).listen({}, [this, onChange](const QVariant &value) {
        const std::optional<User> user = userOrNothing(value);
        setCurrentUser(user);
        if (onChange)
            onChange(user);
    });
}

} // namespace firebase_auth
