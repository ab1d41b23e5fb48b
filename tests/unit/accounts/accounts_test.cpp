/*
 * Tests the account service against real files in a fresh temporary folder per test. The fixture
 * opens services over that folder and a settings file, with a clock that reads m_now on each call,
 * so a test ages tokens and sign-ins by moving m_now and stands for restarts or other processes by
 * opening another service over the same files. credentialFor creates or reuses a local account,
 * asks the service for an identity assertion and packs it into a Credential, and
 * signInWithCredential, reauthenticate or deleteCurrentUser then act on it. Failures are compared
 * by their AuthError code through errorCode.
 */
#include "backend/accounts/account_service.h"
#include "backend/accounts/backend_settings.h"
#include "backend/accounts/signing_key.h"
#include "backend/accounts/tokens.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <optional>

#include <sys/stat.h>

using namespace backend::accounts;
using testing_support::run;

namespace {

// Every test gets its own temporary folder, so no account, key or session carries over between
// tests.
class Accounts : public ::testing::Test {
protected:
    // A fixed start time makes token ages and the recent-login window depend only on how far a
    // test moves m_now.
    Accounts()
        : m_now(QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00Z"), Qt::ISODate))
    {
    }

    // The clock lambda captures this and reads m_now on each call, so moving m_now also ages
    // services opened earlier.
    std::unique_ptr<AccountService> open()
    {
        return std::make_unique<AccountService>(dir(), settingsPath(), [this] { return m_now; });
    }
    QString dir() const { return m_root.filePath(QStringLiteral("accounts")); }
    QString settingsPath() const { return backend::backendSettingsPath(m_root.path()); }

    // Truncate drops any earlier list. An ASSERT failure inside this void helper leaves only the
    // helper, not the calling test.
    void setAdministrators(const QStringList &emails)
    {
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(QJsonObject{{QStringLiteral("administrators"), QJsonArray::fromStringList(emails)}}).toJson());
    }

    // A local account and the credential the provider's plug-in would hand back.
    Credential credentialFor(AccountService &service, const QString &provider, const QString &name, const QString &email,
                             const QString &rawNonce = {})
    {
        LocalAccount account;
        const auto accounts = run(service.localAccounts());
        // Reuses an account with the exact same email, so repeated calls for one person in a test
        // give the same account.
        auto existing = std::find_if(accounts.begin(), accounts.end(), [&](const LocalAccount &a) { return a.email == email; });
        account = existing != accounts.end() ? *existing : run(service.createLocalAccount(name, email));
        // The service receives the hash of the raw nonce, and the credential carries the raw one,
        // as the case table in the next test relies on; an empty raw nonce sends an empty nonce.
        const QString nonce = rawNonce.isEmpty() ? QString() : sha256Hex(rawNonce);
        const IdentityAssertion assertion = run(service.assertIdentity(account.id, provider, nonce));
        return {provider, assertion.idToken, assertion.authorizationCode, rawNonce};
    }

    // Only AuthError is caught; any other exception escapes and fails the test.
    static QString errorCode(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const AuthError &e) {
            return e.code();
        }
        return QStringLiteral("(no error)");
    }

    QTemporaryDir m_root;
    QDateTime m_now;
};

TEST_F(Accounts, AppleSignInChecksTheNonce)
{
    struct Case {
        const char *name;
        const char *nonceInToken; // raw nonce whose hash the token carries
        const char *rawNonceSent;
        bool accepted;
    };
    // The second case differs in the case of one letter, the third sends an empty nonce, and the
    // null entry makes the loop send the hash in place of the raw nonce.
    const Case cases[] = {
        {"matching nonce", "n-0123456789abcdef", "n-0123456789abcdef", true},
        {"another nonce", "n-0123456789abcdef", "n-0123456789abcdeF", false},
        {"no nonce sent", "n-0123456789abcdef", "", false},
        {"hash sent as the nonce", "n-0123456789abcdef", nullptr, false},
    };
    auto service = open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Credential credential = credentialFor(*service, QString(kAppleProvider), QStringLiteral("Aminat"), QStringLiteral("aminat@example.org"),
                                              QString::fromLatin1(c.nonceInToken));
        // For the null entry the hash itself is sent, which would then be hashed a second time and
        // miss.
        credential.rawNonce = c.rawNonceSent ? QString::fromLatin1(c.rawNonceSent) : sha256Hex(QString::fromLatin1(c.nonceInToken));
        if (c.accepted) {
            const User user = run(service->signInWithCredential(credential));
            EXPECT_EQ(user.email, QStringLiteral("aminat@example.org"));
            // Signing out lets the next case start with no current user, which the refused cases
            // check.
            run(service->signOut());
        } else {
            EXPECT_EQ(errorCode([&] { run(service->signInWithCredential(credential)); }), QStringLiteral("invalid-credential"));
            EXPECT_FALSE(run(service->currentUser()).has_value());
        }
    }
}

TEST_F(Accounts, OnlyTokensOfTheLocalProviderForTheRightAudienceAreAccepted)
{
    auto service = open();
    const Credential google = credentialFor(*service, QString(kGoogleProvider), QStringLiteral("Iman"), QStringLiteral("iman@example.org"));

    // A raw nonce is set so this is more than the no-nonce case of the previous test.
    Credential asApple = google; // a Google token presented to the Apple provider
    asApple.providerId = QString(kAppleProvider);
    asApple.rawNonce = QStringLiteral("x");

    Credential forged = google;
    // The payload keeps every claim of the real token except the email; forged signs it with a
    // 32-byte key of its own.
    QJsonObject payload = *peekToken(google.idToken);
    payload[QStringLiteral("email")] = QStringLiteral("admin@example.org");
    forged.idToken = signToken(payload, QByteArray(32, 'k'));

    Credential tampered = google;
    const QStringList parts = google.idToken.split(QLatin1Char('.'));
    // The real header and signature around the edited payload, in base64url without padding, so
    // the signature no longer fits the payload.
    tampered.idToken = parts[0] + QLatin1Char('.')
        + QString::fromLatin1(QJsonDocument(payload).toJson(QJsonDocument::Compact).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
        + QLatin1Char('.') + parts[2];

    // Not a token at all.
    Credential garbage{QString(kGoogleProvider), QStringLiteral("not-a-token"), {}, {}};

    for (const Credential &bad : {asApple, forged, tampered, garbage})
        EXPECT_EQ(errorCode([&] { run(service->signInWithCredential(bad)); }), QStringLiteral("invalid-credential")) << bad.idToken.toStdString();

    // The same credential that would have been valid now fails after 660 seconds, so its lifetime
    // is shorter than that.
    m_now = m_now.addSecs(11 * 60); // identity tokens are short-lived
    EXPECT_EQ(errorCode([&] { run(service->signInWithCredential(google)); }), QStringLiteral("invalid-credential"));
    EXPECT_FALSE(run(service->currentUser()).has_value());
}

TEST_F(Accounts, ASessionSurvivesARestartAndItsTokenStaysInAnOwnerOnlyFile)
{
    QString uid;
    QString refreshToken;
    {
        auto service = open();
        const Credential credential = credentialFor(*service, QString(kGoogleProvider), QStringLiteral("Zelimkhan"), QStringLiteral("zelim@example.org"));
        uid = run(service->signInWithCredential(credential)).uid;
        run(service->updateDisplayName(QStringLiteral("Зелимхан")));
        refreshToken = run(service->currentRefreshToken());
    }
    auto reopened = open();
    const auto user = run(reopened->currentUser());
    ASSERT_TRUE(user.has_value());
    EXPECT_EQ(user->uid, uid);
    EXPECT_EQ(user->displayName, QStringLiteral("Зелимхан"));
    EXPECT_EQ(reopened->caller()->email, QStringLiteral("zelim@example.org"));

    // The mask keeps only the permission bits, so the file type does not affect the comparison.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(QDir(dir()).filePath(QStringLiteral("accounts.json"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(dir()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The refresh token is written nowhere, not even in that file: it keeps its hash.
    QDirIterator it(m_root.path(), QDir::Files, QDirIterator::Subdirectories);
    // Every file under the root is searched, the settings and key files included, for the raw
    // token bytes.
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains(refreshToken.toLatin1())) << path.toStdString();
    }
}

// Two services over one folder stand for two processes over one data folder: each
// change is made to what the file holds at that moment, so neither undoes the other.
TEST_F(Accounts, TwoServicesOverOneFolderKeepEachOthersChanges)
{
    auto first = open();
    auto second = open();
    // Both have read the file before either changes it.
    EXPECT_TRUE(run(first->localAccounts()).isEmpty());
    EXPECT_TRUE(run(second->localAccounts()).isEmpty());
    // Each service writes in turn, and the second refuses the first's email though it had read the
    // folder before that account existed.
    run(first->createLocalAccount(QStringLiteral("Ana"), QStringLiteral("ana@example.org")));
    run(second->createLocalAccount(QStringLiteral("Bob"), QStringLiteral("bob@example.org")));
    EXPECT_EQ(errorCode([&] { run(second->createLocalAccount(QStringLiteral("Ana 2"), QStringLiteral("ana@example.org"))); }),
              QStringLiteral("email-already-in-use"));

    // An account signed in and deleted in one stays deleted when the other saves.
    const Credential ana = credentialFor(*first, QString(kGoogleProvider), QStringLiteral("Ana"), QStringLiteral("ana@example.org"));
    const QString anasUid = run(first->signInWithCredential(ana)).uid;
    // The second service saves after this deletion; had it written back what it read earlier, the
    // deleted user would return.
    run(first->deleteCurrentUser());
    run(second->createLocalAccount(QStringLiteral("Cid"), QStringLiteral("cid@example.org")));
    run(second->signOut());

    auto fresh = open();
    QStringList emails;
    for (const LocalAccount &account : run(fresh->localAccounts()))
        emails << account.email;
    // Sorted because the order in which accounts come back is not compared.
    emails.sort();
    EXPECT_EQ(emails, (QStringList{QStringLiteral("ana@example.org"), QStringLiteral("bob@example.org"), QStringLiteral("cid@example.org")}));
    // The first service's user was deleted and the second signed out, so no session remains.
    EXPECT_FALSE(run(fresh->currentUser()).has_value());
    QFile file(QDir(dir()).filePath(QStringLiteral("accounts.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    EXPECT_FALSE(stored.contains(anasUid.toUtf8())) << "the deleted user came back: " << stored.constData();
}

// The signing key is in a file of its own, written once; a file of an older build that
// held the key in the accounts file gets a new key, so that no copy of that file (a
// hard-link backup, a plain copy) signs a token any more.
TEST_F(Accounts, TheSigningKeyLivesApartAndAnOlderFilesKeyNoLongerSigns)
{
    const QByteArray olderKey(32, 'o');
    ASSERT_TRUE(QDir().mkpath(dir()));
    {
        QFile older(QDir(dir()).filePath(QStringLiteral("accounts.json")));
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write(QJsonDocument(QJsonObject{{QStringLiteral("key"), QString::fromLatin1(olderKey.toBase64())},
                                              {QStringLiteral("localAccounts"), QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("a1")},
                                                                                                       {QStringLiteral("displayName"), QStringLiteral("Ana")},
                                                                                                       {QStringLiteral("email"), QStringLiteral("ana@example.org")}}}}})
                        .toJson());
    }
    // Listing this email as an administrator makes the token below one that would carry the role
    // if accepted.
    setAdministrators({QStringLiteral("admin@example.org")});
    auto service = open();
    ASSERT_EQ(run(service->localAccounts()).size(), 1);
    // A write to the accounts file, so the checks below see the file as the service saves it.
    run(service->createLocalAccount(QStringLiteral("Bob"), QStringLiteral("bob@example.org")));

    QFile keyFile(signingKeyPath(dir()));
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly)) << "no key file of its own";
    // The file holds base64 text; trimmed() drops a trailing newline before decoding.
    const QByteArray key = QByteArray::fromBase64(keyFile.readAll().trimmed());
    EXPECT_GE(key.size(), 32);
    EXPECT_NE(key, olderKey);
    QFile accounts(QDir(dir()).filePath(QStringLiteral("accounts.json")));
    ASSERT_TRUE(accounts.open(QIODevice::ReadOnly));
    const QByteArray stored = accounts.readAll();
    EXPECT_FALSE(QJsonDocument::fromJson(stored).object().contains(QStringLiteral("key")));
    EXPECT_FALSE(stored.contains(key.toBase64())) << "the accounts file carries the key";

    // An identity token for an administrator, signed with the older key.
    const qint64 t = m_now.toSecsSinceEpoch();
    const QJsonObject payload{{QStringLiteral("iss"), QStringLiteral("lumivar-local-identity")}, {QStringLiteral("aud"), QString(kGoogleProvider)},
                              {QStringLiteral("sub"), QStringLiteral("forged")},          {QStringLiteral("email"), QStringLiteral("admin@example.org")},
                              {QStringLiteral("iat"), t},                                 {QStringLiteral("exp"), t + 300}};
    const Credential forged{QString(kGoogleProvider), signToken(payload, olderKey), {}, {}};
    EXPECT_EQ(errorCode([&] { run(service->signInWithCredential(forged)); }), QStringLiteral("invalid-credential"));
    EXPECT_FALSE(service->caller().has_value());
    // The key is the same for every service over the folder, and after a restart.
    auto again = open();
    // Bob's credential comes from a second service and is accepted by the first, so both hold the
    // same key.
    const Credential bob = credentialFor(*again, QString(kGoogleProvider), QStringLiteral("Bob"), QStringLiteral("bob@example.org"));
    EXPECT_EQ(run(service->signInWithCredential(bob)).email, QStringLiteral("bob@example.org"));
}

TEST_F(Accounts, SignOutAndRevocationEndTheSessionForGood)
{
    struct Case {
        const char *name;
        // Ends the session either way; it gets the uid and refresh token in case the way needs
        // them.
        std::function<void(AccountService &, const QString &uid, const QString &token)> end;
    };
    const Case cases[] = {
        {"sign-out", [](AccountService &s, const QString &, const QString &) { run(s.signOut()); }},
        {"revocation by its owner", [](AccountService &s, const QString &uid, const QString &token) { EXPECT_TRUE(run(s.revokeRefreshToken(token, uid))); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString uid;
        {
            auto service = open();
            const Credential credential = credentialFor(*service, QString(kGoogleProvider), QStringLiteral("Malika"), QStringLiteral("malika@example.org"));
            uid = run(service->signInWithCredential(credential)).uid;
            const QString token = run(service->currentRefreshToken());
            QVariantList states;
            // Connected after sign-in, so only the emission caused by ending the session is
            // counted; it must come once, carrying an invalid QVariant.
            QObject::connect(service.get(), &AccountService::authStateChanged, [&](const QVariant &u) { states << u; });
            c.end(*service, uid, token);
            EXPECT_FALSE(run(service->currentUser()).has_value());
            ASSERT_EQ(states.size(), 1);
            EXPECT_FALSE(states.first().isValid());
        }
        // A service opened afterwards over the same folder has no user either, so the end was
        // saved and not only held in memory.
        EXPECT_FALSE(run(open()->currentUser()).has_value());
    }
}

TEST_F(Accounts, ARefreshTokenIsRevokedOnlyForItsOwner)
{
    auto service = open();
    const Credential first = credentialFor(*service, QString(kGoogleProvider), QStringLiteral("Ayub"), QStringLiteral("ayub@example.org"));
    const QString ayub = run(service->signInWithCredential(first)).uid;
    const QString ayubsToken = run(service->currentRefreshToken());
    // A matching token with a wrong owner, an unknown token and an empty one are all refused, and
    // the session survives each.
    EXPECT_FALSE(run(service->revokeRefreshToken(ayubsToken, QStringLiteral("someone-else"))));
    EXPECT_FALSE(run(service->revokeRefreshToken(QStringLiteral("unknown"), ayub)));
    EXPECT_FALSE(run(service->revokeRefreshToken(QString(), ayub)));
    ASSERT_TRUE(run(service->currentUser()).has_value());
    EXPECT_EQ(run(service->currentUser())->uid, ayub);
}

TEST_F(Accounts, DeletionNeedsARecentSignIn)
{
    auto service = open();
    const Credential credential = credentialFor(*service, QString(kGoogleProvider), QStringLiteral("Khava"), QStringLiteral("khava@example.org"));
    run(service->signInWithCredential(credential));

    // One second past the window counts as too old; the user stays signed in.
    m_now = m_now.addSecs(AccountService::kRecentLoginSeconds + 1);
    EXPECT_EQ(errorCode([&] { run(service->deleteCurrentUser()); }), QStringLiteral("requires-recent-login"));
    ASSERT_TRUE(run(service->currentUser()).has_value());

    // Re-authenticating as somebody else does not count.
    const Credential other = credentialFor(*service, QString(kGoogleProvider), QStringLiteral("Other"), QStringLiteral("other@example.org"));
    EXPECT_EQ(errorCode([&] { run(service->reauthenticate(other)); }), QStringLiteral("user-mismatch"));

    const Credential again = credentialFor(*service, QString(kGoogleProvider), QStringLiteral("Khava"), QStringLiteral("khava@example.org"));
    // Re-authenticating renews the sign-in time at the current m_now, so deletion now succeeds
    // without moving the clock back.
    run(service->reauthenticate(again));
    run(service->deleteCurrentUser());
    EXPECT_FALSE(run(service->currentUser()).has_value());
    EXPECT_EQ(errorCode([&] { run(service->deleteCurrentUser()); }), QStringLiteral("no-current-user"));

    // Signing in again makes a new user, announced as created.
    int created = 0;
    // Connected only now, so the first sign-in after the deletion counts once and the later
    // sign-in of that same user does not count again.
    QObject::connect(service.get(), &AccountService::userCreated, [&](const User &) { ++created; });
    const Credential fresh = credentialFor(*service, QString(kGoogleProvider), QStringLiteral("Khava"), QStringLiteral("khava@example.org"));
    run(service->signInWithCredential(fresh));
    EXPECT_EQ(created, 1);
    run(service->signOut());
    run(service->signInWithCredential(credentialFor(*service, QString(kGoogleProvider), QStringLiteral("Khava"), QStringLiteral("khava@example.org"))));
    EXPECT_EQ(created, 1);
}

TEST_F(Accounts, TheRoleClaimComesFromTheBackEndSettingsOnly)
{
    struct Case {
        const char *email;
        QStringList administrators;
        bool admin;
    };
    // The second case differs by surrounding spaces and letter case and is still an administrator;
    // an unlisted email and an empty list give no role.
    const Case cases[] = {
        {"admin@example.org", {QStringLiteral("admin@example.org")}, true},
        {"admin@example.org", {QStringLiteral(" ADMIN@example.org ")}, true},
        {"user@example.org", {QStringLiteral("admin@example.org")}, false},
        {"user@example.org", {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.email);
        // Written before the service is opened for each case.
        setAdministrators(c.administrators);
        auto service = open();
        run(service->signInWithCredential(credentialFor(*service, QString(kGoogleProvider), QStringLiteral("Name"), QString::fromLatin1(c.email))));
        const IdTokenResult token = run(service->idToken());
        // The role has to agree in the claims, in the caller and in the raw token read by
        // peekToken.
        EXPECT_EQ(token.claims.value(QStringLiteral("role")).toString() == QStringLiteral("admin"), c.admin);
        EXPECT_EQ(service->caller()->isAdmin, c.admin);
        EXPECT_EQ(token.claims.value(QStringLiteral("email")).toString(), QString::fromLatin1(c.email));
        EXPECT_EQ(peekToken(token.token)->value(QStringLiteral("role")).toString() == QStringLiteral("admin"), c.admin);
        run(service->signOut());
    }
    // With no settings file there are no administrators.
    QFile::remove(settingsPath());
    EXPECT_TRUE(backend::readAdministrators(settingsPath()).isEmpty());
}

TEST_F(Accounts, LocalAccountsAreValidatedAndUnique)
{
    struct Case {
        const char *name;
        const char *email;
        const char *error; // nullptr: created
    };
    // The second email differs only in letter case and counts as taken; only the first case
    // creates an account.
    const Case cases[] = {
        {"Adam", "adam@example.org", nullptr},
        {"Adam again", "ADAM@example.org", "email-already-in-use"},
        {"  ", "blank@example.org", "invalid-display-name"},
        {"No at", "adam.example.org", "invalid-email"},
        {"Slash", "a/b@example.org", "invalid-email"},
        {"Spaces", "a b@example.org", "invalid-email"},
    };
    auto service = open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString code = errorCode([&] { run(service->createLocalAccount(QString::fromUtf8(c.name), QString::fromUtf8(c.email))); });
        EXPECT_EQ(code, c.error ? QString::fromLatin1(c.error) : QStringLiteral("(no error)"));
    }
    EXPECT_EQ(run(service->localAccounts()).size(), 1);
    // A new service over the same folder also sees one account, so refusals wrote nothing.
    EXPECT_EQ(run(open()->localAccounts()).size(), 1);
}

TEST(Tokens, Sha256IsLowerCaseHex)
{
    // Both digests are 64 lowercase hex characters, the second one for an empty input.
    EXPECT_EQ(sha256Hex(QStringLiteral("abc")), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ(sha256Hex(QString()), QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
}

} // namespace

TEST_F(Accounts, ADisplayNameIsBoundAsTheAccountChooserBindsIt)
{
    auto service = open();
    run(service->signInWithCredential(credentialFor(*service, QString(kGoogleProvider), QStringLiteral("Ana"), QStringLiteral("ana@example.org"))));
    struct Case {
        QString name;
        std::optional<QString> stored; // nothing: refused
    };
    // 100 copies of one non-Latin character, the longest name that is accepted.
    const QString longest(100, QChar(0x0436));
    // Surrounding spaces are trimmed; 100 characters pass and 101 fail; the emoji line is
    // accepted; newlines, NUL, the bidirectional controls, the line separator and a lone surrogate
    // are all refused.
    const Case cases[] = {
        {QStringLiteral("  Малика  "), QStringLiteral("Малика")},
        {longest, longest},
        {QString::fromUcs4(U"Ана \U0001F600"), QString::fromUcs4(U"Ана \U0001F600")}, // counted as characters
        {longest + QChar(0x0436), std::nullopt},
        {QString(2 * 1024 * 1024, QLatin1Char('a')), std::nullopt},
        {QStringLiteral("   "), std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("Ana\nAdmin"), std::nullopt},
        {QStringLiteral("Ana") + QChar(0), std::nullopt},
        {QStringLiteral("Ana") + QChar(0x202E) + QStringLiteral("nimdA"), std::nullopt}, // right-to-left override
        {QStringLiteral("Ana") + QChar(0x2067), std::nullopt},                           // right-to-left isolate
        {QStringLiteral("Ana") + QChar(0x200F), std::nullopt},                           // right-to-left mark
        {QStringLiteral("Ana") + QChar(0x2028) + QStringLiteral("x"), std::nullopt},     // line separator
        {QStringLiteral("Ana") + QChar(0xD800), std::nullopt},                           // half a character
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.left(20).toStdString());
        // Read on every pass, so each refused case is compared with the name the last accepted
        // case stored.
        const QString before = run(service->currentUser())->displayName;
        if (c.stored) {
            // The returned user carries the name as stored, trimmed where trimming applies.
            EXPECT_EQ(run(service->updateDisplayName(c.name)).displayName, *c.stored);
            continue;
        }
        EXPECT_EQ(errorCode([&] { run(service->updateDisplayName(c.name)); }), QStringLiteral("invalid-display-name"));
        EXPECT_EQ(run(service->currentUser())->displayName, before);
    }
    // The chooser's own accounts follow the same rule.
    EXPECT_EQ(errorCode([&] { run(service->createLocalAccount(QStringLiteral("Bob") + QChar(0x202E), QStringLiteral("bob@example.org"))); }),
              QStringLiteral("invalid-display-name"));
}
