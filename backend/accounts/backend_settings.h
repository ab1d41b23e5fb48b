// The back end's own settings, a JSON file in the data directory that only the person
// running the program edits (never the client): {"administrators": ["e-mail", ...]}.
#pragma once

#include <QSet>
#include <QString>

namespace backend {

QString backendSettingsPath(const QString &dataDirectory);

// The administrators' e-mail addresses, lower-cased; empty when the file is absent or unreadable.
QSet<QString> readAdministrators(const QString &settingsPath);

} // namespace backend
