// Small helpers shared by the plug-ins' native halves.
#pragma once

#include "engine/method_channel.h"
#include "engine/plugin_registry.h"

#include <QString>

namespace plugins {

// A channel whose plug-in is registered but implements nothing on this host:
// every call gets the missing-plug-in answer.
void registerChannelOnly(engine::Registrar *registrar, const QString &channel);

// Reads a required text argument; throws "invalid-argument" when it is missing or empty.
QString requireString(const engine::MethodCall &call, const QString &key);

} // namespace plugins
