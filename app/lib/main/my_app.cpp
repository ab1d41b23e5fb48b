#include "lib/main/my_app.h"

#include "engine/engine.h"
#include "engine/view_controller.h"
#include "lib/core/theme/theme_cubit.h"
#include "lib/core/theme/theme_style.h"
#include "lib/core/utils/globals.h"
#include "lib/core/utils/scaffold_messenger.h"
#include "packages/bloc/bloc_provider.h"
#include "packages/router/root_navigator.h"
#include "packages/router/route_table.h"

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
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [] { invoke(_PopIntent{}); });
}

void _DesktopEscapeHandler::invoke(const _PopIntent &)
{
    router::RootNavigator *navigator = Globals::navKey().currentState();
    if (navigator && navigator->canPop())
        navigator->pop();
}

MyApp::MyApp(QWidget *parent)
    : QWidget(parent)
    , m_messenger(new ScaffoldMessenger)
    , m_navigator(new router::RootNavigator)
{
    setObjectName(QStringLiteral("myApp"));
    // Lengths are logical pixels already, so no scaling layer is needed here.
    Globals::navKey().attach(m_navigator);
    const router::RouteTable routes = router::RouteTable::defaultRoutes();
    m_navigator->pushPage(routes.build(router::RouteTable::kInitialPath), router::RouteTable::kInitialPath);
    m_messenger->setContent(m_navigator);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new _DesktopEscapeHandler(m_messenger, this));
}

bloc::BlocProvider *buildRoot()
{
    bloc::ProviderRegistry registry;
    provideRootHolders(registry);
    auto *root = new bloc::BlocProvider(std::move(registry));
    root->setObjectName(QStringLiteral("appRoot"));
    root->setChild(new MyApp);
    applyAppTheme(root->registry().lookup<ThemeCubit>(), root);
    return root;
}

bloc::BlocProvider *_launchApp()
{
    engine::ViewController *controller = engine::Engine::instance()->viewController();
    bloc::BlocProvider *root = buildRoot();
    if (controller)
        controller->setRootView(root);
    return root;
}
