/*
 * Registers the application-links channel with no handler of its own.
 */
#include "plugins/app_links/app_links_plugin.h"

#include "plugins/channel_names.h"
#include "plugins/common/plugin_support.h"

namespace plugins {

void AppLinksPlugin::registerWithRegistrar(engine::Registrar *registrar)
{
    registerChannelOnly(registrar, channels::kAppLinks);
}

} // namespace plugins
