/*
 * Registers the device-information channel with no methods, so every call gets the not-implemented
 * answer.
 */
#include "plugins/device_info/device_info_plugin.h"

#include "plugins/channel_names.h"
#include "plugins/common/plugin_support.h"

namespace plugins {

void DeviceInfoPlugin::registerWithRegistrar(engine::Registrar *registrar)
{
    registerChannelOnly(registrar, channels::kDeviceInfo);
}

} // namespace plugins
