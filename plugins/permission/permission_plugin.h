// Permissions: the camera's status, asking for it and the application's settings page.
// A desktop has no prompt of its own: the camera is granted when one is there that this
// user may read, denied otherwise; "open settings" shows short help on giving access.
// The host of this program does not register it.
#pragma once

#include "plugins/camera/camera_source.h"

#include <memory>

namespace engine { class Registrar; }

namespace plugins {

class PermissionPlugin {
public:
    static void registerWithRegistrar(engine::Registrar *registrar);
    static void registerWithRegistrar(engine::Registrar *registrar, std::shared_ptr<camera::CameraSource> cameras);

    // The object name of the help shown for "openAppSettings".
    static constexpr const char *kHelpName = "cameraAccessHelp";
};

} // namespace plugins
