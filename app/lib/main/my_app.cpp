/*
 * buildRoot puts the root holders' registry into a BlocProvider, sets MyApp as its child, connects
 * the theme holder, applies the theme and installs the global helpers. _launchApp then hands that
 * root to the engine's view controller. MyApp attaches its navigator to the global navigation key
 * and puts it inside the snack-bar host. It nests that host in the Escape handler under the
 * sign-in provider, then sets the route table and goes to the initial path. Escape reaches the
 * same navigator through the global key in invoke.
 */
#include "lib/main/my_app.h"

#include "engine/engine.h"
#include "engine/view_controller.h"
#include "lib/authentication/auth_provider.h"
#include "lib/base/store_notices.h"
#include "lib/core/theme/theme_cubit.h"
#include "lib/core/theme/theme_style.h"
#include "lib/core/utils/globals.h"
#include "lib/core/utils/scaffold_messenger.h"
#include "lib/core/widgets/keyboard_focus.h"
#include "lib/routes/routes.h"
#include "packages/bloc/bloc_provider.h"
#include "packages/router/root_navigator.h"

#include <QShortcut>
#include <QVBoxLayout>

_DesktopEscapeHandler::_DesktopEscapeHandler(QWidget *routerApp, QWidget *parent)
    : QWidget(parent)
    , m_routerApp(routerApp)
{
    setObjectName(QStringLiteral("desktopEscapeHandler"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(routerApp);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // With a window context, Escape fires anywhere in this widget's window, not only when the
    // handler has focus.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [] { invoke(_PopIntent{}); });
}

void _DesktopEscapeHandler::invoke(const _PopIntent &)
{
    // The navigator is found through the global key. Nothing happens when none is attached or when
    // only the root route is left.
    router::RootNavigator *navigator = Globals::navKey().currentState();
    if (navigator && navigator->canPop())
        navigator->pop();
}

MyApp::MyApp(QWidget *parent)
    : QWidget(parent)
    , m_messenger(new ScaffoldMessenger)
    , m_navigator(new router::RootNavigator)
    , m_authProvider(new AuthProvider(std::make_shared<Auth>()))
{
    setObjectName(QStringLiteral("myApp"));
    // Lengths are logical pixels already, so no scaling layer is needed here.
    Globals::navKey().attach(m_navigator);
    m_messenger->setContent(m_navigator);

    // The tree stands before the first page is made, so that the page finds the
    // sign-in service above it at once.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // MyApp is made the provider's parent, so the provider lives as long as MyApp does.
    m_authProvider->setParent(this);
    m_authProvider->setChild(new _DesktopEscapeHandler(m_messenger));
    layout->addWidget(m_authProvider);

    // go resolves the path against the table set on the line just before it.
    m_navigator->setRouteTable(routeTable());
    m_navigator->go(router::RouteTable::kInitialPath);
    // What the back end reports of its own files (a damaged one set aside) is shown here.
    new StoreNotices(this);
}

void MyApp::followTheme(ThemeCubit *cubit)
{
    if (!cubit)
        return;
    // The listener is tied to this widget. Each theme state replaces the sign-in service with a
    // new Auth.
    cubit->listen(this, [this](const ThemeState &) { m_authProvider->setAuth(std::make_shared<Auth>()); });
}

bloc::BlocProvider *buildRoot()
{
    bloc::ProviderRegistry registry;
    provideRootHolders(registry);
    auto *root = new bloc::BlocProvider(std::move(registry));
    root->setObjectName(QStringLiteral("appRoot"));
    auto *app = new MyApp;
    root->setChild(app);
    // This lookup creates the ThemeCubit if nothing looked it up earlier. followTheme ignores a
    // null result.
    app->followTheme(root->registry().lookup<ThemeCubit>());
    Globals::installFavouritesLookup();
    applyAppTheme(root->registry().lookup<ThemeCubit>(), root);
    installButtonEnterKey();
    return root;
}

bloc::BlocProvider *_launchApp()
{
    engine::ViewController *controller = engine::Engine::instance()->viewController();
    bloc::BlocProvider *root = buildRoot();
    // Without a controller, the root is built but not shown; the caller still receives it.
    if (controller)
        controller->setRootView(root);
    return root;
}
