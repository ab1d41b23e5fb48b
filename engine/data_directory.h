// Where the program keeps its data: "LUMIVAR_DATA_DIR" when set, else the platform's
// application data folder. Created (private to the user) on first use.
#pragma once

#include <QString>

namespace engine {

QString dataDirectory();

// Creates the folder (and parents) with owner-only permissions; false when it cannot.
bool ensurePrivateDirectory(const QString &path);

} // namespace engine
