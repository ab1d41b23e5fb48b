/*
 * Runs permission calls over the permission channel. status and request send the permission's name
 * to checkPermissionStatus or requestPermission and map the reply's name through statusOf.
 * openAppSettings returns the channel's boolean reply.
 */
#include "packages/permission_handler/permission_handler.h"

#include "engine/method_channel.h"
#include "plugins/channel_names.h"

#include <QHash>
#include <QVariantMap>

namespace permission_handler {
namespace {

QCoro::Task<PermissionStatus> ask(QString method, QString permission)
{
    QVariantMap arguments{{QStringLiteral("permission"), permission}};
    QCoro::Task<QVariant> call = engine::MethodChannel(channels::kPermissions).invokeMethod(method, arguments);
    const QVariant reply = co_await std::move(call);
    // A reply that is not a string gives an empty name, which statusOf maps to denied.
    co_return statusOf(reply.toString());
}

} // namespace

PermissionStatus statusOf(const QString &name)
{
    static const QHash<QString, PermissionStatus> names = {
        {QStringLiteral("denied"), PermissionStatus::denied},
        {QStringLiteral("granted"), PermissionStatus::granted},
        {QStringLiteral("restricted"), PermissionStatus::restricted},
        {QStringLiteral("limited"), PermissionStatus::limited},
        {QStringLiteral("permanentlyDenied"), PermissionStatus::permanentlyDenied},
        {QStringLiteral("provisional"), PermissionStatus::provisional},
    };
    // Unknown or empty names fall back to denied, so an unexpected reply never counts as granted.
    return names.value(name, PermissionStatus::denied);
}

QCoro::Task<PermissionStatus> Permission::status() const
{
    return ask(QStringLiteral("checkPermissionStatus"), m_name);
}

QCoro::Task<PermissionStatus> Permission::request() const
{
    return ask(QStringLiteral("requestPermission"), m_name);
}

QCoro::Task<bool> openAppSettings()
{
    QCoro::Task<QVariant> call = engine::MethodChannel(channels::kPermissions).invokeMethod(QStringLiteral("openAppSettings"));
    const QVariant reply = co_await std::move(call);
    // A null reply converts to false.
    co_return reply.toBool();
}

} // namespace permission_handler
