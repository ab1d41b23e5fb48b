// The embedded accounts service: the local identity provider standing in for
// "google.com" and "apple.com" (local accounts that sign identity tokens), and the
// authentication service over it (users, sessions with refresh tokens, ID tokens with
// the "role" claim). State lives in memory on the UI thread; every change is made on the
// worker to the state as the owner-only file holds it at that moment, under the file's
// lock, and written whole, so that what another process over the same folder wrote is
// kept. The signing key has a file of its own (signing_key.h).
#pragma once

#include "backend/service_error.h"

#include "backend/worker.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

namespace backend::accounts {

inline constexpr QLatin1StringView kGoogleProvider{"google.com"};
inline constexpr QLatin1StringView kAppleProvider{"apple.com"};

// A failure with the authentication service's error code ("invalid-credential",
// "requires-recent-login", "no-current-user", ...).
class AuthError : public ServiceError {
public:
    using ServiceError::ServiceError;
};

// Why a display name cannot be used, or nothing when it can: after trimming it holds 1
// to 100 characters, none of them a control, line-separator or text-direction character
// (which would reorder or hide what is shown beside an author's name).
std::optional<QString> displayNameProblem(const QString &displayName);

// An account of the local identity provider, shown by the account chooser.
struct LocalAccount {
    QString id;
    QString displayName;
    QString email;
    bool appleAuthorized = false; // Apple hands out the name only at the first authorisation
};

// What the identity provider returns to the sign-in plug-in.
struct IdentityAssertion {
    QString idToken;
    QString authorizationCode;
    LocalAccount account;
    bool firstAuthorization = false;
};

struct Credential {
    QString providerId;
    QString idToken;
    QString accessToken;
    QString rawNonce;
};

struct User {
    QString uid;
    QString email;
    QString displayName;
    QString providerId;
    QString providerUid;
    QDateTime createdAt;
    QDateTime lastSignInAt;

    QVariantMap toMap() const;
};

struct IdTokenResult {
    QString token;
    QVariantMap claims;
    QDateTime issuedAt;
    QDateTime expiresAt;
    QDateTime authTime;
    QString signInProvider;

    QVariantMap toMap() const;
};

// The signed-in caller as the other services see it.
struct SessionCaller {
    QString uid;
    QString email;
    QString displayName;
    bool isAdmin = false;
};

class AccountService : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // `directory` holds the service's own file; `settingsPath` the back end's settings.
    AccountService(QString directory, QString settingsPath, Clock clock = {});
    ~AccountService() override;

    // The process's service, over engine::dataDirectory().
    static AccountService &shared();

    // How long after a sign-in a deletion is still allowed, unless the back end's
    // settings say otherwise ("recentLoginSeconds").
    static constexpr int kRecentLoginSeconds = 5 * 60;

    // Removes what the back end keeps for a user whose account is being deleted; runs
    // after the recent-sign-in check and before the account goes, so that a failure
    // leaves the account as it was.
    using DeletionHook = std::function<QCoro::Task<>(User)>;
    void setDeletionHook(DeletionHook hook) { m_deletionHook = std::move(hook); }

    // Identity provider.
    QCoro::Task<QList<LocalAccount>> localAccounts();
    QCoro::Task<LocalAccount> createLocalAccount(QString displayName, QString email);
    // `nonce` is put into the token as given (Apple: the hashed nonce).
    QCoro::Task<IdentityAssertion> assertIdentity(QString accountId, QString providerId, QString nonce);

    // Authentication.
    QCoro::Task<User> signInWithCredential(Credential credential);
    QCoro::Task<User> reauthenticate(Credential credential);
    QCoro::Task<std::optional<User>> currentUser();
    QCoro::Task<IdTokenResult> idToken();
    // The name trimmed; "invalid-display-name" when displayNameProblem() finds one.
    QCoro::Task<User> updateDisplayName(QString displayName);
    // Deletes the signed-in account with all its sessions and (through the deletion
    // hook) its documents; "requires-recent-login" when the last sign-in is too old.
    QCoro::Task<> deleteCurrentUser();
    QCoro::Task<> signOut();
    // The refresh token of the current session when this process signed it in (only its
    // hash is kept on disk); only for the program's own plumbing.
    QCoro::Task<QString> currentRefreshToken();
    // Revokes a refresh token if it belongs to `uid`; true when one was revoked.
    QCoro::Task<bool> revokeRefreshToken(QString refreshToken, QString uid);

    // Synchronous snapshot for access checks; nothing when nobody is signed in.
    std::optional<SessionCaller> caller();

signals:
    // The signed-in user's map, or an invalid QVariant after sign-out or deletion.
    void authStateChanged(const QVariant &user);
    // A user signed in for the first time.
    void userCreated(const backend::accounts::User &user);

private:
    struct Session {
        QString uid;
        QDateTime createdAt;
    };
    struct State {
        QList<LocalAccount> localAccounts;
        QHash<QString, User> users;        // by uid
        QHash<QString, Session> sessions;  // by SHA-256 of the refresh token
        QString currentSession; // SHA-256 of this device's refresh token
    };

    QCoro::Task<> ensureLoaded();
    struct Loaded;
    static Loaded readState(const QString &directory, const QString &path, const QString &settings);
    static State readAccounts(const QString &path, bool *olderKey = nullptr);
    void adopt(Loaded loaded);
    // Applies `edit` to the state as the file holds it now (under the file's lock) and
    // writes the result, which becomes the state here; an edit that throws writes nothing.
    using Edit = std::function<void(State &)>;
    QCoro::Task<> change(Edit edit);
    QCoro::Task<> refreshAdministrators();
    // Takes the state as the file holds it now (what another process wrote).
    QCoro::Task<> reread();
    const User *current() const { return currentOf(m_state); }
    static const User *currentOf(const State &state);
    // The user of the state's current session, who must still be `uid` (another process
    // may have signed in or out meanwhile): "no-current-user" otherwise.
    static User &stillSignedIn(State &state, const QString &uid);
    QJsonObject verifyCredential(const Credential &credential) const;
    QDateTime now() const;
    static void dropCurrent(State &state);

    QString m_directory;
    QString m_filePath;
    QString m_settingsPath;
    Clock m_clock;
    backend::Worker m_worker;
    bool m_loaded = false;
    State m_state;
    QByteArray m_key;
    QString m_refreshToken; // of the session this process signed in; never written
    QSet<QString> m_admins;
    DeletionHook m_deletionHook;
};

} // namespace backend::accounts

Q_DECLARE_METATYPE(backend::accounts::User)
