// The embedded push messaging: the notification permission, the topics this device is
// subscribed to, the message that launched the program (handed out once) and the
// messages opened while it runs. Messages reach a running program through a local
// socket (see push_channel.h); a message sent while none runs waits as the launching one.
#pragma once

#include "backend/service_error.h"

#include "backend/worker.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

class QLocalServer;

namespace backend::messaging {

class MessagingError : public ServiceError {
public:
    using ServiceError::ServiceError;
};

class MessagingService : public QObject {
    Q_OBJECT
public:
    explicit MessagingService(QString dataDirectory);
    ~MessagingService() override;

    static MessagingService &shared();

    // "notDetermined", "authorized" or "denied".
    QCoro::Task<QString> authorizationStatus();
    // This host has no system prompt: asking grants the permission.
    QCoro::Task<QString> requestPermission();

    // Topic names as the hosted service accepts them: [a-zA-Z0-9-_.~%], 1 to 900 characters.
    static bool isValidTopic(const QString &topic);
    QCoro::Task<> subscribeToTopic(QString topic);
    QCoro::Task<> unsubscribeFromTopic(QString topic);
    QCoro::Task<QStringList> topics();

    // The message that launched the program, once; nothing afterwards.
    QCoro::Task<std::optional<QVariantMap>> takeInitialMessage();

    // Checks a push request ({"topic"?, "data": {text: text}, "notification"?: {title, body}})
    // and turns it into the message the app sees; throws "invalid-argument".
    static QVariantMap messageFromRequest(const QVariantMap &request);

    // Delivers a message opened by the user: refused ("not-subscribed") for a topic this
    // device does not follow.
    QCoro::Task<> deliver(QVariantMap message);

    // Starts accepting push requests on the data directory's local socket; false when
    // another running program owns it.
    bool startPushServer();

signals:
    void messageOpened(const QVariantMap &message);

private:
    QCoro::Task<> ensureLoaded();
    QCoro::Task<> persist();
    void onConnection();

    QString m_directory;
    QString m_dataDirectory;
    bool m_loaded = false;
    QString m_permission = QStringLiteral("notDetermined");
    QSet<QString> m_topics;
    backend::Worker m_worker;
    QLocalServer *m_server = nullptr;
};

} // namespace backend::messaging
