// Permissions client: a permission's status, asking for it, and opening the
// application's page in the system settings, over the permission channel. Throws
// engine::PlatformException or engine::MissingPluginException (no permission service).
#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace permission_handler {

enum class PermissionStatus { denied, granted, restricted, limited, permanentlyDenied, provisional };

// "granted" -> granted ...; an unknown name counts as denied.
PermissionStatus statusOf(const QString &name);

class Permission {
public:
    static Permission camera() { return Permission(QStringLiteral("camera")); }
    const QString &name() const { return m_name; }

    QCoro::Task<PermissionStatus> status() const;
    QCoro::Task<PermissionStatus> request() const;

private:
    explicit Permission(QString name)
        : m_name(std::move(name))
    {
    }
    QString m_name;
};

QCoro::Task<bool> openAppSettings();

} // namespace permission_handler
