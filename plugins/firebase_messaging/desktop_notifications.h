// Shows a delivered push message as a desktop notification: through the freedesktop
// notification service on the session bus when it runs, else as the system tray's
// message. A click on it (the notification's default action, or the tray message) hands
// the message on as opened.
#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QVariantMap>

#include <functional>

class QSystemTrayIcon;

namespace plugins {

class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    static inline const QString kService = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

    // `opened` is called with the message whose notification was clicked.
    DesktopNotifications(QDBusConnection bus, std::function<void(const QVariantMap &)> opened, QObject *parent = nullptr);

    // False when there is nowhere to show it (no notification service, no tray).
    bool show(const QVariantMap &message);

private slots:
    void onActionInvoked(uint id, const QString &action);
    void onClosed(uint id, uint reason);

private:
    bool showOnBus(const QString &title, const QString &body, const QVariantMap &message);
    bool showInTray(const QString &title, const QString &body, const QVariantMap &message);

    QDBusConnection m_bus;
    std::function<void(const QVariantMap &)> m_opened;
    bool m_listening = false;
    QHash<uint, QVariantMap> m_shown;
    QSystemTrayIcon *m_tray = nullptr;
    QVariantMap m_trayMessage;
};

} // namespace plugins
