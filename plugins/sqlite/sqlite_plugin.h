// SQLite database plug-in: registered only.
#pragma once

namespace engine { class Registrar; }

namespace plugins {

class SqlitePlugin {
public:
    static void registerWithRegistrar(engine::Registrar *registrar);
};

} // namespace plugins
