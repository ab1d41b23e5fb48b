/*
 * Wires the root page to the application: the user is asked through the Auth of the nearest
 * AuthProvider, the page follows that provider's authChanged signal, and the login page and splash
 * loading come from the login and tab-shell code.
 */
#include "lib/base/root_page_services.h"

#include "lib/authentication/auth_provider.h"
#include "lib/authentication/login_page.h"
#include "lib/bottom_navigation/tab_bloc.h"

namespace {

QCoro::Task<QString> currentUserOf(QPointer<QWidget> page)
{
    AuthProvider *provider = page ? AuthProvider::of(page) : nullptr;
    // Kept for the length of the call, whatever the provider carries meanwhile.
    std::shared_ptr<Auth> auth = provider ? provider->auth() : nullptr;
    // With no page left or no provider above it, a fresh Auth is asked instead of failing.
    if (!auth)
        auth = std::make_shared<Auth>();
    const QString user = co_await auth->currentUser();
    co_return user;
}

void watchAuthProvider(RootPage *page, std::function<void()> changed)
{
    // With no provider above the page nothing is connected, so `changed` never fires; using the
    // page as context ends the link when the page is destroyed.
    if (AuthProvider *provider = AuthProvider::of(page))
        QObject::connect(provider, &AuthProvider::authChanged, page, std::move(changed));
}

} // namespace

RootPageServices applicationRootPageServices()
{
    RootPageServices services;
    services.currentUser = currentUserOf;
    services.watchSignIn = watchAuthProvider;
    services.loginPage = [](std::function<void()> signedIn) -> QWidget * { return new LoginPage(std::move(signedIn)); };
    services.splash.loadUserInfo = getUserInfo;
    services.splash.delay = SplashServices::timerDelay;
    return services;
}
