/*
 * Hands out one Registrar per key, creating it on the first request, and records each new key
 * once, in the order in which it was first asked for.
 */
#include "engine/plugin_registry.h"

namespace engine {

Registrar::Registrar(QString key, BinaryMessenger *messenger, QWidget *view)
    : m_key(std::move(key))
    , m_messenger(messenger)
    , m_view(view)
{
}

BasicPluginRegistry::BasicPluginRegistry(BinaryMessenger *messenger, QWidget *view)
    : m_messenger(messenger)
    , m_view(view)
{
}

BasicPluginRegistry::~BasicPluginRegistry() = default;

Registrar *BasicPluginRegistry::registrarForPlugin(const QString &key)
{
    auto it = m_registrars.find(key);
    if (it != m_registrars.end())
        return it->second.get();
    m_keys.append(key);
    auto registrar = std::make_unique<Registrar>(key, m_messenger, m_view);
    // The pointer stays valid while the registry lives, since the map owns the registrar and no
    // entry is ever erased.
    Registrar *raw = registrar.get();
    m_registrars.emplace(key, std::move(registrar));
    return raw;
}

} // namespace engine
