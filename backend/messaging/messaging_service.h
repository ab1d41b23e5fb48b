// The embedded push messaging: the notification permission, the topics this device is
// subscribed to, the message that launched the program (handed out once) and the
// messages opened while it runs. Messages reach a running program through a local
// socket (see push_channel.h); a message sent while none runs waits as the launching one.
#pragma once

#include "backend/service_error.h"

#include "backend/worker.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

#include <sys/types.h>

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

    // Shows a message as a notification whose click delivers it; false when nothing can
    // be shown here. Without one, only requests marked "open" reach the program.
    using Presenter = std::function<bool(const QVariantMap &message)>;
    void setPresenter(Presenter presenter) { m_presenter = std::move(presenter); }
    // Answers one push request: "open" ones are delivered as opened, the others shown as
    // a notification ("shown"); {"activate": true} (a second start of the program) asks
    // the program to come to the front. Throws MessagingError.
    QCoro::Task<QString> handleRequest(QVariantMap request);

    // Starts accepting push requests on the socket in the data folder's private "push"
    // folder. A folder that is not this user's own (a link, a file, another user's) is set
    // aside and made anew; a socket there served by another user is taken back. False when
    // the folder cannot be made private, the path is too long for a socket, or another
    // program of this user already serves this data folder.
    bool startPushServer();
    QString pushSocket() const;

    // Who runs the process at the other end of a connected socket: its peer credentials,
    // unless replaced (tests fake another user with it).
    using PeerUid = std::function<std::optional<uid_t>(qintptr descriptor)>;
    void setPeerUid(PeerUid peerUid);

signals:
    void messageOpened(const QVariantMap &message);
    // Another start of the program over this data folder asked this one to come to the front.
    void activationRequested();
    // Each subscription (true) or unsubscription (false) as it takes effect, in order.
    void topicChanged(const QString &topic, bool subscribed);

public:
    // The permission and topics as the messaging file keeps them.
    struct Stored;

private:
    QCoro::Task<> ensureLoaded();
    // Writes `change` into the file's state (re-read under its lock) and takes that state.
    QCoro::Task<> persist(std::function<void(Stored &)> change);
    QCoro::Task<> changeTopic(QString topic, bool subscribe);
    void applyTopicChange(const QString &topic, bool subscribe);
    void onConnection();

    QString m_directory;
    QString m_dataDirectory;
    bool m_loaded = false;
    int m_writing = 0; // changes on their way to the file
    QString m_permission = QStringLiteral("notDetermined");
    QSet<QString> m_topics;
    QList<std::pair<QString, bool>> m_pendingTopicChanges; // asked for before the state was loaded
    backend::Worker m_worker;
    QLocalServer *m_server = nullptr;
    Presenter m_presenter;
    PeerUid m_peerUid;
};

} // namespace backend::messaging
