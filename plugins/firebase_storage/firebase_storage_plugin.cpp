#include "plugins/firebase_storage/firebase_storage_plugin.h"

#include "plugins/channel_names.h"
#include "plugins/common/plugin_support.h"

namespace plugins {

void FirebaseStoragePlugin::registerWithRegistrar(engine::Registrar *registrar)
{
    registerChannelOnly(registrar, channels::kStorage);
}

} // namespace plugins
