// Audio player: its channel is registered; playback comes with the poem player.
#pragma once

namespace engine { class Registrar; }

namespace plugins {

class AudioPlayerPlugin {
public:
    static void registerWithRegistrar(engine::Registrar *registrar);
};

} // namespace plugins
