// A session bus of the test's own (a dbus-daemon started for the test program) and a
// notification service on it that keeps what it was asked to show and can send the
// click back, as a desktop's notification service does.
#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

namespace testing_support {

// Starts `dbus-daemon --session` listening in a temporary folder and points
// DBUS_SESSION_BUS_ADDRESS at it; empty address() when it could not start.
class PrivateSessionBus {
public:
    PrivateSessionBus()
    {
        m_daemon.setProgram(QStringLiteral("dbus-daemon"));
        m_daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1"),
                               QStringLiteral("--address=unix:path=") + m_folder.filePath(QStringLiteral("bus"))});
        m_daemon.start();
        if (!m_daemon.waitForStarted(5000))
            return;
        while (!m_address.contains('\n') && m_daemon.waitForReadyRead(5000))
            m_address += m_daemon.readAllStandardOutput();
        m_address = m_address.trimmed();
        if (!m_address.isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", m_address);
    }
    ~PrivateSessionBus()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished(2000);
    }
    QString address() const { return QString::fromUtf8(m_address); }

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QByteArray m_address;
};

struct ShownNotification {
    uint id = 0;
    QString appName;
    QString summary;
    QString body;
    QStringList actions;
};

// The service's object on the bus. It lives on a thread of its own, as the desktop's
// service is a process of its own: the program's calls block until it answers.
class NotificationServiceObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit NotificationServiceObject(QStringList capabilities)
        : m_capabilities(std::move(capabilities))
    {
    }
    QList<ShownNotification> shown() const
    {
        QMutexLocker lock(&m_mutex);
        return m_shown;
    }

public slots:
    QStringList GetCapabilities() { return m_capabilities; }
    uint Notify(const QString &appName, uint replacesId, const QString &icon, const QString &summary, const QString &body, const QStringList &actions,
                const QVariantMap &hints, int timeout)
    {
        Q_UNUSED(replacesId);
        Q_UNUSED(icon);
        Q_UNUSED(hints);
        Q_UNUSED(timeout);
        QMutexLocker lock(&m_mutex);
        m_shown << ShownNotification{uint(100 + m_shown.size()), appName, summary, body, actions};
        return m_shown.last().id;
    }

private:
    const QStringList m_capabilities;
    mutable QMutex m_mutex;
    QList<ShownNotification> m_shown;
};

class FakeNotificationService {
public:
    static inline const QString kService = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

    // Registers the service on its own connection to the bus at `address`.
    explicit FakeNotificationService(const QString &address, QStringList capabilities = {QStringLiteral("actions"), QStringLiteral("body")})
        : m_connectionName(QStringLiteral("fake-notifications-%1").arg(++counter()))
        , m_connection(QDBusConnection::connectToBus(address, m_connectionName))
        , m_object(std::move(capabilities))
    {
        m_thread.start();
        m_object.moveToThread(&m_thread);
        m_registered = m_connection.isConnected() && m_connection.registerObject(kPath, &m_object, QDBusConnection::ExportAllSlots)
            && m_connection.registerService(kService);
    }
    ~FakeNotificationService()
    {
        m_connection.unregisterService(kService);
        m_connection.unregisterObject(kPath);
        QDBusConnection::disconnectFromBus(m_connectionName);
        m_thread.quit();
        m_thread.wait();
    }
    bool registered() const { return m_registered; }
    QList<ShownNotification> shown() const { return m_object.shown(); }

    // The user clicks the notification (its default action), or dismisses it.
    void click(uint id, const QString &action = QStringLiteral("default"))
    {
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kService, QStringLiteral("ActionInvoked"));
        signal << id << action;
        m_connection.send(signal);
    }
    void dismiss(uint id)
    {
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kService, QStringLiteral("NotificationClosed"));
        signal << id << uint(2);
        m_connection.send(signal);
    }

private:
    static int &counter()
    {
        static int n = 0;
        return n;
    }
    QString m_connectionName;
    QDBusConnection m_connection;
    QThread m_thread;
    NotificationServiceObject m_object;
    bool m_registered = false;
};

} // namespace testing_support
