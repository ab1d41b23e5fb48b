// Registers the host's plug-ins with the engine, in their fixed order.
#pragma once

#include <QStringList>

namespace engine { class PluginRegistry; }

void RegisterGeneratedPlugins(engine::PluginRegistry *registry);

// The registration keys, in registration order.
QStringList generatedPluginKeys();
