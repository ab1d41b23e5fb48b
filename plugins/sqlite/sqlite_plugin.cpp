/*
 * Hands the SQLite channel to registerChannelOnly; no method calls are handled here.
 */
#include "plugins/sqlite/sqlite_plugin.h"

#include "plugins/channel_names.h"
#include "plugins/common/plugin_support.h"

namespace plugins {

void SqlitePlugin::registerWithRegistrar(engine::Registrar *registrar)
{
    registerChannelOnly(registrar, channels::kSqlite);
}

} // namespace plugins
