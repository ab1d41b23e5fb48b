/*
 * Registers the in-app web view channel from the plug-in object's constructor, through
 * registerChannelOnly.
 */
#include "plugins/in_app_webview/in_app_webview_plugin.h"

#include "plugins/channel_names.h"
#include "plugins/common/plugin_support.h"

namespace plugins {

InAppWebViewPlugin::InAppWebViewPlugin(engine::Registrar *registrar)
{
    registerChannelOnly(registrar, channels::kInAppWebView);
}

} // namespace plugins
