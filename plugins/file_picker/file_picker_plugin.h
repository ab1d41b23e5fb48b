// File picker: one file of the asked kind (audio files only for now), or nothing.
#pragma once

#include <QString>

namespace engine { class Registrar; }

namespace plugins {

class FilePickerPlugin {
public:
    static void registerWithRegistrar(engine::Registrar *registrar);
    static QString audioFilter();
};

} // namespace plugins
