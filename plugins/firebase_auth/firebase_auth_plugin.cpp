#include "plugins/firebase_auth/firebase_auth_plugin.h"

#include "plugins/channel_names.h"
#include "plugins/common/plugin_support.h"

namespace plugins {

void FirebaseAuthPlugin::registerWithRegistrar(engine::Registrar *registrar)
{
    registerChannelOnly(registrar, channels::kFirebaseAuth);
}

} // namespace plugins
