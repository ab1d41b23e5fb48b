/*
 * Keeps this device's push-messaging state, the notification permission and the subscribed topics,
 * in memory and in "messaging/messaging.json", and serves push requests that arrive over the local
 * socket. Every public call first awaits ensureLoaded, which reads the file once on the worker;
 * each change is applied in memory at once and then written by persist, which re-reads the file
 * under its lock so that other processes over the same data folder keep their changes. Socket
 * requests go from onConnection through answerRequest to handleRequest, which either delivers the
 * message (emitting messageOpened) or hands it to the presenter, and the answer line goes back on
 * the same connection.
 */
#include "backend/messaging/messaging_service.h"

#include "backend/accounts/tokens.h"
#include "backend/file_lock.h"
#include "backend/messaging/push_channel.h"
#include "engine/data_directory.h"
#include "engine/task_helpers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>


#include <cstdio>

#include <unistd.h>

namespace backend::messaging {

// The shape of messaging.json: a permission word and a sorted, duplicate-free topic list.
struct MessagingService::Stored {
    QString permission;
    QStringList topics;
};

namespace {

using Stored = MessagingService::Stored;

// The longest request line a connection may send: 65536 bytes, newline excluded.
constexpr qint64 kMaxRequestBytes = 64 * 1024;

// Runs on the worker thread. A missing, unreadable or unparsable file gives the defaults, never an
// error.
Stored readStored(const QString &path)
{
    Stored stored{QStringLiteral("notDetermined"), {}};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return stored;
    // Bytes that are not JSON give a null document, whose object() is empty, so both fields keep
    // their defaults.
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    const QString permission = root.value(QStringLiteral("permission")).toString();
    // Any other permission word, including "notDetermined" itself, leaves the default.
    if (permission == QLatin1String("authorized") || permission == QLatin1String("denied"))
        stored.permission = permission;
    // Topics that fail the name rule are dropped one by one rather than rejecting the whole file.
    for (const QJsonValue &topic : root.value(QStringLiteral("topics")).toArray())
        if (MessagingService::isValidTopic(topic.toString()))
            stored.topics << topic.toString();
    return stored;
}

// Applies a change to the state as the file holds it now, under the file's lock (other
// processes over the data folder may have written it), and writes it whole.
Stored changeStored(const QString &directory, const QString &path, const std::function<void(Stored &)> &change)
{
    // Fails with "unknown" when the folder cannot be made, and with "unavailable" when the lock
    // cannot be held; the file is left untouched in both cases.
    if (!engine::ensurePrivateDirectory(directory))
        throw MessagingError(QStringLiteral("unknown"), QStringLiteral("cannot create the messaging folder"));
    const backend::FileLock lock(backend::FileLock::lockPathOf(path));
    if (!lock.held())
        throw MessagingError(QStringLiteral("unavailable"), lock.problem());
    // Read after taking the lock, so the change is applied to what other processes wrote last, not
    // to this process's possibly stale copy.
    Stored stored = readStored(path);
    change(stored);
    // Keeps the file canonical: subscribing twice stores the topic once, and the list is written
    // in sorted order.
    stored.topics.removeDuplicates();
    stored.topics.sort();
    const QJsonObject root{{QStringLiteral("permission"), stored.permission}, {QStringLiteral("topics"), QJsonArray::fromStringList(stored.topics)}};
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Compact);
    // QSaveFile writes to a temporary file and replaces messaging.json only on commit, so a failed
    // write leaves the previous state whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw MessagingError(QStringLiteral("unknown"), QStringLiteral("cannot write the messaging state"));
    return stored;
}

// The launching request, taken away as it is read so that it is handed out only once.
std::optional<QVariantMap> takePending(const QString &dataDirectory)
{
    // The request file is already gone after this call, so a request that is not a JSON object
    // below is dropped for good.
    const std::optional<QByteArray> bytes = takePendingLaunchMessage(dataDirectory);
    if (!bytes)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes);
    if (!doc.isObject())
        return std::nullopt;
    return doc.object().toVariantMap();
}

// Moves whatever holds the push folder's name out of the way ("push.squatted-<time>"),
// without following a link; false when it cannot be moved.
bool setAside(const QString &folder)
{
    // The millisecond suffix keeps one set-aside name apart from another.
    const QString aside = folder + QStringLiteral(".squatted-") + QString::number(QDateTime::currentMSecsSinceEpoch());
    // rename acts on the directory entry itself, so a symbolic link is moved rather than followed.
    return ::rename(QFile::encodeName(folder).constData(), QFile::encodeName(aside).constData()) == 0;
}

QByteArray answerLine(const QString &text)
{
    return text.toUtf8() + '\n';
}

} // namespace

// m_directory is built from dataDirectory before m_dataDirectory moves it away; this depends on
// m_directory being declared first in the class.
MessagingService::MessagingService(QString dataDirectory)
    : m_directory(QDir(dataDirectory).filePath(QStringLiteral("messaging")))
    , m_dataDirectory(std::move(dataDirectory))
    , m_peerUid(&peerUid)
{
}

// An empty function restores the real peer-credential check instead of leaving no check.
void MessagingService::setPeerUid(PeerUid check)
{
    m_peerUid = check ? std::move(check) : PeerUid(&peerUid);
}

MessagingService::~MessagingService() = default;

// Built on first use over the process's data folder and never deleted, so it stays valid through
// program exit.
MessagingService &MessagingService::shared()
{
    static MessagingService *service = new MessagingService(engine::dataDirectory());
    return *service;
}

bool MessagingService::isValidTopic(const QString &topic)
{
    // Compiled once and shared by all calls. Example: "news" matches, while "a b" (a space) and ""
    // do not.
    static const QRegularExpression re(QStringLiteral("^[a-zA-Z0-9\\-_.~%]{1,900}$"));
    return re.match(topic).hasMatch();
}

// Several calls may start a read before any of them finishes; each one awaits its own read.
QCoro::Task<> MessagingService::ensureLoaded()
{
    if (m_loaded)
        co_return;
    const QString path = QDir(m_directory).filePath(QStringLiteral("messaging.json"));
    auto job = [path] { return readStored(path); };
    const Stored stored = co_await m_worker.run(std::move(job));
    // Checked again after the await: if another read already loaded the state, this later result
    // is discarded so that changes made since are not rolled back.
    if (m_loaded)
        co_return;
    m_loaded = true;
    m_permission = stored.permission;
    m_topics = QSet<QString>(stored.topics.begin(), stored.topics.end());
    // Topic changes asked for before loading are replayed in their order, then the list is emptied
    // so none runs twice.
    for (const auto &[topic, subscribe] : std::exchange(m_pendingTopicChanges, {}))
        applyTopicChange(topic, subscribe);
}

// Assumes the in-memory state already holds the change; the file's state is adopted only by the
// last write to come back.
QCoro::Task<> MessagingService::persist(std::function<void(Stored &)> change)
{
    const QString directory = m_directory;
    const QString path = QDir(m_directory).filePath(QStringLiteral("messaging.json"));
    auto job = [directory, path, change = std::move(change)] { return changeStored(directory, path, change); };
    // Counts the writes under way. Example: subscribe to "a", then unsubscribe at once; the first
    // write returns with m_writing going 2→1 and is not adopted, and the second returns with "a"
    // absent and is adopted.
    ++m_writing;
    Stored stored;
    try {
        stored = co_await m_worker.run(std::move(job));
    } catch (...) {
        --m_writing;
        throw;
    }
    // What the file holds now, with the other processes' changes; taken only when no
    // later change of this one is still on its way to the file.
    if (--m_writing == 0) {
        m_permission = stored.permission;
        m_topics = QSet<QString>(stored.topics.begin(), stored.topics.end());
    }
}

QCoro::Task<QString> MessagingService::authorizationStatus()
{
    co_await ensureLoaded();
    QString status = m_permission;
    co_return status;
}

QCoro::Task<QString> MessagingService::requestPermission()
{
    co_await ensureLoaded();
    if (m_permission != QLatin1String("authorized")) {
        // Set before the write so that calls made while it is under way already see "authorized".
        m_permission = QStringLiteral("authorized");
        auto grant = [](Stored &stored) { stored.permission = QStringLiteral("authorized"); };
        co_await persist(std::move(grant));
    }
    QString status = m_permission;
    co_return status;
}

QCoro::Task<> MessagingService::subscribeToTopic(QString topic)
{
    QCoro::Task<> change = changeTopic(std::move(topic), true);
    co_await std::move(change);
}

QCoro::Task<> MessagingService::unsubscribeFromTopic(QString topic)
{
    QCoro::Task<> change = changeTopic(std::move(topic), false);
    co_await std::move(change);
}

// Subscriptions and unsubscriptions take effect in the order they were asked for, so
// the last one of a topic wins: before the stored state is loaded they wait in a line
// that the load applies in order, before any later call.
QCoro::Task<> MessagingService::changeTopic(QString topic, bool subscribe)
{
    if (!isValidTopic(topic))
        throw MessagingError(QStringLiteral("invalid-argument"), QStringLiteral("Invalid topic name \"%1\".").arg(topic));
    // Queued rather than applied, because the load that is about to happen would overwrite
    // m_topics; the load applies the queue in order.
    if (!m_loaded) {
        m_pendingTopicChanges.append({topic, subscribe});
        co_await ensureLoaded();
    } else {
        // Applied at once, so topics() and deliver see the change before the file is written.
        applyTopicChange(topic, subscribe);
    }
    // Removing first, then appending, makes a repeated subscribe leave a single entry and an
    // unsubscribe of an absent topic do nothing.
    auto edit = [topic, subscribe](Stored &stored) {
        stored.topics.removeAll(topic);
        if (subscribe)
            stored.topics << topic;
    };
    co_await persist(std::move(edit));
}

void MessagingService::applyTopicChange(const QString &topic, bool subscribe)
{
    if (subscribe)
        m_topics.insert(topic);
    else
        m_topics.remove(topic);
    emit topicChanged(topic, subscribe);
}

QCoro::Task<QStringList> MessagingService::topics()
{
    co_await ensureLoaded();
    // QSet has no order; sorting gives callers a stable list.
    QStringList list(m_topics.begin(), m_topics.end());
    list.sort();
    co_return list;
}

// Pure and static: it needs no loaded state, so callers check the subscription separately.
QVariantMap MessagingService::messageFromRequest(const QVariantMap &request)
{
    const auto invalid = [](const QString &why) { return MessagingError(QStringLiteral("invalid-argument"), why); };
    QVariantMap message;
    // A fresh random id and the current time in milliseconds since the epoch are given to every
    // message, including a rejected one.
    message.insert(QStringLiteral("messageId"), backend::accounts::randomToken(12));
    message.insert(QStringLiteral("sentTime"), QDateTime::currentMSecsSinceEpoch());
    if (request.contains(QStringLiteral("topic"))) {
        const QString topic = request.value(QStringLiteral("topic")).toString();
        if (!isValidTopic(topic))
            throw invalid(QStringLiteral("Invalid topic name \"%1\".").arg(topic));
        // Example: {"topic": "news"} gives "from" = "/topics/news"; a request without "topic" gets
        // no "from".
        message.insert(QStringLiteral("from"), QStringLiteral("/topics/") + topic);
    }
    const QVariant dataValue = request.value(QStringLiteral("data"));
    // A missing "data" is allowed and becomes an empty map; a present one must be a map whose
    // values are all texts.
    if (dataValue.isValid() && dataValue.typeId() != QMetaType::QVariantMap)
        throw invalid(QStringLiteral("\"data\" must be a map of texts."));
    QVariantMap data = dataValue.toMap();
    for (auto it = data.cbegin(); it != data.cend(); ++it)
        if (it->typeId() != QMetaType::QString)
            throw invalid(QStringLiteral("The data value of \"%1\" must be a text.").arg(it.key()));
    message.insert(QStringLiteral("data"), data);
    const QVariant notificationValue = request.value(QStringLiteral("notification"));
    if (notificationValue.isValid()) {
        if (notificationValue.typeId() != QMetaType::QVariantMap)
            throw invalid(QStringLiteral("\"notification\" must be a map."));
        QVariantMap notification;
        const QVariantMap given = notificationValue.toMap();
        // Only "title" and "body" are copied; any other notification key is dropped without an
        // error.
        for (const QString &key : {QStringLiteral("title"), QStringLiteral("body")}) {
            const QVariant v = given.value(key);
            if (v.isValid() && v.typeId() != QMetaType::QString)
                throw invalid(QStringLiteral("The notification's \"%1\" must be a text.").arg(key));
            if (v.isValid())
                notification.insert(key, v);
        }
        // Added even when empty, for example when the request gave {"notification": {}}.
        message.insert(QStringLiteral("notification"), notification);
    }
    return message;
}

// Loads first so that the topic check below runs against the stored subscriptions.
QCoro::Task<std::optional<QVariantMap>> MessagingService::takeInitialMessage()
{
    co_await ensureLoaded();
    const QString data = m_dataDirectory;
    // The file is taken on the worker thread; the message it held is gone whether or not it passes
    // the checks below.
    auto job = [data] { return takePending(data); };
    const std::optional<QVariantMap> request = co_await m_worker.run(std::move(job));
    std::optional<QVariantMap> message;
    if (request) {
        try {
            message = messageFromRequest(*request);
        } catch (const MessagingError &) {
            // A damaged launching request is dropped, as the hosted service would never send it.
        }
    }
    // "from" always begins with "/topics/" here, and mid(8) cuts those eight characters, leaving
    // the topic name; a message for a topic not followed is dropped.
    if (message && message->contains(QStringLiteral("from"))
        && !m_topics.contains(message->value(QStringLiteral("from")).toString().mid(8)))
        message.reset();
    co_return message;
}

QCoro::Task<> MessagingService::deliver(QVariantMap message)
{
    co_await ensureLoaded();
    const QString from = message.value(QStringLiteral("from")).toString();
    // Messages without a "/topics/" origin are never refused here.
    if (from.startsWith(QLatin1String("/topics/")) && !m_topics.contains(from.mid(8)))
        throw MessagingError(QStringLiteral("not-subscribed"), QStringLiteral("This device does not follow the topic \"%1\".").arg(from.mid(8)));
    emit messageOpened(message);
}

namespace {

// The QPointer turns to null when the client disconnects first, and the answer is then not
// written.
QCoro::Task<> answerRequest(MessagingService *service, QPointer<QLocalSocket> socket, QByteArray line)
{
    QString answer = QStringLiteral("ok");
    try {
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        if (!doc.isObject())
            throw MessagingError(QStringLiteral("invalid-argument"), QStringLiteral("the request is not a JSON object"));
        QCoro::Task<QString> handling = service->handleRequest(doc.object().toVariantMap());
        answer = co_await std::move(handling);
    } catch (const MessagingError &error) {
        answer = QStringLiteral("error ") + QString::fromStdString(error.what());
    }
    // The socket closes after its single answer, so each connection carries one request and one
    // answer.
    if (socket) {
        socket->write(answerLine(answer));
        socket->disconnectFromServer();
    }
}

} // namespace

QCoro::Task<QString> MessagingService::handleRequest(QVariantMap request)
{
    // Checked before any validation, so an activation request needs no "data" or topic.
    if (request.value(QStringLiteral("activate")).toBool()) {
        emit activationRequested();
        co_return QStringLiteral("ok");
    }
    const bool open = request.value(QStringLiteral("open")).toBool();
    QVariantMap message = messageFromRequest(request);
    if (open) {
        QCoro::Task<> delivering = deliver(std::move(message));
        co_await std::move(delivering);
        co_return QStringLiteral("ok");
    }
    // The same subscription check as deliver, for messages that are shown rather than opened.
    co_await ensureLoaded();
    const QString from = message.value(QStringLiteral("from")).toString();
    if (from.startsWith(QLatin1String("/topics/")) && !m_topics.contains(from.mid(8)))
        throw MessagingError(QStringLiteral("not-subscribed"), QStringLiteral("This device does not follow the topic \"%1\".").arg(from.mid(8)));
    // With no presenter set, or one that returns false, nothing is shown and the request fails as
    // "unavailable".
    if (!m_presenter || !m_presenter(message))
        throw MessagingError(QStringLiteral("unavailable"),
                             QStringLiteral("No notification service runs here to show the message: send it with --open to open it at once."));
    co_return QStringLiteral("shown");
}

QString MessagingService::pushSocket() const
{
    return pushSocketPath(m_dataDirectory);
}

bool MessagingService::startPushServer()
{
    // A second call on a service that is already listening does nothing and reports success.
    if (m_server)
        return true;
    const QString name = pushSocketPath(m_dataDirectory);
    // Refuses a path longer than a local socket address can hold, before anything is made on disk.
    if (const std::optional<QString> why = socketPathProblem(name)) {
        qWarning().noquote() << "push server not started:" << *why;
        return false;
    }
    const QString folder = QFileInfo(name).absolutePath();
    if (const std::optional<QString> why = ensurePrivateSocketFolder(folder)) {
        // Someone put a link, a file or a folder of their own in its place before the
        // program started: keep it aside (it is not ours to delete) and make our own.
        qWarning().noquote() << "push folder set aside:" << *why;
        if (!setAside(folder)) {
            qWarning().noquote() << "push server not started: cannot set" << folder << "aside";
            return false;
        }
        if (const std::optional<QString> again = ensurePrivateSocketFolder(folder)) {
            qWarning().noquote() << "push server not started:" << *again;
            return false;
        }
    }
    {
        // Another program of this user over the same data folder answers: leave its socket
        // alone. A listener of anyone else loses the name.
        QLocalSocket probe;
        probe.connectToServer(name);
        // A connection within 200 ms means someone listens at the name; it is then asked who runs
        // it.
        if (probe.waitForConnected(200)) {
            const std::optional<uid_t> uid = m_peerUid(probe.socketDescriptor());
            probe.abort();
            // A program of this same user keeps its socket, and this one does not listen.
            if (uid && *uid == ::getuid())
                return false;
            qWarning().noquote() << "push socket was served by another user: taken back";
        }
    }
    // Removes the name left by a crashed run or by a listener of another user, which would
    // otherwise make listen fail.
    QLocalServer::removeServer(name);
    auto *server = new QLocalServer(this);
    // Limits the socket file to this user, on top of the peer check made for each connection.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) {
        qWarning().noquote() << "push server:" << server->errorString();
        // Freed here, since m_server stays null and a later call may try again.
        delete server;
        return false;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &MessagingService::onConnection);
    return true;
}

void MessagingService::onConnection()
{
    // Drains every connection waiting at this moment, since one signal can stand for several.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // Each socket deletes itself once the peer disconnects, whatever happens to its request.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        const std::optional<uid_t> uid = m_peerUid(socket->socketDescriptor());
        // A peer whose user cannot be read is refused like one of another user.
        if (!uid || *uid != ::getuid()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // One request line per connection; anything longer than the limit is refused.
        auto buffer = std::make_shared<QByteArray>();
        QPointer<QLocalSocket> guarded = socket;
        connect(socket, &QLocalSocket::readyRead, socket, [this, guarded, buffer] {
            if (!guarded || buffer->contains('\n'))
                return;
            *buffer += guarded->read(kMaxRequestBytes + 1 - buffer->size());
            const qsizetype end = buffer->indexOf('\n');
            if (end >= 0) {
                QByteArray line = buffer->left(end);
                *buffer = QByteArrayLiteral("\n");
                engine::startDetached(answerRequest(this, guarded, std::move(line)), QStringLiteral("push request"));
            } else if (buffer->size() > kMaxRequestBytes) {
                guarded->write(answerLine(QStringLiteral("error invalid-argument: the request is too long")));
                guarded->disconnectFromServer();
            }
        });
    }
}

} // namespace backend::messaging
