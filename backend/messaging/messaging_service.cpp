#include "backend/messaging/messaging_service.h"

#include "backend/accounts/tokens.h"
#include "backend/messaging/push_channel.h"
#include "engine/data_directory.h"
#include "engine/task_helpers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>


#include <sys/socket.h>
#include <unistd.h>

namespace backend::messaging {
namespace {

constexpr qint64 kMaxRequestBytes = 64 * 1024;

struct Stored {
    QString permission;
    QStringList topics;
};

Stored readStored(const QString &path)
{
    Stored stored{QStringLiteral("notDetermined"), {}};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return stored;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    const QString permission = root.value(QStringLiteral("permission")).toString();
    if (permission == QLatin1String("authorized") || permission == QLatin1String("denied"))
        stored.permission = permission;
    for (const QJsonValue &topic : root.value(QStringLiteral("topics")).toArray())
        if (MessagingService::isValidTopic(topic.toString()))
            stored.topics << topic.toString();
    return stored;
}

void writeStored(const QString &directory, const QString &path, const QByteArray &bytes)
{
    if (!engine::ensurePrivateDirectory(directory))
        throw MessagingError(QStringLiteral("unknown"), QStringLiteral("cannot create the messaging folder"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw MessagingError(QStringLiteral("unknown"), QStringLiteral("cannot write the messaging state"));
}

// The launching request, removed as it is read so that it is handed out only once.
std::optional<QVariantMap> takePending(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(kMaxRequestBytes);
    file.close();
    QFile::remove(path);
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (!doc.isObject())
        return std::nullopt;
    return doc.object().toVariantMap();
}

bool peerIsSameUser(qintptr descriptor)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}

QByteArray answerLine(const QString &text)
{
    return text.toUtf8() + '\n';
}

} // namespace

MessagingService::MessagingService(QString dataDirectory)
    : m_directory(QDir(dataDirectory).filePath(QStringLiteral("messaging")))
    , m_dataDirectory(std::move(dataDirectory))
{
}

MessagingService::~MessagingService() = default;

MessagingService &MessagingService::shared()
{
    static MessagingService *service = new MessagingService(engine::dataDirectory());
    return *service;
}

bool MessagingService::isValidTopic(const QString &topic)
{
    static const QRegularExpression re(QStringLiteral("^[a-zA-Z0-9\\-_.~%]{1,900}$"));
    return re.match(topic).hasMatch();
}

QCoro::Task<> MessagingService::ensureLoaded()
{
    if (m_loaded)
        co_return;
    const QString path = QDir(m_directory).filePath(QStringLiteral("messaging.json"));
    auto job = [path] { return readStored(path); };
    const Stored stored = co_await m_worker.run(std::move(job));
    if (m_loaded)
        co_return;
    m_loaded = true;
    m_permission = stored.permission;
    m_topics = QSet<QString>(stored.topics.begin(), stored.topics.end());
}

QCoro::Task<> MessagingService::persist()
{
    QStringList topics(m_topics.begin(), m_topics.end());
    topics.sort();
    const QJsonObject root{{QStringLiteral("permission"), m_permission}, {QStringLiteral("topics"), QJsonArray::fromStringList(topics)}};
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Compact);
    const QString directory = m_directory;
    const QString path = QDir(m_directory).filePath(QStringLiteral("messaging.json"));
    auto job = [directory, path, bytes] { writeStored(directory, path, bytes); };
    co_await m_worker.run(std::move(job));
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
        m_permission = QStringLiteral("authorized");
        co_await persist();
    }
    QString status = m_permission;
    co_return status;
}

QCoro::Task<> MessagingService::subscribeToTopic(QString topic)
{
    if (!isValidTopic(topic))
        throw MessagingError(QStringLiteral("invalid-argument"), QStringLiteral("Invalid topic name \"%1\".").arg(topic));
    co_await ensureLoaded();
    if (!m_topics.contains(topic)) {
        m_topics.insert(topic);
        co_await persist();
    }
}

QCoro::Task<> MessagingService::unsubscribeFromTopic(QString topic)
{
    if (!isValidTopic(topic))
        throw MessagingError(QStringLiteral("invalid-argument"), QStringLiteral("Invalid topic name \"%1\".").arg(topic));
    co_await ensureLoaded();
    if (m_topics.remove(topic))
        co_await persist();
}

QCoro::Task<QStringList> MessagingService::topics()
{
    co_await ensureLoaded();
    QStringList list(m_topics.begin(), m_topics.end());
    list.sort();
    co_return list;
}

QVariantMap MessagingService::messageFromRequest(const QVariantMap &request)
{
    const auto invalid = [](const QString &why) { return MessagingError(QStringLiteral("invalid-argument"), why); };
    QVariantMap message;
    message.insert(QStringLiteral("messageId"), backend::accounts::randomToken(12));
    message.insert(QStringLiteral("sentTime"), QDateTime::currentMSecsSinceEpoch());
    if (request.contains(QStringLiteral("topic"))) {
        const QString topic = request.value(QStringLiteral("topic")).toString();
        if (!isValidTopic(topic))
            throw invalid(QStringLiteral("Invalid topic name \"%1\".").arg(topic));
        message.insert(QStringLiteral("from"), QStringLiteral("/topics/") + topic);
    }
    const QVariant dataValue = request.value(QStringLiteral("data"));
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
        for (const QString &key : {QStringLiteral("title"), QStringLiteral("body")}) {
            const QVariant v = given.value(key);
            if (v.isValid() && v.typeId() != QMetaType::QString)
                throw invalid(QStringLiteral("The notification's \"%1\" must be a text.").arg(key));
            if (v.isValid())
                notification.insert(key, v);
        }
        message.insert(QStringLiteral("notification"), notification);
    }
    return message;
}

QCoro::Task<std::optional<QVariantMap>> MessagingService::takeInitialMessage()
{
    co_await ensureLoaded();
    const QString path = pendingLaunchMessagePath(m_dataDirectory);
    auto job = [path] { return takePending(path); };
    const std::optional<QVariantMap> request = co_await m_worker.run(std::move(job));
    std::optional<QVariantMap> message;
    if (request) {
        try {
            message = messageFromRequest(*request);
        } catch (const MessagingError &) {
            // A damaged launching request is dropped, as the hosted service would never send it.
        }
    }
    if (message && message->contains(QStringLiteral("from"))
        && !m_topics.contains(message->value(QStringLiteral("from")).toString().mid(8)))
        message.reset();
    co_return message;
}

QCoro::Task<> MessagingService::deliver(QVariantMap message)
{
    co_await ensureLoaded();
    const QString from = message.value(QStringLiteral("from")).toString();
    if (from.startsWith(QLatin1String("/topics/")) && !m_topics.contains(from.mid(8)))
        throw MessagingError(QStringLiteral("not-subscribed"), QStringLiteral("This device does not follow the topic \"%1\".").arg(from.mid(8)));
    emit messageOpened(message);
}

namespace {

QCoro::Task<> answerRequest(MessagingService *service, QPointer<QLocalSocket> socket, QByteArray line)
{
    QString answer = QStringLiteral("ok");
    try {
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        if (!doc.isObject())
            throw MessagingError(QStringLiteral("invalid-argument"), QStringLiteral("the request is not a JSON object"));
        QVariantMap message = MessagingService::messageFromRequest(doc.object().toVariantMap());
        co_await service->deliver(std::move(message));
    } catch (const MessagingError &error) {
        answer = QStringLiteral("error ") + QString::fromStdString(error.what());
    }
    if (socket) {
        socket->write(answerLine(answer));
        socket->disconnectFromServer();
    }
}

} // namespace

bool MessagingService::startPushServer()
{
    if (m_server)
        return true;
    const QString name = pushServerName(m_dataDirectory);
    {
        // Another program over the same data directory answers: leave its socket alone.
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(200))
            return false;
    }
    QLocalServer::removeServer(name);
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) {
        qWarning().noquote() << "push server:" << server->errorString();
        delete server;
        return false;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &MessagingService::onConnection);
    return true;
}

void MessagingService::onConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(socket->socketDescriptor())) {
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
