#include "plugins/google_sign_in/google_sign_in_plugin.h"

#include "plugins/channel_names.h"
#include "plugins/common/plugin_support.h"

namespace plugins {

void GoogleSignInPlugin::registerWithRegistrar(engine::Registrar *registrar)
{
    registerChannelOnly(registrar, channels::kGoogleSignIn);
}

} // namespace plugins
