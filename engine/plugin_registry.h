// Plug-ins register themselves through a registrar handed out under their
// registration key; the registry keeps the keys in registration order.
#pragma once

#include "engine/messenger.h"

#include <QString>
#include <QStringList>
#include <map>
#include <memory>

class QWidget;

namespace engine {

class Registrar {
public:
    Registrar(QString key, BinaryMessenger *messenger, QWidget *view);
    const QString &key() const { return m_key; }
    BinaryMessenger *messenger() const { return m_messenger; }
    // The view the plug-in may parent its dialogs to.
    QWidget *view() const { return m_view; }

    // Keeps a plug-in object alive as long as the registry.
    void keepAlive(std::shared_ptr<void> object) { m_owned.push_back(std::move(object)); }

private:
    QString m_key;
    BinaryMessenger *m_messenger;
    QWidget *m_view;
    std::vector<std::shared_ptr<void>> m_owned;
};

class PluginRegistry {
public:
    virtual ~PluginRegistry() = default;
    // The same registrar is returned for the same key.
    virtual Registrar *registrarForPlugin(const QString &key) = 0;
    virtual QStringList registeredPluginKeys() const = 0;
};

// A registry over a messenger; the view controller is one.
class BasicPluginRegistry : public PluginRegistry {
public:
    BasicPluginRegistry(BinaryMessenger *messenger, QWidget *view);
    ~BasicPluginRegistry() override;
    Registrar *registrarForPlugin(const QString &key) override;
    QStringList registeredPluginKeys() const override { return m_keys; }

private:
    BinaryMessenger *m_messenger;
    QWidget *m_view;
    QStringList m_keys;
    std::map<QString, std::unique_ptr<Registrar>> m_registrars;
};

} // namespace engine
