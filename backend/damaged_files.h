// A store file found damaged is never used or overwritten: it is moved aside under a
// name that says so (with its write-ahead log and shared-memory files), a new one takes
// its place, and the user is told through the back end's notices.
#pragma once

#include <QString>

namespace backend {

// The stores that tell the user of a damaged file, as their notices name them.
inline constexpr QLatin1StringView kDictionaryStore{"dictionary"};
inline constexpr QLatin1StringView kDocumentStore{"documents"};
inline constexpr QLatin1StringView kAccountsStore{"accounts"};

// Whether an error's text is SQLite's word for a damaged file ("database disk image is
// malformed", "file is not a database").
bool mentionsDamage(const QString &message);

// Whether the SQLite file at `path` is damaged: not a database, or failing its quick
// check. A missing or empty file is not damaged.
bool isDamagedDatabase(const QString &path);

// Moves the file (and its "-wal", "-shm" and "-journal" files) to
// "<path>.damaged-<date and time>"; gives that name, or "" when it could not be moved
// (the file is then removed, so that it cannot be used again).
QString setAside(const QString &path);

// Posts the notice {"store", "file", "keptAs", "rebuiltFrom"} for the user and logs it.
// `rebuiltFrom`: "sample" (the shipped sample data), "import" (the last import), "" (empty).
void reportSetAside(QLatin1StringView store, const QString &path, const QString &keptAs, const QString &rebuiltFrom = {});

} // namespace backend
