/*
 * Registers the in-app review channel through registerChannelOnly and adds no handler of its own.
 */
#include "plugins/in_app_review/in_app_review_plugin.h"

#include "plugins/channel_names.h"
#include "plugins/common/plugin_support.h"

namespace plugins {

void InAppReviewPlugin::registerWithRegistrar(engine::Registrar *registrar)
{
    registerChannelOnly(registrar, channels::kInAppReview);
}

} // namespace plugins
