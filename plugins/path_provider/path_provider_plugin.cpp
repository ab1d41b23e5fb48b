/*
 * Provides the temporary, documents and support folders, both on the path provider channel and as
 * static calls for other plug-ins. temporaryDirectory looks for a per-user folder under the system
 * temp path and uses it only if isPrivateFolder holds. If that fails, it falls back to a random
 * folder, and it caches whichever it chose. documentsDirectory is a "documents" folder under the
 * data directory. The support folder is the data directory itself.
 */
#include "plugins/path_provider/path_provider_plugin.h"

#include "engine/data_directory.h"
#include "engine/method_channel.h"
#include "engine/plugin_registry.h"
#include "plugins/channel_names.h"

#include <QDir>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace plugins {
namespace {

// A folder we may use only if it is a real folder (no link), ours, and closed to others.
bool isPrivateFolder(const QString &path)
{
    struct stat st {};
    // lstat does not follow links, so a link to a folder fails the S_ISDIR test below.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    // The mask 077 rejects any permission bit for group or others: mode 0700 passes, 0750 fails.
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

} // namespace

QString PathProviderPlugin::temporaryDirectory()
{
    static QString chosen;
    // The cached path is checked again on every call. If it was removed or its mode changed, a
    // folder is chosen anew.
    if (!chosen.isEmpty() && isPrivateFolder(chosen))
        return chosen;
    const QString base = QDir::tempPath();
    const QString named = QDir(base).filePath(QStringLiteral("lumivar-%1").arg(::getuid()));
    // mkdir fails when the name already exists, and an existing folder is then accepted only if it
    // is private. The inner check also verifies a folder that was just created.
    if (::mkdir(QFile::encodeName(named).constData(), 0700) == 0 || isPrivateFolder(named)) {
        if (isPrivateFolder(named)) {
            chosen = named;
            return chosen;
        }
    }
    // The usual name is taken by something that is not ours: use a fresh random folder.
    static QTemporaryDir fallback(QDir(base).filePath(QStringLiteral("lumivar-XXXXXX")));
    if (fallback.isValid() && isPrivateFolder(fallback.path())) {
        chosen = fallback.path();
        return chosen;
    }
    // The exception reaches channel callers as an error and is caught by the storage plug-in when
    // it builds its download folders.
    throw engine::PlatformException(QStringLiteral("no-temporary-directory"),
                                    QStringLiteral("No private temporary folder could be made in %1").arg(base));
}

QString PathProviderPlugin::documentsDirectory()
{
    const QString path = QDir(engine::dataDirectory()).filePath(QStringLiteral("documents"));
    engine::ensurePrivateDirectory(path);
    return path;
}

QString PathProviderPlugin::supportDirectory()
{
    return engine::dataDirectory();
}

void PathProviderPlugin::registerWithRegistrar(engine::Registrar *registrar)
{
    engine::MethodChannel(channels::kPathProvider, registrar->messenger())
        .setMethodCallHandler([](engine::MethodCall call) -> QCoro::Task<QVariant> {
            // An exception from temporaryDirectory passes through to the caller as the channel's
            // error answer.
            if (call.method == QLatin1String("getTemporaryDirectory"))
                co_return temporaryDirectory();
            if (call.method == QLatin1String("getApplicationDocumentsDirectory"))
                co_return documentsDirectory();
            if (call.method == QLatin1String("getApplicationSupportDirectory"))
                co_return supportDirectory();
            throw engine::NotImplemented();
        });
}

} // namespace plugins
