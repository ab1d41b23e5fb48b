// In-app web view: registered by creating its plug-in object with the registrar.
#pragma once

namespace engine { class Registrar; }

namespace plugins {

class InAppWebViewPlugin {
public:
    explicit InAppWebViewPlugin(engine::Registrar *registrar);
};

} // namespace plugins
