/*
 * Resolves the data folder from the environment, the platform location or a home-folder fallback,
 * then creates it with owner-only permissions.
 */
#include "engine/data_directory.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace engine {

bool ensurePrivateDirectory(const QString &path)
{
    QDir dir(path);
    if (!dir.exists() && !QDir().mkpath(path))
        return false;
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString dataDirectory()
{
    QString dir = qEnvironmentVariable("LUMIVAR_DATA_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.lumivar");
    // A relative setting resolves against the current working directory.
    dir = QDir::cleanPath(QDir(dir).absolutePath());
    // The path is returned whether or not creating or restricting it succeeded.
    ensurePrivateDirectory(dir);
    return dir;
}

} // namespace engine
