/*
 * Shows each push message through the session bus's notification service, and only if that fails
 * does it try a tray balloon. Bus notifications are remembered by the id the service returns until
 * they are clicked or closed, and a click hands the stored message to the opened callback. The
 * tray keeps only the latest message, so clicking its balloon opens the most recent one.
 */
#include "plugins/firebase_messaging/desktop_notifications.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QSystemTrayIcon>

namespace plugins {

namespace {

QString textOf(const QVariantMap &message, const QString &key)
{
    // A missing notification map or key gives an empty string.
    return message.value(QStringLiteral("notification")).toMap().value(key).toString();
}

} // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection bus, std::function<void(const QVariantMap &)> opened, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_opened(std::move(opened))
{
}

bool DesktopNotifications::show(const QVariantMap &message)
{
    QString title = textOf(message, QStringLiteral("title"));
    // A message without a title uses the app's name as its title.
    if (title.isEmpty())
        title = QStringLiteral("Lumivar");
    const QString body = textOf(message, QStringLiteral("body"));
    return showOnBus(title, body, message) || showInTray(title, body, message);
}

bool DesktopNotifications::showOnBus(const QString &title, const QString &body, const QVariantMap &message)
{
    if (!m_bus.isConnected() || !m_bus.interface())
        return false;
    // A desktop may start its notification service on the first call to it.
    if (!m_bus.interface()->isServiceRegistered(kService) && !m_bus.interface()->activatableServiceNames().value().contains(kService))
        return false;
    // The signal subscriptions are made once, on the first bus notification, and kept for the
    // object's lifetime.
    if (!m_listening) {
        m_bus.connect(kService, kPath, kService, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
        m_bus.connect(kService, kPath, kService, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
        m_listening = true;
    }
    // A service that reads markup in bodies is given the text escaped, so that it shows as
    // written.
    const QDBusReply<QStringList> capabilities =
        m_bus.call(QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("GetCapabilities")), QDBus::Block, 3000);
    // A failed or timed-out capability query is treated as plain text, so the body is sent
    // unescaped.
    const bool bodyMarkup = capabilities.isValid() && capabilities.value().contains(QStringLiteral("body-markup"));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    // app name, replaces id, icon, summary, body, actions (the default one: a click), hints, time-out
    call << QStringLiteral("Lumivar") << uint(0) << QStringLiteral("lumivar") << title << (bodyMarkup ? body.toHtmlEscaped() : body)
         << QStringList{QStringLiteral("default"), QStringLiteral("Open")} << QVariantMap() << int(-1);
    // Blocks for up to three seconds. The -1 time-out leaves expiry to the server. On failure,
    // show falls back to the tray.
    const QDBusReply<uint> reply = m_bus.call(call, QDBus::Block, 3000);
    if (!reply.isValid()) {
        qWarning().noquote() << "notification not shown:" << reply.error().message();
        return false;
    }
    // The server's id maps back to the message for the click handler.
    m_shown.insert(reply.value(), message);
    return true;
}

bool DesktopNotifications::showInTray(const QString &title, const QString &body, const QVariantMap &message)
{
    // A tray message needs a widgets application, an available tray and support for messages.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()) || !QSystemTrayIcon::isSystemTrayAvailable()
        || !QSystemTrayIcon::supportsMessages())
        return false;
    if (!m_tray) {
        // Created once and parented to this object; the icon stays shown after the first message.
        m_tray = new QSystemTrayIcon(qApp->windowIcon(), this);
        connect(m_tray, &QSystemTrayIcon::messageClicked, this, [this] {
            // exchange clears the stored message, so a second click on the same balloon does
            // nothing.
            if (!m_trayMessage.isEmpty() && m_opened)
                m_opened(std::exchange(m_trayMessage, {}));
        });
        m_tray->show();
    }
    // Replaces any earlier message that was not clicked.
    m_trayMessage = message;
    m_tray->showMessage(title, body);
    return true;
}

void DesktopNotifications::onActionInvoked(uint id, const QString &action)
{
    Q_UNUSED(action);
    const auto it = m_shown.constFind(id);
    // Ids this object did not show, or has already handled, are ignored. Any action counts as a
    // click.
    if (it == m_shown.cend())
        return;
    const QVariantMap message = *it;
    m_shown.erase(it);
    if (m_opened)
        m_opened(message);
}

void DesktopNotifications::onClosed(uint id, uint reason)
{
    Q_UNUSED(reason);
    // Closing forgets the message, so a later action signal for that id does nothing.
    m_shown.remove(id);
}

} // namespace plugins
