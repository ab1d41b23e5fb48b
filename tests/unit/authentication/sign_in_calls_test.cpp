// The sign-in service over recording channels: which provider calls it makes and with
// what, the nonce and its digest, the Apple display name, sign-out, and what is dropped
// from memory when the account changes.
#include "engine/engine.h"
#include "engine/plugin_registry.h"
#include "lib/authentication/user_repository.h"
#include "lib/core/utils/globals.h"
#include "packages/google_sign_in/google_sign_in.h"
#include "packages/firebase_auth/firebase_auth.h"
#include "packages/sign_in_with_apple/sign_in_with_apple.h"
#include "tests/support/test_support.h"
#include "tests/unit/authentication/fake_channels.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

using auth_test::FakeChannels;
using auth_test::userMap;
using testing_support::run;

namespace {

// Sets every piece of user data that userDataCleared checks to a non-empty value, so a test can
// tell whether a sign-in dropped it.
void setUserData(const QString &uid)
{
    Globals::signedInUser = SignedInUser{uid, QStringLiteral("Name"), uid + QStringLiteral("@example.org"), {}};
    Globals::isAdmin = true;
    Globals::userFavourites() = UserFavourites::empty();
    Globals::userFavourites().addFavourite(UserFavourites::TarkunWords, QStringLiteral("7"));
    Globals::showBadge().setValue(true);
}

// True only when all four pieces are back at their empty state. isAdmin counts as cleared whether
// it is unset or false.
bool userDataCleared()
{
    return !Globals::signedInUser && !Globals::isAdmin.value_or(false) && Globals::userFavourites() == UserFavourites::empty()
        && !Globals::showBadge().value();
}

// User data is cleared on entry and exit so one test's globals never reach the next. Because
// signedInUser is "u1", every successful sign-in in these tests yields "u1".
class SignInCalls : public ::testing::Test {
protected:
    SignInCalls()
    {
        Globals::clearUserData();
        fake.signedInUser = userMap(QStringLiteral("u1"), QStringLiteral("aslan@example.org"), QStringLiteral("Aslan"));
    }
    ~SignInCalls() override
    {
        Globals::clearUserData();
        // Clears the current user held by the FirebaseAuth instance as well, so the next test
        // starts with nobody signed in.
        firebase_auth::FirebaseAuth::instance()->setCurrentUser(std::nullopt);
    }
    FakeChannels fake;
};

// The alphabet must have 64 distinct characters and no 'W'. Each nonce must be exactly 32
// characters long and drawn only from that alphabet.
TEST(Nonce, ThirtyTwoCharactersOfTheAlphabetWithoutCapitalW)
{
    const QString alphabet = Auth::kNonceAlphabet;
    ASSERT_EQ(alphabet.size(), 64);
    EXPECT_FALSE(alphabet.contains(QLatin1Char('W')));
    EXPECT_EQ(QSet<QChar>(alphabet.begin(), alphabet.end()).size(), 64);

    QSet<QChar> seen;
    QSet<QString> nonces;
    // 300 nonces of 32 characters give about 150 expected draws per symbol, so a symbol that never
    // appears points to a biased generator.
    for (int i = 0; i < 300; ++i) {
        const QString nonce = Auth::generateNonce();
        ASSERT_EQ(nonce.size(), 32);
        for (const QChar c : nonce) {
            ASSERT_TRUE(alphabet.contains(c)) << nonce.toStdString();
            seen.insert(c);
        }
        nonces.insert(nonce);
    }
    // 9600 draws: every character turns up, and no nonce comes twice.
    EXPECT_EQ(seen.size(), 64);
    EXPECT_EQ(nonces.size(), 300);
}

// Each digest must be 64 lowercase hex characters and match the expected value. The rows cover an
// empty input, ASCII and Cyrillic text, so the non-ASCII row checks that the text is hashed as
// UTF-8.
TEST(Nonce, Sha256OfTheUtf8Bytes)
{
    struct Row {
        QString input;
        const char *digest;
    };
    const Row rows[] = {
        {QString(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {QStringLiteral("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {QStringLiteral("Лумивар"), "0bd3c2ecca70b079f11380b3144ac0128d36884d6f76ebea979b3b5a537fde4e"},
    };
    const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    for (const Row &row : rows) {
        const QString digest = Auth::sha256ofString(row.input);
        EXPECT_TRUE(hex.match(digest).hasMatch()) << digest.toStdString();
        EXPECT_EQ(digest, QLatin1String(row.digest)) << row.input.toStdString();
    }
}

// Two sign-ins on one Auth must record initialize once and authenticate twice. This shows that the
// initialised state lives in the Auth object and is not shared.
TEST_F(SignInCalls, GoogleIsInitialisedOncePerAuth)
{
    Auth first;
    EXPECT_EQ(run(first.googleSignIn()), QStringLiteral("u1"));
    EXPECT_TRUE(first.isGoogleSignInInitialized());
    EXPECT_EQ(run(first.googleSignIn()), QStringLiteral("u1"));
    EXPECT_EQ(fake.methods(channels::kGoogleSignIn),
              (QStringList{QStringLiteral("initialize"), QStringLiteral("authenticate"), QStringLiteral("authenticate")}));

    // A new Auth (after a theme change) initialises the service once more.
    Auth second;
    EXPECT_FALSE(second.isGoogleSignInInitialized());
    run(second.googleSignIn());
    EXPECT_EQ(fake.count(channels::kGoogleSignIn, QStringLiteral("initialize")), 2);

    // Google sign-in passes the idToken from googleAccount and an empty rawNonce. Only Apple
    // sign-in uses a nonce.
    const auth_test::Call *credential = fake.last(channels::kFirebaseAuth, QStringLiteral("signInWithCredential"));
    ASSERT_NE(credential, nullptr);
    EXPECT_EQ(credential->arguments.value(QStringLiteral("providerId")).toString(), QStringLiteral("google.com"));
    EXPECT_EQ(credential->arguments.value(QStringLiteral("idToken")).toString(), QStringLiteral("google-id-token"));
    EXPECT_TRUE(credential->arguments.value(QStringLiteral("rawNonce")).toString().isEmpty());
}

// The nonce sent to Apple must be the SHA-256 digest of the raw nonce later given to
// signInWithCredential. The credential's authorizationCode must become the accessToken.
TEST_F(SignInCalls, AppleAsksWithTheDigestAndSignsInWithTheRawNonce)
{
    fake.appleCredential.insert(QStringLiteral("givenName"), QStringLiteral("Малика"));
    Auth auth;
    EXPECT_EQ(run(auth.signInWithApple()), QStringLiteral("u1"));

    const auth_test::Call *apple = fake.last(channels::kSignInWithApple, QStringLiteral("getAppleIDCredential"));
    const auth_test::Call *credential = fake.last(channels::kFirebaseAuth, QStringLiteral("signInWithCredential"));
    ASSERT_NE(apple, nullptr);
    ASSERT_NE(credential, nullptr);
    EXPECT_EQ(apple->arguments.value(QStringLiteral("scopes")).toStringList(),
              (QStringList{QStringLiteral("email"), QStringLiteral("fullName")}));
    const QString rawNonce = credential->arguments.value(QStringLiteral("rawNonce")).toString();
    EXPECT_EQ(rawNonce.size(), 32);
    EXPECT_EQ(apple->arguments.value(QStringLiteral("nonce")).toString(), Auth::sha256ofString(rawNonce));
    EXPECT_EQ(credential->arguments.value(QStringLiteral("providerId")).toString(), QStringLiteral("apple.com"));
    EXPECT_EQ(credential->arguments.value(QStringLiteral("idToken")).toString(), QStringLiteral("apple-id-token"));
    EXPECT_EQ(credential->arguments.value(QStringLiteral("accessToken")).toString(), QStringLiteral("apple-code"));

    // A second sign-in draws a new nonce.
    run(auth.signInWithApple());
    EXPECT_NE(fake.last(channels::kFirebaseAuth, QStringLiteral("signInWithCredential"))->arguments.value(QStringLiteral("rawNonce")),
              QVariant(rawNonce));
}

// Expected name updates by case. A given name always replaces the old name. Without a given name,
// "Unknown" is set only when the name is missing or empty. A non-empty name is left alone.
TEST_F(SignInCalls, AppleDisplayNameFromTheGivenNameOrUnknownOnlyWithoutAName)
{
    struct Row {
        const char *what;
        QVariant givenName;
        QVariant existingName;
        QVariant expectedUpdate; // invalid: no update
    };
    const Row rows[] = {
        {"first authorisation", QStringLiteral("Малика"), QVariant(), QStringLiteral("Малика")},
        {"first authorisation over an old name", QStringLiteral("Малика"), QStringLiteral("Old"), QStringLiteral("Малика")},
        {"no given name, no name yet", QVariant(), QVariant(), QStringLiteral("Unknown")},
        {"no given name, an empty name", QVariant(), QString(QLatin1String("")), QStringLiteral("Unknown")},
        {"no given name, a name changed in the settings", QVariant(), QStringLiteral("Changed Name"), QVariant()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        fake.calls.clear();
        fake.appleCredential.remove(QStringLiteral("givenName"));
        if (row.givenName.isValid())
            fake.appleCredential.insert(QStringLiteral("givenName"), row.givenName);
        fake.signedInUser = userMap(QStringLiteral("u1"), QStringLiteral("malika@example.org"), row.existingName);
        Auth auth;
        run(auth.signInWithApple());
        const auth_test::Call *update = fake.last(channels::kFirebaseAuth, QStringLiteral("updateDisplayName"));
        if (row.expectedUpdate.isValid()) {
            ASSERT_NE(update, nullptr);
            EXPECT_EQ(update->arguments.value(QStringLiteral("displayName")), row.expectedUpdate);
            // The name is set after the sign-in, never before.
            EXPECT_EQ(fake.methods(channels::kFirebaseAuth).indexOf(QStringLiteral("signInWithCredential")), 0);
        } else {
            EXPECT_EQ(update, nullptr);
        }
    }
}

// Each row makes one step of Google or Apple sign-in fail. The error code must reach the caller
// unchanged, and nobody may end up signed in.
TEST_F(SignInCalls, FailuresReachTheCallerAndSignNobodyIn)
{
    struct Row {
        const char *failingMethod;
        const char *code;
        bool apple;
    };
    const Row rows[] = {
        {"authenticate", "canceled", false},
        {"initialize", "unavailable", false},
        {"getAppleIDCredential", "canceled", true},
        {"signInWithCredential", "invalid-credential", false},
        {"signInWithCredential", "invalid-credential", true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.failingMethod);
        fake.calls.clear();
        fake.failMethod.clear();
        fake.failMethod.insert(QLatin1String(row.failingMethod), QLatin1String(row.code));
        Auth auth;
        QString code;
        // Only the three exception types below are caught. Any other type escapes the loop and
        // fails the test with that exception.
        try {
            if (row.apple)
                run(auth.signInWithApple());
            else
                run(auth.googleSignIn());
            ADD_FAILURE() << "the sign-in succeeded";
        } catch (const google_sign_in::GoogleSignInException &e) {
            code = e.code;
        } catch (const sign_in_with_apple::SignInWithAppleAuthorizationException &e) {
            code = e.code;
        } catch (const firebase_auth::FirebaseAuthException &e) {
            code = e.code;
        }
        EXPECT_EQ(code, QLatin1String(row.code));
        EXPECT_EQ(run(auth.currentUser()), QString());
        // A failure before the credential step must stop the flow before Firebase is asked to sign
        // in.
        if (QLatin1String(row.failingMethod) != QLatin1String("signInWithCredential")) {
            EXPECT_EQ(fake.count(channels::kFirebaseAuth, QStringLiteral("signInWithCredential")), 0);
        }
        // A failed initialisation is tried again on the next sign-in.
        if (QLatin1String(row.failingMethod) == QLatin1String("initialize")) {
            EXPECT_FALSE(auth.isGoogleSignInInitialized());
        }
    }
}

// With nobody signed in, currentUser gives an empty but non-null QString, as the second check
// shows.
TEST_F(SignInCalls, CurrentUserIsTheAccountIdOrEmpty)
{
    Auth auth;
    EXPECT_EQ(run(auth.currentUser()), QString());
    EXPECT_FALSE(run(auth.currentUser()).isNull());
    fake.user = userMap(QStringLiteral("u9"), QStringLiteral("x@example.org"));
    EXPECT_EQ(run(auth.currentUser()), QStringLiteral("u9"));
}

// The recorded order must be exactly two calls: Google signOut, then Firebase signOut. After that,
// all user data must be gone.
TEST_F(SignInCalls, SignOutLeavesGoogleThenTheServiceAndDropsTheUserData)
{
    fake.user = fake.signedInUser;
    setUserData(QStringLiteral("u1"));
    Auth auth;
    run(auth.signOut());
    QStringList order;
    for (const auth_test::Call &c : fake.calls)
        order << c.channel + QLatin1Char(' ') + c.method;
    EXPECT_EQ(order, (QStringList{QString(channels::kGoogleSignIn) + QStringLiteral(" signOut"),
                                  QString(channels::kFirebaseAuth) + QStringLiteral(" signOut")}));
    EXPECT_TRUE(userDataCleared());
    EXPECT_EQ(run(auth.currentUser()), QString());
}

// The user data belongs to previousUid, and the account signing in is always "u1". Row "u1" must
// keep the data and row "u0" must clear it, and each case is run with both providers.
TEST_F(SignInCalls, ASignInOfAnotherAccountDropsThePreviousUsersData)
{
    struct Row {
        const char *previousUid;
        bool cleared;
    };
    const Row rows[] = {{"u1", false}, {"u0", true}};
    for (const Row &row : rows) {
        for (const bool apple : {false, true}) {
            SCOPED_TRACE(std::string(row.previousUid) + (apple ? " apple" : " google"));
            setUserData(QLatin1String(row.previousUid));
            Auth auth;
            if (apple)
                run(auth.signInWithApple());
            else
                run(auth.googleSignIn());
            EXPECT_EQ(userDataCleared(), row.cleared);
            if (!row.cleared) {
                EXPECT_TRUE(Globals::userFavourites().contains(UserFavourites::TarkunWords, QStringLiteral("7")));
            }
        }
    }
}

} // namespace
