// The back end's own settings, a JSON file in the data directory that only the person
// running the program edits (never the client): {"administrators": ["e-mail", ...],
// "recentLoginSeconds": n}.
#pragma once

#include <QSet>
#include <QString>

namespace backend {

QString backendSettingsPath(const QString &dataDirectory);

// The administrators' e-mail addresses, lower-cased; empty when the file is absent or unreadable.
QSet<QString> readAdministrators(const QString &settingsPath);

// How long after a sign-in an account may still be deleted without signing in again:
// "recentLoginSeconds" when it is a whole number of 0 or more, else `fallback`.
int readRecentLoginSeconds(const QString &settingsPath, int fallback);

} // namespace backend
