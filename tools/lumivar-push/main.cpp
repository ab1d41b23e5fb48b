// lumivar-push: sends a push message to the running program, which shows it as a desktop
// notification (a click opens it): `lumivar-push [--data-dir DIR] [--open] [topic=T]
// [title=..] [body=..] key=value...` (for example `lumivar-push type=3 questionId=abc`).
// --open delivers it as opened at once, for a desktop without a notification service.
// Only a program of the same user, listening in the data folder's private push folder,
// is sent anything. With no program running, the message waits and launches the next start
// (a program that holds the data folder but does not listen yet is waited for).
#include "backend/messaging/messaging_service.h"
#include "backend/messaging/push_channel.h"
#include "engine/data_directory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QSaveFile>
#include <QTextStream>
#include <QThread>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList words = app.arguments().mid(1);
    QTextStream err(stderr);
    if (words.isEmpty() || words.contains(QStringLiteral("--help"))) {
        err << "usage: lumivar-push [--data-dir DIR] [--open] [topic=T] [title=TEXT] [body=TEXT] key=value...\n";
        return words.isEmpty() ? 2 : 0;
    }
    const qsizetype dirFlag = words.indexOf(QStringLiteral("--data-dir"));
    if (dirFlag >= 0) {
        if (dirFlag + 1 >= words.size()) {
            err << "lumivar-push: --data-dir needs a folder\n";
            return 2;
        }
        qputenv("LUMIVAR_DATA_DIR", QFile::encodeName(words.at(dirFlag + 1)));
        words.remove(dirFlag, 2);
    }
    const QString dataDirectory = engine::dataDirectory();
    // --open: as if the user had already opened the notification.
    const bool open = words.removeAll(QStringLiteral("--open")) > 0;

    QVariantMap request;
    try {
        request = backend::messaging::requestFromArguments(words);
        if (open)
            request.insert(QStringLiteral("open"), true);
        backend::messaging::MessagingService::messageFromRequest(request); // checked here too, for a clear error
    } catch (const backend::messaging::MessagingError &error) {
        err << "lumivar-push: " << error.what() << "\n";
        return 2;
    }
    const QByteArray line = QJsonDocument(QJsonObject::fromVariantMap(request)).toJson(QJsonDocument::Compact) + '\n';

    using backend::messaging::SendResult;
    SendResult sent = backend::messaging::sendPushRequest(dataDirectory, line);
    // A program that holds the data folder but does not listen yet is starting: wait for it.
    for (int waited = 0; sent.kind == SendResult::Kind::NoListener && waited < 15000 && backend::messaging::runningProgram(dataDirectory); waited += 100) {
        QThread::msleep(100);
        sent = backend::messaging::sendPushRequest(dataDirectory, line);
    }
    switch (sent.kind) {
    case SendResult::Kind::Answered:
        if (sent.text == QLatin1String("ok")) {
            QTextStream(stdout) << "delivered as opened\n";
            return 0;
        }
        if (sent.text == QLatin1String("shown")) {
            QTextStream(stdout) << "shown as a notification: a click on it opens it\n";
            return 0;
        }
        err << "lumivar-push: " << sent.text << "\n";
        return 1;
    case SendResult::Kind::OtherUser:
    case SendResult::Kind::Unsafe:
    case SendResult::Kind::Failed:
        err << "lumivar-push: " << sent.text << "\n";
        return 1;
    case SendResult::Kind::NoListener:
        break;
    }

    // Nobody runs over this data directory: the message launches the next start.
    const QString pending = backend::messaging::pendingLaunchMessagePath(dataDirectory);
    QSaveFile file(pending);
    if (!engine::ensurePrivateDirectory(QFileInfo(pending).absolutePath()) || !file.open(QIODevice::WriteOnly)) {
        err << "lumivar-push: cannot write " << pending << "\n";
        return 1;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(line);
    if (!file.commit()) {
        err << "lumivar-push: cannot write " << pending << "\n";
        return 1;
    }
    QTextStream(stdout) << sent.text << ": the message waits and launches the next start\n";
    return 0;
}
