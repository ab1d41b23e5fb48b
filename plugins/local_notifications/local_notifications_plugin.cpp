/*
 * Handles initialize and show on the local notifications channel. show records each notification's
 * title and body under its id in a process-wide map, readable through shown(). A later show with
 * the same id replaces the earlier entry. It then presents the notification through a tray icon,
 * or writes it to the info log when the desktop has no tray.
 */
#include "plugins/local_notifications/local_notifications_plugin.h"

#include "engine/method_channel.h"
#include "engine/plugin_registry.h"
#include "plugins/channel_names.h"

#include <QApplication>
#include <QSystemTrayIcon>

namespace plugins {
namespace {

QMap<qint64, LocalNotificationsPlugin::Shown> &shownMap()
{
    // Created on first use and kept for the whole run.
    static QMap<qint64, LocalNotificationsPlugin::Shown> map;
    return map;
}

void present(const QString &title, const QString &body)
{
    static QSystemTrayIcon *tray = nullptr;
    // With no tray, or a tray that cannot show messages, the notification is only logged as
    // "notification: title - body".
    if (!QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages()) {
        qInfo().noquote() << "notification:" << title << "-" << body;
        return;
    }
    if (!tray) {
        // The icon is created once, on the first shown notification, and owned by the application
        // object.
        tray = new QSystemTrayIcon(qApp->windowIcon(), qApp);
        tray->show();
    }
    tray->showMessage(title, body);
}

} // namespace

const QMap<qint64, LocalNotificationsPlugin::Shown> &LocalNotificationsPlugin::shown()
{
    return shownMap();
}

void LocalNotificationsPlugin::registerWithRegistrar(engine::Registrar *registrar)
{
    engine::MethodChannel(channels::kLocalNotifications, registrar->messenger())
        .setMethodCallHandler([](engine::MethodCall call) -> QCoro::Task<QVariant> {
            if (call.method == QLatin1String("initialize"))
                co_return true;
            if (call.method == QLatin1String("show")) {
                // A missing id reads as 0, so all notifications without an id share one entry.
                const qint64 id = call.argument(QStringLiteral("id")).toLongLong();
                const QString title = call.argument(QStringLiteral("title")).toString();
                const QString body = call.argument(QStringLiteral("body")).toString();
                // Recorded before presenting, so shown() lists the notification even when it is
                // only logged.
                shownMap().insert(id, {title, body});
                present(title, body);
                co_return {};
            }
            throw engine::NotImplemented();
        });
}

} // namespace plugins
