// The widget into which App puts its root view; also the plug-in registry.
#pragma once

#include "engine/plugin_registry.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace engine {

class Engine;

class ViewController : public QWidget, public PluginRegistry {
    Q_OBJECT
public:
    enum class Launch { RunApp, Manual };

    // The default: the process-wide engine, which loads and runs App once control
    // returns to the event loop (after the host has registered its plug-ins).
    explicit ViewController(QWidget *parent = nullptr, Launch launch = Launch::RunApp);
    ~ViewController() override;

    Engine *engine() const { return m_engine; }

    // Replaces the root view (the view controller owns it).
    void setRootView(QWidget *view);
    QWidget *rootView() const { return m_root; }

    Registrar *registrarForPlugin(const QString &key) override;
    QStringList registeredPluginKeys() const override;

private:
    Engine *m_engine;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_root;
    std::unique_ptr<BasicPluginRegistry> m_registry;
};

} // namespace engine
