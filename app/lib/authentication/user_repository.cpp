/*
 * Runs Google and Apple sign-in so that both end in the authentication service's
 * signInWithCredential and return the signed-in uid. Google Sign-In is initialised lazily on the
 * first Google call of each Auth. Apple sign-in hands the hash of a fresh random nonce to the
 * provider and the raw nonce to the service. Failures are not caught here and reach the caller's
 * co_await. signOut leaves Google first, then the service, then calls Globals::clearUserData.
 */
#include "lib/authentication/user_repository.h"

#include "lib/core/repositories/cloud_functions_repository.h"
#include "lib/core/utils/globals.h"
#include "packages/cloud_firestore/cloud_firestore.h"
#include "packages/firebase_auth/firebase_auth.h"
#include "packages/google_sign_in/google_sign_in.h"
#include "packages/sign_in_with_apple/sign_in_with_apple.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

using firebase_auth::FirebaseAuth;

Auth::Auth()
    : _googleSignIn(google_sign_in::GoogleSignIn::instance())
    , _firebaseAuth(FirebaseAuth::instance())
{
    // Touch the users collection and the callable-functions client so both exist
    // before the first sign-in needs them.
    (void)cloud_firestore::FirebaseFirestore::instance().collection(QStringLiteral("users"));
    (void)CloudFunctionsRepository::instance();
}

QCoro::Task<QString> Auth::googleSignIn()
{
    // The flag is set only after initialize returns, so a failed initialisation is tried again on
    // the next call.
    if (!_isGoogleSignInInitialized) {
        co_await _googleSignIn.initialize();
        _isGoogleSignInInitialized = true;
    }
    const google_sign_in::GoogleSignInAccount account = co_await _googleSignIn.authenticate();
    // Only the Google ID token goes into the service credential.
    firebase_auth::AuthCredential credential = firebase_auth::GoogleAuthProvider::credential(account.authentication.idToken);
    const firebase_auth::UserCredential signedIn = co_await _firebaseAuth->signInWithCredential(std::move(credential));
    Globals::forgetOtherUser(signedIn.user.uid);
    co_return signedIn.user.uid;
}

QCoro::Task<QString> Auth::signInWithApple()
{
    // The provider gets the SHA-256 of the nonce and the service gets the raw nonce, so the
    // service can hash it and compare it with the one inside the identity token.
    const QString rawNonce = generateNonce();
    const QString nonce = sha256ofString(rawNonce);
    QList<sign_in_with_apple::AppleIDAuthorizationScopes> scopes;
    scopes << sign_in_with_apple::AppleIDAuthorizationScopes::email << sign_in_with_apple::AppleIDAuthorizationScopes::fullName;
    const sign_in_with_apple::AuthorizationCredentialAppleID appleCredential =
        co_await sign_in_with_apple::SignInWithApple::getAppleIDCredential(std::move(scopes), nonce);

    const firebase_auth::OAuthProvider provider(firebase_auth::AppleAuthProvider::providerId);
    firebase_auth::AuthCredential credential =
        provider.credential(appleCredential.identityToken, rawNonce, appleCredential.authorizationCode);
    const firebase_auth::UserCredential signedIn = co_await _firebaseAuth->signInWithCredential(std::move(credential));
    Globals::forgetOtherUser(signedIn.user.uid);

    // Apple gives the name only at the first authorisation; later sign-ins keep the
    // name the account already has (it may have been changed in the settings).
    if (appleCredential.givenName && !appleCredential.givenName->isEmpty()) {
        co_await signedIn.user.updateDisplayName(*appleCredential.givenName);
    } else if (!signedIn.user.displayName || signedIn.user.displayName->isEmpty()) {
        co_await signedIn.user.updateDisplayName(kUnknownName);
    }
    co_return signedIn.user.uid;
}

QString Auth::generateNonce()
{
    QRandomGenerator *random = QRandomGenerator::system();
    QString nonce;
    nonce.reserve(kNonceLength);
    for (int i = 0; i < kNonceLength; ++i)
        nonce.append(kNonceAlphabet.at(int(random->bounded(quint32(kNonceAlphabet.size())))));
    return nonce;
}

QString Auth::sha256ofString(const QString &input)
{
    // toHex gives two lower-case digits per byte: 32 bytes become 64 characters.
    return QString::fromLatin1(QCryptographicHash::hash(input.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QCoro::Task<QString> Auth::currentUser()
{
    const std::optional<firebase_auth::User> user = co_await _firebaseAuth->reloadCurrentUser();
    // No current user maps to the empty string, which RootPage reads as nobody signed in.
    co_return user ? user->uid : QString(QLatin1String(""));
}

QCoro::Task<> Auth::signOut()
{
    // If either await throws, the later steps, including clearing the user data, do not run.
    co_await _googleSignIn.signOut();
    co_await _firebaseAuth->signOut();
    Globals::clearUserData();
}
