/*
 * Builds PackageInfo from the reply of a single getAll call on the package-info channel.
 */
#include "packages/package_info/package_info.h"

#include "engine/method_channel.h"
#include "plugins/channel_names.h"

QCoro::Task<PackageInfo> PackageInfo::fromPlatform()
{
    const engine::MethodChannel channel{QString(channels::kPackageInfo)};
    QCoro::Task<QVariant> asking = channel.invokeMethod(QStringLiteral("getAll"));
    // A key missing from the reply gives an empty string, and a reply that is not a map leaves all
    // four fields empty.
    const QVariantMap map = (co_await std::move(asking)).toMap();
    PackageInfo info;
    info.appName = map.value(QStringLiteral("appName")).toString();
    info.packageName = map.value(QStringLiteral("packageName")).toString();
    info.version = map.value(QStringLiteral("version")).toString();
    info.buildNumber = map.value(QStringLiteral("buildNumber")).toString();
    co_return info;
}
