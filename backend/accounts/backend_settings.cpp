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

QSet<QString> readAdministrators(const QString &settingsPath)
{
    QSet<QString> admins;
    QFile file(settingsPath);
    if (!file.open(QIODevice::ReadOnly))
        return admins;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    const QJsonArray list = doc.object().value(QStringLiteral("administrators")).toArray();
    for (const QJsonValue &value : list) {
        const QString email = value.toString().trimmed().toLower();
        if (!email.isEmpty())
            admins.insert(email);
    }
    return admins;
}

} // namespace backend
