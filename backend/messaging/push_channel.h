// How push requests reach the running program: a local socket in a private folder of
// the program's own ("<data folder>/push", owner-only, no link, checked before each use),
// one JSON request per line and one answer line ("ok", "shown" or "error <code>:
// <message>"). Both ends check that the other runs as the same user.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

#include <sys/types.h>

namespace backend::messaging {

// The socket's full path for this data folder.
QString pushSocketPath(const QString &dataDirectory);
// Makes the socket's folder when missing and checks it is a real folder (no link) of
// this user closed to others (tightening its mode when it is ours); the reason otherwise.
std::optional<QString> ensurePrivateSocketFolder(const QString &folder);
// Why a local socket cannot live at this path (longer than the system allows), if so.
std::optional<QString> socketPathProblem(const QString &path);

// Where a request waits when no program runs: it becomes the launching message.
QString pendingLaunchMessagePath(const QString &dataDirectory);
// Takes the waiting request away (moved aside first, so that one written meanwhile is
// not lost with it); nothing when none waits.
std::optional<QByteArray> takePendingLaunchMessage(const QString &dataDirectory);

// The lock of the running program of a data folder, held while it runs.
QString programLockPath(const QString &dataDirectory);
// The process id of the program that holds the data folder's lock, if one lives.
std::optional<qint64> runningProgram(const QString &dataDirectory);

// The request that asks the running program to come to the front.
QByteArray activationRequestLine();

// Builds a request from "key=value" words: "topic", "title" and "body" are the message's
// topic and notification, every other key goes into its data. Throws MessagingError.
QVariantMap requestFromArguments(const QStringList &words);

// The user id of the process at the other end of a connected local socket.
std::optional<uid_t> peerUid(qintptr descriptor);

struct SendResult {
    enum class Kind { Answered, NoListener, OtherUser, Unsafe, Failed };
    Kind kind = Kind::Failed;
    QString text; // the program's answer line, or why nothing was sent
};

// Sends one request line to the program listening for this data folder, after checking
// the folder and that the listener runs as this user (`peer` gives the listener's user;
// the socket's peer credentials by default). Nothing is sent to anyone else.
SendResult sendPushRequest(const QString &dataDirectory, const QByteArray &line,
                           std::function<std::optional<uid_t>(qintptr)> peer = {});

} // namespace backend::messaging
