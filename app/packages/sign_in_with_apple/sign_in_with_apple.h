// Sign in with Apple client: asks for an Apple ID credential for a hashed nonce.
#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

namespace sign_in_with_apple {

enum class AppleIDAuthorizationScopes { email, fullName };

class SignInWithAppleAuthorizationException : public std::runtime_error {
public:
    SignInWithAppleAuthorizationException(QString code, QString message)
        : std::runtime_error((code + QStringLiteral(": ") + message).toStdString())
        , code(std::move(code))
        , message(std::move(message))
    {
    }
    QString code; // "canceled" when the user closes the chooser
    QString message;
};

struct AuthorizationCredentialAppleID {
    QString userIdentifier;
    std::optional<QString> givenName;  // only at the first authorisation
    std::optional<QString> familyName;
    std::optional<QString> email;
    QString authorizationCode;
    QString identityToken;
};

class SignInWithApple {
public:
    // Throws SignInWithAppleAuthorizationException.
    static QCoro::Task<AuthorizationCredentialAppleID> getAppleIDCredential(QList<AppleIDAuthorizationScopes> scopes, QString nonce);
};

} // namespace sign_in_with_apple
