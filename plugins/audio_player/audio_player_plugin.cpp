#include "plugins/audio_player/audio_player_plugin.h"

#include "plugins/channel_names.h"
#include "plugins/common/plugin_support.h"

namespace plugins {

void AudioPlayerPlugin::registerWithRegistrar(engine::Registrar *registrar)
{
    registerChannelOnly(registrar, channels::kAudioPlayer);
}

} // namespace plugins
