/*
 * Provides the shared pieces of the push channel for both its ends: the socket path and the checks
 * on its folder and length, the peer's user id read through SO_PEERCRED, the sending client, the
 * waiting launch-message file, the detection of a running program through its lock file, and the
 * building of a request from command-line words. A sender calls sendPushRequest, which checks the
 * path, checks the folder, connects, checks the listener's user, writes one line and waits for one
 * answer line.
 */
#include "backend/messaging/push_channel.h"

#include "backend/messaging/messaging_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QLockFile>
#include <QStringList>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <csignal>
#include <unistd.h>

namespace backend::messaging {

QString pushSocketPath(const QString &dataDirectory)
{
    return QDir(dataDirectory).filePath(QStringLiteral("push/push.sock"));
}

std::optional<QString> ensurePrivateSocketFolder(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    // EEXIST is accepted, so an existing entry is then examined below; the 0700 mode may be
    // narrowed further by the umask.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return QStringLiteral("cannot make %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    // lstat, not stat: a link to a folder is seen as a link and rejected instead of being
    // followed.
    if (::lstat(path.constData(), &st) != 0)
        return QStringLiteral("cannot read %1").arg(folder);
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("%1 is not a folder of its own (a link or a file)").arg(folder);
    if (st.st_uid != ::getuid())
        return QStringLiteral("%1 belongs to another user (uid %2)").arg(folder).arg(st.st_uid);
    // Only a folder already proven to be this user's own gets its mode tightened, with every group
    // and other bit cleared.
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0)
        return QStringLiteral("%1 is open to other users and cannot be closed").arg(folder);
    return std::nullopt;
}

std::optional<QString> socketPathProblem(const QString &path)
{
    // One byte is kept for the terminating NUL; with a 108-byte sun_path, as on Linux, the limit
    // is 107.
    constexpr qsizetype limit = sizeof(sockaddr_un::sun_path) - 1;
    // Counts bytes in the file-system encoding rather than characters, so non-ASCII names use up
    // more of the limit.
    const qsizetype length = QFile::encodeName(path).size();
    if (length <= limit)
        return std::nullopt;
    return QStringLiteral("the push socket's path %1 is %2 bytes long, more than the %3 a local socket allows: use a data folder with a shorter path")
        .arg(path)
        .arg(length)
        .arg(limit);
}

std::optional<uid_t> peerUid(qintptr descriptor)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    // Any failure yields no user, which every caller treats as a refusal.
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return std::nullopt;
    return credentials.uid;
}

SendResult sendPushRequest(const QString &dataDirectory, const QByteArray &line, std::function<std::optional<uid_t>(qintptr)> peer)
{
    const QString path = pushSocketPath(dataDirectory);
    if (const auto why = socketPathProblem(path))
        return {SendResult::Kind::Unsafe, *why};
    if (const auto why = ensurePrivateSocketFolder(QFileInfo(path).absolutePath()))
        return {SendResult::Kind::Unsafe, *why};
    QLocalSocket socket;
    socket.connectToServer(path);
    // Waits at most one second for a listener.
    if (!socket.waitForConnected(1000))
        return {SendResult::Kind::NoListener, QStringLiteral("no program is listening at %1").arg(path)};
    const std::optional<uid_t> uid = peer ? peer(socket.socketDescriptor()) : peerUid(socket.socketDescriptor());
    if (!uid || *uid != ::getuid()) {
        socket.abort();
        return {SendResult::Kind::OtherUser, uid ? QStringLiteral("the program listening at %1 runs as another user (uid %2): nothing was sent").arg(path).arg(*uid)
                                                 : QStringLiteral("the program listening at %1 could not say who runs it: nothing was sent").arg(path)};
    }
    socket.write(line);
    socket.flush();
    QByteArray answer;
    // Keeps reading until a newline arrives or no data comes for five seconds.
    while (!answer.contains('\n') && socket.waitForReadyRead(5000))
        answer += socket.readAll();
    answer = answer.trimmed();
    // A listener that closes without answering is reported as Failed rather than Answered.
    if (answer.isEmpty())
        return {SendResult::Kind::Failed, QStringLiteral("no answer from the program")};
    return {SendResult::Kind::Answered, QString::fromUtf8(answer)};
}

QString pendingLaunchMessagePath(const QString &dataDirectory)
{
    return QDir(dataDirectory).filePath(QStringLiteral("messaging/launch-message.json"));
}

std::optional<QByteArray> takePendingLaunchMessage(const QString &dataDirectory)
{
    constexpr qint64 kMaxRequestBytes = 64 * 1024;
    const QString path = pendingLaunchMessagePath(dataDirectory);
    const QString taken = path + QStringLiteral(".taken-") + QString::number(::getpid());
    // rename is atomic, so of several processes taking at once only one succeeds, and a request
    // written to the path afterwards stays there for the next taker.
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(taken).constData()) != 0)
        return std::nullopt;
    QFile file(taken);
    std::optional<QByteArray> bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.read(kMaxRequestBytes);
    file.close();
    QFile::remove(taken);
    return bytes;
}

QString programLockPath(const QString &dataDirectory)
{
    return QDir(dataDirectory).filePath(QStringLiteral("lumivar.lock"));
}

std::optional<qint64> runningProgram(const QString &dataDirectory)
{
    // Read, never taken: a program starting at this moment must find the lock free.
    QLockFile lock(programLockPath(dataDirectory));
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock.getLockInfo(&pid, &host, &application) || pid <= 0)
        return std::nullopt;
    // Signal 0 only checks that the process exists; EPERM means it lives under another user and
    // still counts as running.
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return std::nullopt;
    return pid;
}

QByteArray activationRequestLine()
{
    // Compact JSON on a single line plus the newline that ends a request.
    return QJsonDocument(QJsonObject{{QStringLiteral("activate"), true}}).toJson(QJsonDocument::Compact) + '\n';
}

QVariantMap requestFromArguments(const QStringList &words)
{
    QVariantMap data;
    QVariantMap notification;
    QVariantMap request;
    for (const QString &word : words) {
        const qsizetype eq = word.indexOf(QLatin1Char('='));
        // Rejects words without "=" (index -1) and words with an empty key (index 0); the value
        // may be empty or hold more "=" signs.
        if (eq <= 0)
            throw MessagingError(QStringLiteral("invalid-argument"), QStringLiteral("expected key=value, got \"%1\"").arg(word));
        const QString key = word.left(eq);
        const QString value = word.mid(eq + 1);
        // A repeated key keeps its last value. Example: "topic=news title=Hi word=x" gives topic
        // "news", notification {title: "Hi"} and data {word: "x"}.
        if (key == QLatin1String("topic"))
            request.insert(QStringLiteral("topic"), value);
        else if (key == QLatin1String("title") || key == QLatin1String("body"))
            notification.insert(key, value);
        else
            data.insert(key, value);
    }
    // "data" is always present, empty when no other key was given.
    request.insert(QStringLiteral("data"), data);
    if (!notification.isEmpty())
        request.insert(QStringLiteral("notification"), notification);
    return request;
}

} // namespace backend::messaging
