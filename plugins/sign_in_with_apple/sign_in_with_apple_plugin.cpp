#include "plugins/sign_in_with_apple/sign_in_with_apple_plugin.h"

#include "plugins/channel_names.h"
#include "plugins/common/plugin_support.h"

namespace plugins {

void SignInWithApplePlugin::registerWithRegistrar(engine::Registrar *registrar)
{
    registerChannelOnly(registrar, channels::kSignInWithApple);
}

} // namespace plugins
