// The page at "/": asks who is signed in, then shows the login page (nobody) or the
// splash screen. It asks again whenever the sign-in service above it changes; it does
// not follow sign-ins and sign-outs by itself (logout goes to "/" anew).
#pragma once

#include "lib/splash/splash_screen.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

enum class AuthStatus { notDetermined, notSignedIn, signedIn };

class RootPage;

// What the root page relies on; the application's sign-in by default, fakes in tests.
struct RootPageServices {
    // The signed-in account's id, "" when nobody is signed in, asked through the
    // sign-in service nearest to the page.
    std::function<QCoro::Task<QString>(QPointer<QWidget> page)> currentUser;
    // Calls `changed` whenever the sign-in service nearest to the page is replaced.
    std::function<void(RootPage *page, std::function<void()> changed)> watchSignIn;
    // The login page; it calls `signedIn` after a successful sign-in.
    std::function<QWidget *(std::function<void()> signedIn)> loginPage;
    SplashServices splash;
};

class RootPage : public QWidget {
    Q_OBJECT
public:
    explicit RootPage(RootPageServices services, QWidget *parent = nullptr);

    AuthStatus status() const { return m_status; }
    // What is shown now: the waiting screen, the login page or the splash screen.
    QWidget *content() const { return m_content; }

    // Asks again who is signed in (the sign-in service changed).
    void didChangeDependencies();

signals:
    void statusChanged(AuthStatus status);

protected:
    void showEvent(QShowEvent *event) override;

private:
    static QCoro::Task<> checkUser(QPointer<RootPage> self, RootPageServices services, quint64 generation);
    // The login page's callback: show the splash screen, the path staying "/".
    void _signedIn();
    void setStatus(AuthStatus status);
    void build();

    RootPageServices m_services;
    AuthStatus m_status = AuthStatus::notDetermined;
    QPointer<QWidget> m_content;
    bool m_started = false;
    quint64 m_generation = 0;
};
