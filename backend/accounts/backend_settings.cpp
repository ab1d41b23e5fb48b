/*
 * Reads the settings file again on each call, with no caching; a missing file, bad JSON or a top
 * level that is not an object gives an empty object, so each setting falls back to its default.
 */
#include "backend/accounts/backend_settings.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace backend {

QString backendSettingsPath(const QString &dataDirectory)
{
    return QDir(dataDirectory).filePath(QStringLiteral("backend-settings.json"));
}

namespace {

QJsonObject readSettings(const QString &settingsPath)
{
    QFile file(settingsPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

QSet<QString> readAdministrators(const QString &settingsPath)
{
    QSet<QString> admins;
    const QJsonArray list = readSettings(settingsPath).value(QStringLiteral("administrators")).toArray();
    for (const QJsonValue &value : list) {
        // Trimmed and lower-cased; an entry that is not text reads as an empty string and is
        // skipped.
        const QString email = value.toString().trimmed().toLower();
        if (!email.isEmpty())
            admins.insert(email);
    }
    return admins;
}

int readRecentLoginSeconds(const QString &settingsPath, int fallback)
{
    const QJsonValue value = readSettings(settingsPath).value(QStringLiteral("recentLoginSeconds"));
    const double seconds = value.toDouble(-1);
    // A missing key reads as -1 and fails, and so do a number held as text, a fraction such as
    // 2.5, a negative and anything above one year (31,536,000 seconds).
    if (!value.isDouble() || seconds < 0 || seconds > 365.0 * 24 * 3600 || seconds != static_cast<double>(static_cast<qint64>(seconds)))
        return fallback;
    return static_cast<int>(seconds);
}

} // namespace backend
