// Store-rating prompt: registered, not called by App.
#pragma once

namespace engine { class Registrar; }

namespace plugins {

class InAppReviewPlugin {
public:
    static void registerWithRegistrar(engine::Registrar *registrar);
};

} // namespace plugins
