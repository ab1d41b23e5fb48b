/*
 * Answers getAll with a fixed app name and package name, the version taken from the
 * LUMIVAR_VERSION build define, and a build number derived from that version. Every other method
 * is reported as not implemented.
 */
#include "plugins/package_info/package_info_plugin.h"

#include "engine/method_channel.h"
#include "engine/plugin_registry.h"
#include "plugins/channel_names.h"

namespace plugins {

void PackageInfoPlugin::registerWithRegistrar(engine::Registrar *registrar)
{
    engine::MethodChannel(channels::kPackageInfo, registrar->messenger())
        .setMethodCallHandler([](engine::MethodCall call) -> QCoro::Task<QVariant> {
            if (call.method != QLatin1String("getAll"))
                throw engine::NotImplemented();
            const QString version = QStringLiteral(LUMIVAR_VERSION);
            co_return QVariantMap{
                {QStringLiteral("appName"), QStringLiteral("Lumivar")},
                {QStringLiteral("packageName"), QStringLiteral("org.lumivar.app")},
                {QStringLiteral("version"), version},
                {QStringLiteral("buildNumber"), version.section(QLatin1Char('.'), -1)},
            };
        });
}

} // namespace plugins
