#include "plugins/cloud_firestore/cloud_firestore_plugin.h"

#include "plugins/channel_names.h"
#include "plugins/common/plugin_support.h"

namespace plugins {

void FirestorePlugin::registerWithRegistrar(engine::Registrar *registrar)
{
    registerChannelOnly(registrar, channels::kFirestore);
}

} // namespace plugins
