#include "plugins/cloud_functions/cloud_functions_plugin.h"

#include "plugins/channel_names.h"
#include "plugins/common/plugin_support.h"

namespace plugins {

void CloudFunctionsPlugin::registerWithRegistrar(engine::Registrar *registrar)
{
    registerChannelOnly(registrar, channels::kCloudFunctions);
}

} // namespace plugins
