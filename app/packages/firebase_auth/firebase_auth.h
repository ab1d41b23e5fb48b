// Authentication client: the signed-in user, sign-in with a provider's credential,
// sign-out, ID tokens with their claims, and the auth-state stream, all over the channel.
#pragma once

#include "engine/event_channel.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

namespace firebase_auth {

class FirebaseAuthException : public std::runtime_error {
public:
    FirebaseAuthException(QString code, QString message)
        : std::runtime_error((code + QStringLiteral(": ") + message).toStdString())
        , code(std::move(code))
        , message(std::move(message))
    {
    }
    QString code;
    QString message;
};

struct AuthCredential {
    QString providerId;
    QString idToken;
    QString accessToken;
    QString rawNonce;
};

struct GoogleAuthProvider {
    static inline const QString providerId = QStringLiteral("google.com");
    static AuthCredential credential(const QString &idToken) { return {providerId, idToken, {}, {}}; }
};

struct AppleAuthProvider {
    static inline const QString providerId = QStringLiteral("apple.com");
};

class OAuthProvider {
public:
    explicit OAuthProvider(QString providerId)
        : m_providerId(std::move(providerId))
    {
    }
    AuthCredential credential(const QString &idToken, const QString &rawNonce, const QString &accessToken = {}) const
    {
        return {m_providerId, idToken, accessToken, rawNonce};
    }

private:
    QString m_providerId;
};

struct UserInfo {
    QString providerId;
    QString uid;
    QString email;
    QString displayName;
};

struct IdTokenResult {
    QString token;
    QVariantMap claims;
    QString signInProvider;
};

class User {
public:
    QString uid;
    QString email;
    std::optional<QString> displayName;
    QList<UserInfo> providerData;

    static User fromMap(const QVariantMap &map);

    // Each throws FirebaseAuthException.
    QCoro::Task<IdTokenResult> getIdTokenResult(bool forceRefresh = false) const;
    QCoro::Task<> updateDisplayName(QString displayName) const;
    QCoro::Task<> deleteUser() const; // "requires-recent-login" when the sign-in is old
    QCoro::Task<> reauthenticateWithProvider(QString providerId) const;
    QCoro::Task<> reauthenticateWithCredential(AuthCredential credential) const;

    bool operator==(const User &other) const { return uid == other.uid && email == other.email && displayName == other.displayName; }
};

struct UserCredential {
    User user;
};

class FirebaseAuth : public QObject {
    Q_OBJECT
public:
    static FirebaseAuth *instance();

    // The user as last reported by the service (nothing before the first report).
    std::optional<User> currentUser() const { return m_currentUser; }
    // Asks the service for the signed-in user and keeps it.
    QCoro::Task<std::optional<User>> reloadCurrentUser();

    QCoro::Task<UserCredential> signInWithCredential(AuthCredential credential);
    QCoro::Task<> signOut();

    // The current user (or nothing) at once, then every sign-in and sign-out.
    std::unique_ptr<engine::EventSubscription> authStateChanges(std::function<void(const std::optional<User> &)> onChange);

    void setCurrentUser(const std::optional<User> &user);

signals:
    void currentUserChanged();

private:
    FirebaseAuth() = default;
    std::optional<User> m_currentUser;
};

} // namespace firebase_auth
