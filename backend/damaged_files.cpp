/*
 * Finds damaged SQLite files, moves them out of the way with their companion files, and reports
 * each case both to the log and to the back end's notices. mentionsDamage looks at an error's
 * text, and isDamagedDatabase opens the file read-only and runs a one-row quick check. The name
 * setAside returns is what reportSetAside then puts into the notice, as the signing key's code
 * does.
 */
#include "backend/damaged_files.h"

#include "engine/backend_notices.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace backend {

bool mentionsDamage(const QString &message)
{
    return message.contains(QLatin1String("database disk image is malformed")) || message.contains(QLatin1String("file is not a database"));
}

bool isDamagedDatabase(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() == 0)
        return false;
    sqlite3 *db = nullptr;
    bool damaged = true;
    // A file SQLite cannot open at all keeps damaged = true; the close below runs either way, as
    // sqlite3_close accepts a null handle.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *check = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &check, nullptr) == SQLITE_OK && sqlite3_step(check) == SQLITE_ROW) {
            const char *result = reinterpret_cast<const char *>(sqlite3_column_text(check, 0));
            damaged = !result || qstrcmp(result, "ok") != 0;
        } else {
            // The extended error code is masked to its primary code, so every variant of
            // SQLITE_CORRUPT counts.
            const int code = sqlite3_errcode(db) & 0xff;
            // Only damage counts: a file that is busy or locked is not damaged.
            damaged = code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
        }
        sqlite3_finalize(check);
    }
    sqlite3_close(db);
    return damaged;
}

QString setAside(const QString &path)
{
    // The stamp has one-second resolution: two set-asides of one path within a second get "-2",
    // "-3" and so on appended.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString keptAs = QStringLiteral("%1.damaged-%2").arg(path, stamp);
    for (int n = 2; QFile::exists(keptAs); ++n)
        keptAs = QStringLiteral("%1.damaged-%2-%3").arg(path, stamp).arg(n);
    const bool moved = QFile::rename(path, keptAs);
    // Companions follow the main file only when it moved; otherwise, or when one cannot be
    // renamed, they are removed so that none is left beside a new file of the same name.
    for (const char *suffix : {"-wal", "-shm", "-journal"}) {
        const QString companion = path + QLatin1String(suffix);
        if (QFile::exists(companion) && !(moved && QFile::rename(companion, keptAs + QLatin1String(suffix))))
            QFile::remove(companion);
    }
    if (moved)
        return keptAs;
    // When the file could not be moved it is deleted and an empty name is returned, which the
    // notice shows as "removed".
    QFile::remove(path);
    return {};
}

void reportSetAside(QLatin1StringView store, const QString &path, const QString &keptAs, const QString &rebuiltFrom)
{
    qWarning().noquote() << "damaged" << store << "file" << path << (keptAs.isEmpty() ? QStringLiteral("removed") : QStringLiteral("set aside as ") + keptAs)
                         << (rebuiltFrom.isEmpty() ? QString() : QStringLiteral("and made anew from the ") + rebuiltFrom);
    QVariantMap notice;
    notice.insert(QStringLiteral("store"), QString(store));
    notice.insert(QStringLiteral("file"), path);
    notice.insert(QStringLiteral("keptAs"), keptAs);
    notice.insert(QStringLiteral("rebuiltFrom"), rebuiltFrom);
    engine::BackendNotices::instance()->post(notice);
}

} // namespace backend
