// The sign-in service: Google and Apple sign-in ending in the authentication service,
// the signed-in account's id, and sign-out.
#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace firebase_auth { class FirebaseAuth; }
namespace google_sign_in { class GoogleSignIn; }

class Auth {
public:
    Auth();

    // Each gives the signed-in account's id and lets every failure through
    // (firebase_auth::FirebaseAuthException, the providers' exceptions, "canceled"
    // when the user closes the account chooser). The Auth must outlive the call.
    QCoro::Task<QString> googleSignIn();
    QCoro::Task<QString> signInWithApple();

    // 32 characters drawn uniformly from the 64-character nonce alphabet with the
    // system's cryptographically secure generator.
    static QString generateNonce();
    // SHA-256 of the text's UTF-8 bytes as 64 lower-case hexadecimal digits.
    static QString sha256ofString(const QString &input);

    // The signed-in account's id, or "" when nobody is signed in.
    QCoro::Task<QString> currentUser();
    // Signs out of Google Sign-In, then out of the authentication service, and drops
    // what was loaded for the user (favourites, administrator flag, forum badge).
    QCoro::Task<> signOut();

    // Whether this Auth has initialised the Google Sign-In service.
    bool isGoogleSignInInitialized() const { return _isGoogleSignInInitialized; }

    static inline const QString kNonceAlphabet =
        QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVXYZabcdefghijklmnopqrstuvwxyz-._");
    static constexpr int kNonceLength = 32;
    // The display name set on an Apple account that has none and got no given name.
    static inline const QString kUnknownName = QStringLiteral("Unknown");

private:
    google_sign_in::GoogleSignIn &_googleSignIn;
    firebase_auth::FirebaseAuth *_firebaseAuth;
    bool _isGoogleSignInInitialized = false;
};
