#include "plugins/firebase_messaging/firebase_messaging_plugin.h"

#include "plugins/channel_names.h"
#include "plugins/common/plugin_support.h"

namespace plugins {

void FirebaseMessagingPlugin::registerWithRegistrar(engine::Registrar *registrar)
{
    registerChannelOnly(registrar, channels::kMessaging);
}

} // namespace plugins
