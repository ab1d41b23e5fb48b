// Camera: the cameras with their lens direction, opening one at a resolution preset,
// its preview frames on an event channel, pictures taken into the private temporary
// folder, the flash modes and the release. The host of this program does not register
// it; a host that does gives it the computer's cameras (or, in tests, another source).
#pragma once

#include "plugins/camera/camera_source.h"

#include <memory>

namespace engine { class Registrar; }

namespace plugins {

class CameraPlugin {
public:
    static void registerWithRegistrar(engine::Registrar *registrar);
    static void registerWithRegistrar(engine::Registrar *registrar, std::shared_ptr<camera::CameraSource> source);
};

} // namespace plugins
