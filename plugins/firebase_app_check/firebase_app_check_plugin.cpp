/*
 * Registers the App Check channel with no methods, so every call is answered as not implemented.
 */
#include "plugins/firebase_app_check/firebase_app_check_plugin.h"

#include "plugins/channel_names.h"
#include "plugins/common/plugin_support.h"

namespace plugins {

void FirebaseAppCheckPlugin::registerWithRegistrar(engine::Registrar *registrar)
{
    registerChannelOnly(registrar, channels::kAppCheck);
}

} // namespace plugins
