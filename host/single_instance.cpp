/*
 * Decides at start whether this process owns the data folder, and if not, passes its request on to
 * the process that does. acquire() must run first: it takes a lock file and keeps it in m_lock for
 * the object's lifetime. handOver() is for a start that found the lock taken. It forwards a
 * waiting push message marked to open at once, or else asks the running program to activate. It
 * retries while that program is still starting, and returns the text for the user.
 */
#include "host/single_instance.h"

#include "backend/messaging/push_channel.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QThread>

using backend::messaging::SendResult;

SingleInstance::SingleInstance(QString dataDirectory)
    : m_dataDirectory(std::move(dataDirectory))
{
}

SingleInstance::Start SingleInstance::acquire()
{
    m_lock = std::make_unique<QLockFile>(backend::messaging::programLockPath(m_dataDirectory));
    // Stale only when its holder is gone, however long it has run.
    m_lock->setStaleLockTime(0);
    // A timeout of 0 means no waiting: a held lock answers at once.
    if (m_lock->tryLock(0))
        return Start::First;
    // LockFailedError means another live process holds the lock. Any other error, such as a
    // permission error, is a failure reported through problem().
    if (m_lock->error() == QLockFile::LockFailedError)
        return Start::AlreadyRunning;
    m_problem = QStringLiteral("cannot take the lock %1 of the data folder").arg(backend::messaging::programLockPath(m_dataDirectory));
    return Start::Failed;
}

namespace {

// Sends one request, waiting a while for a program that is still starting to listen.
SendResult sendWhenListening(const QString &dataDirectory, const QByteArray &line)
{
    // Retries every 100 ms for up to 15 seconds, but only while the answer is NoListener and a
    // program still holds the folder. For example, a program that starts listening after one
    // second gets about ten attempts.
    const QDeadlineTimer deadline(15000);
    for (;;) {
        SendResult sent = backend::messaging::sendPushRequest(dataDirectory, line);
        if (sent.kind != SendResult::Kind::NoListener || deadline.hasExpired() || !backend::messaging::runningProgram(dataDirectory))
            return sent;
        QThread::msleep(100);
    }
}

// Puts a waiting message back where it lay, unless another came meanwhile.
void putBack(const QString &dataDirectory, const QByteArray &line)
{
    const QString path = backend::messaging::pendingLaunchMessagePath(dataDirectory);
    // A message that arrived in the meantime wins; the old one is dropped rather than written over
    // it.
    if (QFile::exists(path))
        return;
    // QSaveFile replaces the target only on commit, so a reader never sees half a message. If the
    // file cannot be opened, the message is lost.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write(line);
        file.commit();
    }
}

} // namespace

QString SingleInstance::handOver()
{
    const QString runs = QStringLiteral("Lumivar already runs over the data folder %1").arg(m_dataDirectory);
    // Taking the message removes it from the folder, which is why a failed delivery must put it
    // back.
    if (std::optional<QByteArray> waiting = backend::messaging::takePendingLaunchMessage(m_dataDirectory)) {
        // It would have launched this start: the running program opens it at once.
        QJsonObject request = QJsonDocument::fromJson(*waiting).object();
        request.insert(QStringLiteral("open"), true);
        const QByteArray line = QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n';
        const SendResult sent = sendWhenListening(m_dataDirectory, line);
        // Success needs an answer whose text does not start with "error". On failure, the original
        // bytes are put back, not the modified request, and the activation request below still
        // runs.
        if (sent.kind == SendResult::Kind::Answered && !sent.text.startsWith(QLatin1String("error")))
            return runs + QStringLiteral(": it was handed the waiting push message.");
        putBack(m_dataDirectory, *waiting);
    }
    const SendResult sent = sendWhenListening(m_dataDirectory, backend::messaging::activationRequestLine());
    // Only the exact answer "ok" counts; otherwise the user sees the answer text, which may be
    // empty.
    if (sent.kind == SendResult::Kind::Answered && sent.text == QLatin1String("ok"))
        return runs + QStringLiteral(": it was brought to the front.");
    return runs + QStringLiteral(" (it could not be brought to the front: %1).").arg(sent.text);
}
