/*
 * A widget that holds App's root view in a zero-margin layout, registers itself as the
 * process-wide engine's view controller and passes plug-in registration on to a
 * BasicPluginRegistry.
 */
#include "engine/view_controller.h"

#include "engine/engine.h"

#include <QTimer>
#include <QVBoxLayout>

namespace engine {

ViewController::ViewController(QWidget *parent, Launch launch)
    : QWidget(parent)
    , m_engine(Engine::instance())
    , m_layout(new QVBoxLayout(this))
    , m_registry(std::make_unique<BasicPluginRegistry>(m_engine->messenger(), this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_engine->setViewController(this);
    if (launch == Launch::RunApp) {
        // The zero-delay timer runs the engine only once the event loop turns, after the
        // constructor's caller has registered its plug-ins.
        QTimer::singleShot(0, this, [this] { m_engine->run(); });
    }
}

ViewController::~ViewController()
{
    // Cleared only while this is still the engine's controller, so a newer controller is not
    // unset.
    if (m_engine->viewController() == this)
        m_engine->setViewController(nullptr);
}

void ViewController::setRootView(QWidget *view)
{
    if (m_root == view)
        return;
    if (m_root) {
        m_layout->removeWidget(m_root);
        // The old view is deleted on a later event loop turn, so it can be replaced from within
        // one of its own handlers.
        m_root->deleteLater();
    }
    m_root = view;
    if (view) {
        view->setParent(this);
        m_layout->addWidget(view);
        view->show();
    }
}

Registrar *ViewController::registrarForPlugin(const QString &key)
{
    return m_registry->registrarForPlugin(key);
}

QStringList ViewController::registeredPluginKeys() const
{
    return m_registry->registeredPluginKeys();
}

} // namespace engine
