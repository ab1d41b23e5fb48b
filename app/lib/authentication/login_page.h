// The screen shown when nobody is signed in: the logo and title, Google and Apple
// sign-in buttons, and the terms row whose box must be ticked before signing in.
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

class Auth;
class FourRotatingDots;
class QPushButton;
class QVBoxLayout;

// The terms check box: empty fill, green check mark, grey border of width 1.5.
class TermsCheckBox : public QAbstractButton {
    Q_OBJECT
public:
    explicit TermsCheckBox(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// An underlined link text with a hand cursor; clicked on a left-button release.
class TermsLink : public QLabel {
    Q_OBJECT
public:
    explicit TermsLink(const QString &text, QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

class LoginPage : public QWidget {
    Q_OBJECT
public:
    enum class Provider { Google, Apple };

    static inline const QString kTitle = QStringLiteral("Лумивар");
    static inline const QString kTitleFamily = QStringLiteral("Benguiat Rus");
    static inline const QString kGoogleLabel = QStringLiteral("Sign in with Google");
    static inline const QString kAppleLabel = QStringLiteral("Sign in with Apple");
    static inline const QString kAgreeText = QStringLiteral("By continuing, you agree to our ");
    static inline const QString kTermsText = QStringLiteral("Terms of Service");
    static inline const QString kAndText = QStringLiteral(" and ");
    static inline const QString kPrivacyText = QStringLiteral("Privacy Policy");
    static inline const QString kAcceptTermsMessage = QStringLiteral("You need to accept the terms and conditions");
    static inline const QString kTermsPath = QStringLiteral("/termsInt.html");
    static inline const QString kPrivacyPath = QStringLiteral("/privacyInt.html");
    static constexpr double kMaxWidth = 500;

    explicit LoginPage(std::function<void()> onSignedIn, QWidget *parent = nullptr);

    bool isSigningIn() const { return _isSigningIn; }
    bool isTermsAccepted() const { return _isTermsAccepted; }

    // Runs the chosen sign-in through the nearest AuthProvider's Auth, as the buttons do.
    void signIn(Provider provider);

    // The maker's page at the path; the address the terms links open.
    static QString makerPage(const QString &path);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    static QCoro::Task<> runSignIn(QPointer<LoginPage> page, std::shared_ptr<Auth> auth, Provider provider);
    static QCoro::Task<> openLink(QString url);
    void setSigningIn(bool signingIn);
    void finishSignIn(bool succeeded, bool cancelled);
    void applyColours();
    void updateSizes();

    std::function<void()> onSignedIn;
    bool _isSigningIn = false;
    bool _isTermsAccepted = false;

    QPushButton *m_google = nullptr;
    QPushButton *m_apple = nullptr;
    QWidget *m_progressGap = nullptr;
    QList<QWidget *> m_idleSpaces;
    QWidget *m_busySpace = nullptr;
    QWidget *m_snackBarRoom = nullptr;
    QWidget *m_terms = nullptr;
    TermsCheckBox *m_checkBox = nullptr;
    QList<QLabel *> m_termsTexts;
    FourRotatingDots *m_progress = nullptr;
    QWidget *m_logo = nullptr;
    QLabel *m_title = nullptr;
};
