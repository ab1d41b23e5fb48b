/*
 * Keeps local sign-in accounts, users and sessions in one JSON file (accounts.json in the accounts
 * folder) and signs identity and ID tokens with a key loaded alongside it. Every public coroutine
 * first awaits ensureLoaded, which reads the administrators, the signing key and the file through
 * m_worker and adopts them once. Every write goes through change, which rereads the file under its
 * lock, applies an edit to that fresh state, writes it atomically and takes what it wrote as
 * m_state, so processes sharing the file keep each other's edits. Sessions are stored under the
 * SHA-256 hex of their refresh token; the raw token stays only in m_refreshToken. assertIdentity
 * mints an identity token, signInWithCredential verifies it and opens a session, and idToken signs
 * claims for the current user.
 */
#include "backend/accounts/account_service.h"

#include "backend/accounts/backend_settings.h"
#include "backend/accounts/signing_key.h"
#include "backend/damaged_files.h"
#include "backend/accounts/tokens.h"
#include "backend/file_lock.h"
#include "engine/data_directory.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

namespace backend::accounts {

// What readState gathers for adopt to move into the service; olderKey stays false unless
// readAccounts finds a "key" member in a file it could parse.
struct AccountService::Loaded {
    State state;
    QSet<QString> admins;
    QByteArray key;
    bool olderKey = false; // the file still carries a key of an older build
};

namespace {

// Identity tokens from assertIdentity live 600 seconds: issued at second 1000, exp is 1600, and
// verifyCredential refuses them from second 1601 on.
constexpr int kIdentityTokenSeconds = 10 * 60;
// ID tokens from idToken expire 3600 seconds after issuedAt.
constexpr int kIdTokenSeconds = 60 * 60;
// verifyCredential accepts only kIdentityIssuer, so an ID token, though signed with the same
// m_key, is never taken as a sign-in credential.
const QString kIdentityIssuer = QStringLiteral("lumivar-local-identity");
const QString kAuthIssuer = QStringLiteral("lumivar-accounts");

// Stored in UTC with milliseconds, the format parseTime reads back.
QString isoTime(const QDateTime &t)
{
    return t.toUTC().toString(Qt::ISODateWithMs);
}

// A missing or non-string value parses to an invalid QDateTime.
QDateTime parseTime(const QJsonValue &v)
{
    return QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
}

// Twenty-eight characters, each picked from the 62 letters and digits; bounded(62) gives 0..61, so
// the terminating NUL at index 62 is never picked.
QString newUid()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString uid;
    for (int i = 0; i < 28; ++i)
        uid += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(62)]);
    return uid;
}

// Writes the members readAccounts reads, but never "key" or "currentRefreshToken"; rewriting an
// older file through here is what drops them.
QJsonObject encodeState(const auto &state)
{
    QJsonObject root;
    QJsonArray accounts;
    for (const LocalAccount &a : state.localAccounts)
        accounts.append(QJsonObject{{QStringLiteral("id"), a.id},
                                    {QStringLiteral("displayName"), a.displayName},
                                    {QStringLiteral("email"), a.email},
                                    {QStringLiteral("appleAuthorized"), a.appleAuthorized}});
    root[QStringLiteral("localAccounts")] = accounts;
    QJsonArray users;
    for (const User &u : state.users)
        users.append(QJsonObject{{QStringLiteral("uid"), u.uid},
                                 {QStringLiteral("email"), u.email},
                                 {QStringLiteral("displayName"), u.displayName},
                                 {QStringLiteral("providerId"), u.providerId},
                                 {QStringLiteral("providerUid"), u.providerUid},
                                 {QStringLiteral("createdAt"), isoTime(u.createdAt)},
                                 {QStringLiteral("lastSignInAt"), isoTime(u.lastSignInAt)}});
    root[QStringLiteral("users")] = users;
    QJsonObject sessions;
    for (auto it = state.sessions.begin(); it != state.sessions.end(); ++it)
        sessions[it.key()] = QJsonObject{{QStringLiteral("uid"), it->uid}, {QStringLiteral("createdAt"), isoTime(it->createdAt)}};
    root[QStringLiteral("sessions")] = sessions;
    root[QStringLiteral("currentSession")] = state.currentSession;
    return root;
}

bool validEmail(const QString &email)
{
    static const QRegularExpression re(QStringLiteral(R"(^[^@\s/]+@[^@\s/]+\.[^@\s/]+$)"));
    return email.size() <= 254 && re.match(email).hasMatch();
}


// Built outside the coroutines: GCC 12 mishandles braced temporaries inside them.
LocalAccount makeLocalAccount(const QString &displayName, const QString &email)
{
    // A new account has a random id and is not yet Apple-authorised; assertIdentity sets that flag
    // on its first Apple assertion.
    return LocalAccount{randomToken(12), displayName, email, false};
}

// The new user's name comes from the payload's "name", which identityPayload sets only for Google,
// so an Apple sign-in creates a user with an empty display name; both times start at the sign-in
// moment.
User makeUser(const QJsonObject &payload, const QString &providerId, const QDateTime &at)
{
    return User{newUid(), payload.value(QStringLiteral("email")).toString(), payload.value(QStringLiteral("name")).toString(),
                providerId, payload.value(QStringLiteral("sub")).toString(), at, at};
}

// Shaped like a provider's identity token: aud is the provider id and sub the local account id.
// The nonce goes in exactly as given; for Apple, verifyCredential later expects it to be the
// SHA-256 hex of the raw nonce.
QJsonObject identityPayload(const LocalAccount &account, const QString &providerId, const QString &nonce, const QDateTime &issued)
{
    QJsonObject payload{{QStringLiteral("iss"), kIdentityIssuer},
                        {QStringLiteral("aud"), providerId},
                        {QStringLiteral("sub"), account.id},
                        {QStringLiteral("email"), account.email},
                        {QStringLiteral("iat"), issued.toSecsSinceEpoch()},
                        {QStringLiteral("exp"), issued.toSecsSinceEpoch() + kIdentityTokenSeconds}};
    if (providerId == kGoogleProvider)
        payload[QStringLiteral("name")] = account.displayName;
    if (!nonce.isEmpty())
        payload[QStringLiteral("nonce")] = nonce;
    return payload;
}

// sub and user_id both carry the uid; iat, exp and auth_time come from the result idToken fills,
// and the name claim is left out when the display name is empty.
QJsonObject idTokenPayload(const User &user, const IdTokenResult &result, bool admin)
{
    QJsonObject payload{{QStringLiteral("iss"), kAuthIssuer},
                        {QStringLiteral("sub"), user.uid},
                        {QStringLiteral("user_id"), user.uid},
                        {QStringLiteral("email"), user.email},
                        {QStringLiteral("iat"), result.issuedAt.toSecsSinceEpoch()},
                        {QStringLiteral("exp"), result.expiresAt.toSecsSinceEpoch()},
                        {QStringLiteral("auth_time"), result.authTime.toSecsSinceEpoch()},
                        {QStringLiteral("firebase"), QJsonObject{{QStringLiteral("sign_in_provider"), user.providerId}}}};
    if (!user.displayName.isEmpty())
        payload[QStringLiteral("name")] = user.displayName;
    // The role comes from the back end's settings only; nothing the client sends changes it.
    if (admin)
        payload[QStringLiteral("role")] = QStringLiteral("admin");
    return payload;
}

} // namespace

// Checks the trimmed name. Its length is counted in code points, so a character outside the BMP
// counts once: 100 such characters pass though they take 200 UTF-16 units, and 101 fail.
std::optional<QString> displayNameProblem(const QString &displayName)
{
    const QString name = displayName.trimmed();
    const QList<uint> characters = name.toUcs4();
    if (characters.isEmpty() || characters.size() > 100)
        return QStringLiteral("Enter a name of 1 to 100 characters.");
    // Walks UTF-16 units: a high surrogate passes only when a low one follows, a low one only when
    // a high one precedes it.
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const bool brokenHalf = (c.isHighSurrogate() && !(i + 1 < name.size() && name.at(i + 1).isLowSurrogate()))
            || (c.isLowSurrogate() && !(i > 0 && name.at(i - 1).isHighSurrogate()));
        const char16_t u = c.unicode();
        // The bidirectional embedding, override and isolate controls, the left-to-right and
        // right-to-left marks and the Arabic letter mark.
        const bool direction = (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F || u == 0x061C;
        const QChar::Category category = c.category();
        if (brokenHalf || direction || category == QChar::Other_Control || category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            return QStringLiteral("A name may not hold control or text-direction characters.");
    }
    return std::nullopt;
}

// One providerData entry mirrors the user's provider; an empty display name becomes a null
// QVariant, and times are milliseconds since the epoch.
QVariantMap User::toMap() const
{
    QVariantMap provider{{QStringLiteral("providerId"), providerId},
                         {QStringLiteral("uid"), providerUid},
                         {QStringLiteral("email"), email},
                         {QStringLiteral("displayName"), displayName.isEmpty() ? QVariant() : QVariant(displayName)}};
    return {{QStringLiteral("uid"), uid},
            {QStringLiteral("email"), email},
            {QStringLiteral("displayName"), displayName.isEmpty() ? QVariant() : QVariant(displayName)},
            {QStringLiteral("providerData"), QVariantList{provider}},
            {QStringLiteral("creationTime"), createdAt.toMSecsSinceEpoch()},
            {QStringLiteral("lastSignInTime"), lastSignInAt.toMSecsSinceEpoch()}};
}

// Times here are milliseconds since the epoch, while the token's own claims use seconds.
QVariantMap IdTokenResult::toMap() const
{
    return {{QStringLiteral("token"), token},
            {QStringLiteral("claims"), claims},
            {QStringLiteral("issuedAtTime"), issuedAt.toMSecsSinceEpoch()},
            {QStringLiteral("expirationTime"), expiresAt.toMSecsSinceEpoch()},
            {QStringLiteral("authTime"), authTime.toMSecsSinceEpoch()},
            {QStringLiteral("signInProvider"), signInProvider}};
}

// With no clock given, now() falls back to the current UTC time; tests pass a clock to fix the
// time.
AccountService::AccountService(QString directory, QString settingsPath, Clock clock)
    : m_directory(std::move(directory))
    , m_filePath(QDir(m_directory).filePath(QStringLiteral("accounts.json")))
    , m_settingsPath(std::move(settingsPath))
    , m_clock(std::move(clock))
{
}

AccountService::~AccountService() = default;

// Built on first use from the data directory and never deleted; the function-local static makes
// that first construction happen once even with concurrent callers.
AccountService &AccountService::shared()
{
    static AccountService *service = [] {
        const QString data = engine::dataDirectory();
        return new AccountService(accountsDirectoryOf(data), backendSettingsPath(data));
    }();
    return *service;
}

QDateTime AccountService::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

// A missing or unreadable file gives an empty state, so nobody is signed in. Members absent from a
// valid file read as empty strings, false or invalid times; olderKey may be null.
AccountService::State AccountService::readAccounts(const QString &path, bool *olderKey)
{
    State state;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return state;
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parsed);
    if (parsed.error != QJsonParseError::NoError || !document.isObject()) {
        // Never thrown away: kept aside as the other damaged files are, and a new file
        // takes its place (so every session ends).
        file.close();
        const QString keptAs = setAside(path);
        reportSetAside(kAccountsStore, path, keptAs);
        return state;
    }
    const QJsonObject root = document.object();
    // Only a file that parsed reaches here, so olderKey is left untouched for a missing or damaged
    // file.
    if (olderKey)
        *olderKey = root.contains(QStringLiteral("key"));
    for (const QJsonValue &v : root.value(QStringLiteral("localAccounts")).toArray()) {
        const QJsonObject o = v.toObject();
        state.localAccounts.append({o.value(QStringLiteral("id")).toString(), o.value(QStringLiteral("displayName")).toString(),
                                    o.value(QStringLiteral("email")).toString(), o.value(QStringLiteral("appleAuthorized")).toBool()});
    }
    for (const QJsonValue &v : root.value(QStringLiteral("users")).toArray()) {
        const QJsonObject o = v.toObject();
        User u{o.value(QStringLiteral("uid")).toString(), o.value(QStringLiteral("email")).toString(),
               o.value(QStringLiteral("displayName")).toString(), o.value(QStringLiteral("providerId")).toString(),
               o.value(QStringLiteral("providerUid")).toString(), parseTime(o.value(QStringLiteral("createdAt"))),
               parseTime(o.value(QStringLiteral("lastSignInAt")))};
        // Users are keyed by uid; a later entry with the same uid replaces an earlier one.
        state.users.insert(u.uid, u);
    }
    const QJsonObject sessions = root.value(QStringLiteral("sessions")).toObject();
    for (auto it = sessions.begin(); it != sessions.end(); ++it) {
        const QJsonObject o = it->toObject();
        // Sessions are keyed by the hash of their refresh token, as the file stores them.
        state.sessions.insert(it.key(), {o.value(QStringLiteral("uid")).toString(), parseTime(o.value(QStringLiteral("createdAt")))});
    }
    state.currentSession = root.value(QStringLiteral("currentSession")).toString();
    // Older files kept the refresh token itself.
    if (const QString token = root.value(QStringLiteral("currentRefreshToken")).toString(); state.currentSession.isEmpty() && !token.isEmpty())
        state.currentSession = sha256Hex(token);
    // A session whose refresh token was revoked, or whose user is gone, does not come back.
    if (!state.currentSession.isEmpty() && !currentOf(state))
        state.currentSession.clear();
    return state;
}

// Reads administrators, then the signing key, then the accounts file; a key failure becomes
// AuthError "internal-error", and a lock that cannot be taken "unavailable".
AccountService::Loaded AccountService::readState(const QString &directory, const QString &path, const QString &settings)
{
    Loaded result;
    result.admins = readAdministrators(settings);
    try {
        result.key = loadOrCreateSigningKey(directory);
    } catch (const std::runtime_error &e) {
        throw AuthError(QStringLiteral("internal-error"), QString::fromUtf8(e.what()));
    }
    // Read under the lock, as a damaged file is set aside here.
    FileLock lock(FileLock::lockPathOf(path));
    if (!lock.held())
        throw AuthError(QStringLiteral("unavailable"), lock.problem());
    result.state = readAccounts(path, &result.olderKey);
    return result;
}

// Loads once. The paths are copied so the job captures nothing of the service; m_loaded is checked
// again after the await because caller() or another coroutine may have adopted a state meanwhile,
// and that first state is kept.
QCoro::Task<> AccountService::ensureLoaded()
{
    if (m_loaded)
        co_return;
    const QString directory = m_directory;
    const QString path = m_filePath;
    const QString settings = m_settingsPath;
    // Named, not a temporary: GCC 12 destroys temporaries of a co_await expression twice.
    auto job = [directory, path, settings] { return readState(directory, path, settings); };
    Loaded loaded = co_await m_worker.run(std::move(job));
    const bool olderKey = loaded.olderKey;
    if (m_loaded)
        co_return;
    adopt(std::move(loaded));
    if (olderKey) {
        // A file of an older build held the signing key; the key is new now (so whatever
        // copy of that file is about signs nothing) and the file is written without it.
        auto nothing = [](State &) {};
        co_await change(std::move(nothing));
    }
}

// Only the first adopt takes effect; later results are dropped so m_state is not replaced under
// callers already using it.
void AccountService::adopt(Loaded loaded)
{
    if (m_loaded)
        return;
    m_loaded = true;
    m_state = std::move(loaded.state);
    m_admins = std::move(loaded.admins);
    m_key = std::move(loaded.key);
}

// The edit runs on the file's current content rather than m_state, so another process's changes
// since the last read survive. An edit may throw AuthError; then nothing is written and m_state
// stays. References an edit captures are written by the job and read after the await.
QCoro::Task<> AccountService::change(Edit edit)
{
    co_await ensureLoaded();
    const QString directory = m_directory;
    const QString path = m_filePath;
    auto job = [directory, path, edit = std::move(edit)] {
        if (!engine::ensurePrivateDirectory(directory))
            throw AuthError(QStringLiteral("internal-error"), QStringLiteral("cannot create the accounts folder"));
        FileLock lock(FileLock::lockPathOf(path));
        if (!lock.held())
            throw AuthError(QStringLiteral("unavailable"), lock.problem());
        // No olderKey here: a change never needs to know it.
        State state = readAccounts(path);
        edit(state);
        // QSaveFile writes a temporary file and replaces the old one only on commit, so a failed
        // write leaves the previous file whole.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw AuthError(QStringLiteral("internal-error"), QStringLiteral("cannot write the accounts file"));
        // Owner-only, as the file holds the session hashes.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write(QJsonDocument(encodeState(state)).toJson(QJsonDocument::Compact));
        if (!file.commit())
            throw AuthError(QStringLiteral("internal-error"), QStringLiteral("cannot write the accounts file"));
        return state;
    };
    // m_state becomes exactly what was written.
    m_state = co_await m_worker.run(std::move(job));
}

// Picks up other processes' changes without writing.
QCoro::Task<> AccountService::reread()
{
    co_await ensureLoaded();
    const QString path = m_filePath;
    auto job = [path] {
        FileLock lock(FileLock::lockPathOf(path));
        if (!lock.held())
            throw AuthError(QStringLiteral("unavailable"), lock.problem());
        return readAccounts(path);
    };
    m_state = co_await m_worker.run(std::move(job));
}

// Read anew each time, so a changed administrator list takes effect at the next sign-in or ID
// token.
QCoro::Task<> AccountService::refreshAdministrators()
{
    const QString settings = m_settingsPath;
    auto job = [settings] { return readAdministrators(settings); };
    m_admins = co_await m_worker.run(std::move(job));
}

// Follows currentSession to its session and that session to its user; any missing link gives null.
// The pointer is into state.users and holds only until that state changes.
const User *AccountService::currentOf(const State &state)
{
    if (state.currentSession.isEmpty())
        return nullptr;
    const auto session = state.sessions.constFind(state.currentSession);
    if (session == state.sessions.cend())
        return nullptr;
    const auto user = state.users.constFind(session->uid);
    return user == state.users.cend() ? nullptr : &*user;
}

// Used inside edits on the freshly read file: if another process signed out or switched users
// after the caller's check, this throws "no-current-user" and the edit writes nothing.
User &AccountService::stillSignedIn(State &state, const QString &uid)
{
    const User *current = currentOf(state);
    if (!current || current->uid != uid)
        throw AuthError(QStringLiteral("no-current-user"), QStringLiteral("No user is signed in."));
    return state.users[uid];
}

// Removes only the current session; sessions of other refresh tokens stay valid.
void AccountService::dropCurrent(State &state)
{
    if (!state.currentSession.isEmpty())
        state.sessions.remove(state.currentSession);
    state.currentSession.clear();
}

// Synchronous: before any load it reads the state on the calling thread, and readState's AuthError
// reaches the caller. The admin flag uses the lower-cased address, as idToken does.
std::optional<SessionCaller> AccountService::caller()
{
    if (!m_loaded) {
        // Only when asked before any asynchronous call has loaded the state: a small file.
        adopt(readState(m_directory, m_filePath, m_settingsPath));
    }
    const User *user = current();
    if (!user)
        return std::nullopt;
    return SessionCaller{user->uid, user->email, user->displayName, m_admins.contains(user->email.toLower())};
}

// --- identity provider -------------------------------------------------------

QCoro::Task<QList<LocalAccount>> AccountService::localAccounts()
{
    // Rereads so accounts created by another process appear.
    co_await reread();
    QList<LocalAccount> accounts = m_state.localAccounts; // co_return moves from what it is given
    co_return accounts;
}

QCoro::Task<LocalAccount> AccountService::createLocalAccount(QString displayName, QString email)
{
    co_await ensureLoaded();
    displayName = displayName.trimmed();
    email = email.trimmed().toLower();
    if (const std::optional<QString> problem = displayNameProblem(displayName))
        throw AuthError(QStringLiteral("invalid-display-name"), *problem);
    if (!validEmail(email))
        throw AuthError(QStringLiteral("invalid-email"), QStringLiteral("Enter a valid e-mail address."));
    // Built before the edit so the account returned is the one written.
    const LocalAccount account = makeLocalAccount(displayName, email);
    auto edit = [account](State &state) {
        for (const LocalAccount &a : std::as_const(state.localAccounts))
            if (a.email == account.email)
                throw AuthError(QStringLiteral("email-already-in-use"), QStringLiteral("An account with this e-mail address exists already."));
        state.localAccounts.append(account);
    };
    co_await change(std::move(edit));
    co_return account;
}

// The provider is checked before touching the file, and the account is looked up in a freshly
// reread state. The authorization code is random and is not stored in the state.
QCoro::Task<IdentityAssertion> AccountService::assertIdentity(QString accountId, QString providerId, QString nonce)
{
    co_await ensureLoaded();
    if (providerId != kGoogleProvider && providerId != kAppleProvider)
        throw AuthError(QStringLiteral("invalid-provider-id"), QStringLiteral("Unknown identity provider."));
    co_await reread();
    // Throws "user-not-found"; used both on m_state and on the fresh state inside the edit.
    const auto find = [accountId](State &state) -> LocalAccount * {
        for (LocalAccount &a : state.localAccounts)
            if (a.id == accountId)
                return &a;
        throw AuthError(QStringLiteral("user-not-found"), QStringLiteral("No such local account."));
    };
    IdentityAssertion assertion;
    assertion.account = *find(m_state);
    if (providerId == kAppleProvider && !assertion.account.appleAuthorized) {
        // Apple hands out the name once: whichever process authorises first tells it.
        auto edit = [find, &assertion](State &state) {
            LocalAccount *account = find(state);
            assertion.firstAuthorization = !account->appleAuthorized;
            account->appleAuthorized = true;
            assertion.account = *account;
        };
        co_await change(std::move(edit));
    }
    const QJsonObject payload = identityPayload(assertion.account, providerId, nonce, now());
    assertion.idToken = signToken(payload, m_key);
    assertion.authorizationCode = randomToken(16);
    co_return assertion;
}

// --- authentication ----------------------------------------------------------

QJsonObject AccountService::verifyCredential(const Credential &credential) const
{
    const auto payload = verifyToken(credential.idToken, m_key);
    const QString invalid = QStringLiteral("invalid-credential");
    if (!payload)
        throw AuthError(invalid, QStringLiteral("The supplied auth credential is malformed or has expired."));
    if (payload->value(QStringLiteral("iss")).toString() != kIdentityIssuer
        || payload->value(QStringLiteral("aud")).toString() != credential.providerId)
        throw AuthError(invalid, QStringLiteral("The credential was not issued for this provider."));
    if (payload->value(QStringLiteral("exp")).toInteger() < now().toSecsSinceEpoch())
        throw AuthError(invalid, QStringLiteral("The supplied auth credential has expired."));
    if (credential.providerId == kAppleProvider) {
        // The token carries the hashed nonce; only the holder of the raw nonce may use it.
        const QString hashed = payload->value(QStringLiteral("nonce")).toString();
        // An empty raw nonce or a token without a nonce is refused too, so an Apple token minted
        // without a nonce is never usable.
        if (credential.rawNonce.isEmpty() || hashed.isEmpty() || sha256Hex(credential.rawNonce) != hashed)
            throw AuthError(invalid, QStringLiteral("The nonce does not match the identity token."));
    }
    return *payload;
}

// Finds the user by provider and subject, then by e-mail, or creates one. The current session of
// this process is replaced by a new one under the hash of a new refresh token; the raw token is
// kept in memory only after the write succeeds.
QCoro::Task<User> AccountService::signInWithCredential(Credential credential)
{
    co_await ensureLoaded();
    const QJsonObject payload = verifyCredential(credential);
    const QString subject = payload.value(QStringLiteral("sub")).toString();
    const QString email = payload.value(QStringLiteral("email")).toString();
    const QDateTime at = now();
    const QString refreshToken = randomToken(32);
    // Prepared in advance with a random uid and inserted only when no stored user matches.
    const User fresh = makeUser(payload, credential.providerId, at);
    const QString providerId = credential.providerId;
    bool created = false;
    User signedIn;
    auto edit = [&, providerId, subject, email, at, refreshToken, fresh](State &state) {
        User *user = nullptr;
        // If several users match provider and subject, the last one iterated is taken.
        for (User &u : state.users)
            if (u.providerId == providerId && u.providerUid == subject)
                user = &u;
        // Identity is by e-mail address: the same address through the other provider is the
        // same user (its likes, its entries), now signed in through that provider.
        for (auto it = state.users.begin(); !user && it != state.users.end(); ++it)
            if (!email.isEmpty() && it->email.compare(email, Qt::CaseInsensitive) == 0)
                user = &*it;
        created = !user;
        if (created) {
            user = &*state.users.insert(fresh.uid, fresh);
        } else {
            // An existing user takes over the credential's address, provider, subject and sign-in
            // time; createdAt and the display name stay.
            user->email = email;
            user->providerId = providerId;
            user->providerUid = subject;
            user->lastSignInAt = at;
        }
        signedIn = *user;
        // The previous current session is removed from the file before the new one opens.
        dropCurrent(state);
        state.currentSession = sha256Hex(refreshToken);
        state.sessions.insert(sha256Hex(refreshToken), Session{signedIn.uid, at});
    };
    co_await change(std::move(edit));
    m_refreshToken = refreshToken;
    co_await refreshAdministrators();
    // Signals go out only after the file is written and administrators reread.
    if (created)
        emit userCreated(signedIn);
    emit authStateChanged(signedIn.toMap());
    co_return signedIn;
}

// The credential must belong to the same provider and subject as the signed-in user; only
// lastSignInAt changes, which is the time deleteCurrentUser's recent-login window measures.
QCoro::Task<User> AccountService::reauthenticate(Credential credential)
{
    co_await ensureLoaded();
    const User *signedIn = current();
    if (!signedIn)
        throw AuthError(QStringLiteral("no-current-user"), QStringLiteral("No user is signed in."));
    const QJsonObject payload = verifyCredential(credential);
    if (credential.providerId != signedIn->providerId || payload.value(QStringLiteral("sub")).toString() != signedIn->providerUid)
        throw AuthError(QStringLiteral("user-mismatch"), QStringLiteral("The supplied credentials do not correspond to the signed-in user."));
    const QString uid = signedIn->uid;
    const QDateTime at = now();
    User result;
    auto edit = [&result, uid, at](State &state) {
        User &user = stillSignedIn(state, uid);
        user.lastSignInAt = at;
        result = user;
    };
    co_await change(std::move(edit));
    co_return result;
}

// Answers from m_state without rereading the file.
QCoro::Task<std::optional<User>> AccountService::currentUser()
{
    co_await ensureLoaded();
    const User *user = current();
    co_return user ? std::optional<User>(*user) : std::nullopt;
}

// Administrators are reread first so the role claim follows the current settings; auth_time is the
// last sign-in, and claims are the signed payload itself.
QCoro::Task<IdTokenResult> AccountService::idToken()
{
    co_await ensureLoaded();
    co_await refreshAdministrators();
    const User *user = current();
    if (!user)
        throw AuthError(QStringLiteral("no-current-user"), QStringLiteral("No user is signed in."));
    IdTokenResult result;
    result.issuedAt = now();
    result.expiresAt = result.issuedAt.addSecs(kIdTokenSeconds);
    result.authTime = user->lastSignInAt;
    result.signInProvider = user->providerId;
    const QJsonObject payload = idTokenPayload(*user, result, m_admins.contains(user->email.toLower()));
    result.token = signToken(payload, m_key);
    result.claims = payload.toVariantMap();
    co_return result;
}

// displayNameProblem trims for itself, so the untrimmed name is checked and the trimmed one
// stored.
QCoro::Task<User> AccountService::updateDisplayName(QString displayName)
{
    co_await ensureLoaded();
    const User *signedIn = current();
    if (!signedIn)
        throw AuthError(QStringLiteral("no-current-user"), QStringLiteral("No user is signed in."));
    if (const std::optional<QString> problem = displayNameProblem(displayName))
        throw AuthError(QStringLiteral("invalid-display-name"), *problem);
    const QString uid = signedIn->uid;
    const QString name = displayName.trimmed();
    User result;
    auto edit = [&result, uid, name](State &state) {
        User &user = stillSignedIn(state, uid);
        user.displayName = name;
        result = user;
    };
    co_await change(std::move(edit));
    co_return result;
}

// The window comes from the settings, with kRecentLoginSeconds handed to readRecentLoginSeconds.
// With a window of 300, a sign-in 301 seconds ago is refused and one 300 seconds ago is allowed.
QCoro::Task<> AccountService::deleteCurrentUser()
{
    co_await ensureLoaded();
    const QString settings = m_settingsPath;
    auto readWindow = [settings] { return readRecentLoginSeconds(settings, kRecentLoginSeconds); };
    const int window = co_await m_worker.run(std::move(readWindow));
    const User *signedIn = current();
    if (!signedIn)
        throw AuthError(QStringLiteral("no-current-user"), QStringLiteral("No user is signed in."));
    if (signedIn->lastSignInAt.secsTo(now()) > window)
        throw AuthError(QStringLiteral("requires-recent-login"),
                        QStringLiteral("This operation is sensitive and requires recent authentication. Log in again before retrying this request."));
    const User deleted = *signedIn;
    // The hook runs before the accounts file changes; if it throws, the user and its sessions
    // stay.
    if (m_deletionHook) {
        QCoro::Task<> removal = m_deletionHook(deleted);
        co_await std::move(removal);
    }
    auto edit = [uid = deleted.uid, email = deleted.email](State &state) {
        // The session may have changed while the documents were removed.
        stillSignedIn(state, uid);
        // Every user of the address goes (older files may hold one per provider).
        QSet<QString> uids{uid};
        // Collects and erases every user with the same uid or, case-insensitively, the same
        // address.
        for (auto it = state.users.begin(); it != state.users.end();) {
            const bool same = it->uid == uid || (!email.isEmpty() && it->email.compare(email, Qt::CaseInsensitive) == 0);
            if (same)
                uids.insert(it->uid);
            it = same ? state.users.erase(it) : std::next(it);
        }
        // Then every session belonging to any erased uid goes, including sessions other refresh
        // tokens opened.
        for (auto it = state.sessions.begin(); it != state.sessions.end();)
            it = uids.contains(it->uid) ? state.sessions.erase(it) : std::next(it);
        state.currentSession.clear();
    };
    co_await change(std::move(edit));
    emit authStateChanged(QVariant());
}

// Whether someone was signed in is judged on the fresh file, so the signal goes out only when a
// session actually ended.
QCoro::Task<> AccountService::signOut()
{
    co_await ensureLoaded();
    bool wasSignedIn = false;
    auto edit = [&wasSignedIn](State &state) {
        wasSignedIn = currentOf(state) != nullptr;
        dropCurrent(state);
    };
    co_await change(std::move(edit));
    if (wasSignedIn)
        emit authStateChanged(QVariant());
}

// Hands out the raw token only while it still hashes to m_state's current session; after another
// sign-in, sign-out or revocation seen in m_state, the answer is empty.
QCoro::Task<QString> AccountService::currentRefreshToken()
{
    co_await ensureLoaded();
    QString token = current() && sha256Hex(m_refreshToken) == m_state.currentSession ? m_refreshToken : QString();
    co_return token;
}

// An empty token returns false at once. A session is removed only when its hash exists and belongs
// to uid, so a token of another user gives false and removes nothing; if it was the current
// session, signed-in state ends and the signal goes out.
QCoro::Task<bool> AccountService::revokeRefreshToken(QString refreshToken, QString uid)
{
    co_await ensureLoaded();
    if (refreshToken.isEmpty())
        co_return false;
    bool revoked = false;
    bool wasCurrent = false;
    auto edit = [&revoked, &wasCurrent, refreshToken, uid](State &state) {
        const QString hash = sha256Hex(refreshToken);
        const auto session = state.sessions.constFind(hash);
        if (session == state.sessions.cend() || session->uid != uid)
            return;
        revoked = true;
        wasCurrent = hash == state.currentSession;
        state.sessions.remove(hash);
        if (wasCurrent)
            state.currentSession.clear();
    };
    co_await change(std::move(edit));
    if (wasCurrent)
        emit authStateChanged(QVariant());
    co_return revoked;
}

} // namespace backend::accounts
