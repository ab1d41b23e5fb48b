// The root of the view tree: the provider of the root state holders, then MyApp with
// the sign-in service's provider, the Escape handler and the router application
// (snack-bar host over the root navigator).
#pragma once

#include "packages/bloc/provider_registry.h"

#include <QWidget>

class AuthProvider;
class ThemeCubit;
namespace bloc { class BlocProvider; }
namespace router { class RootNavigator; class RouteTable; }
class ScaffoldMessenger;

// Provides the root holders in their lookup order, each made at its first lookup.
void provideRootHolders(bloc::ProviderRegistry &registry);

// Builds the root and puts it into the engine's view; the root view is returned.
bloc::BlocProvider *_launchApp();
// The same root without the engine (for tests).
bloc::BlocProvider *buildRoot();

// Pops the root navigator's top route.
struct _PopIntent {};

// Escape (no modifier) pops the root navigator when it can; otherwise nothing happens.
class _DesktopEscapeHandler : public QWidget {
    Q_OBJECT
public:
    explicit _DesktopEscapeHandler(QWidget *routerApp, QWidget *parent = nullptr);
    QWidget *routerApp() const { return m_routerApp; }
    static void invoke(const _PopIntent &intent);

private:
    QWidget *m_routerApp;
};

class MyApp : public QWidget {
    Q_OBJECT
public:
    explicit MyApp(QWidget *parent = nullptr);

    ScaffoldMessenger *scaffoldMessenger() const { return m_messenger; }
    router::RootNavigator *navigator() const { return m_navigator; }
    AuthProvider *authProvider() const { return m_authProvider; }

    // Every state of the theme holder gives the tree a new sign-in service.
    void followTheme(ThemeCubit *cubit);

private:
    ScaffoldMessenger *m_messenger;
    router::RootNavigator *m_navigator;
    AuthProvider *m_authProvider;
};
