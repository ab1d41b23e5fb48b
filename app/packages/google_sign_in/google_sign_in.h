// Google Sign-In client: the interactive account choice, giving the account's identity token.
#pragma once

#include <QString>
#include <stdexcept>

#include <qcoro/qcorotask.h>

namespace google_sign_in {

class GoogleSignInException : public std::runtime_error {
public:
    GoogleSignInException(QString code, QString message)
        : std::runtime_error((code + QStringLiteral(": ") + message).toStdString())
        , code(std::move(code))
        , message(std::move(message))
    {
    }
    QString code; // "canceled" when the user closes the chooser
    QString message;
};

struct GoogleSignInAuthentication {
    QString idToken;
};

struct GoogleSignInAccount {
    QString id;
    QString email;
    QString displayName;
    GoogleSignInAuthentication authentication;
};

class GoogleSignIn {
public:
    static GoogleSignIn &instance();

    // Each throws GoogleSignInException.
    QCoro::Task<> initialize();
    QCoro::Task<GoogleSignInAccount> authenticate();
    QCoro::Task<> signOut();

private:
    GoogleSignIn() = default;
};

} // namespace google_sign_in
