// Network connectivity: the current kinds of connection and a stream of their changes.
#pragma once

#include <QStringList>

namespace engine { class Registrar; }

namespace plugins {

class ConnectivityPlugin {
public:
    static void registerWithRegistrar(engine::Registrar *registrar);
    // "wifi", "ethernet", "other", or "none" alone when nothing is connected.
    static QStringList currentConnectivity();
};

} // namespace plugins
