#include "backend/messaging/push_channel.h"

#include "backend/accounts/tokens.h"
#include "backend/messaging/messaging_service.h"

#include <QDir>
#include <QStringList>

#include <unistd.h>

namespace backend::messaging {

QString pushServerName(const QString &dataDirectory)
{
    const QString canonical = QDir(dataDirectory).canonicalPath().isEmpty() ? QDir::cleanPath(dataDirectory) : QDir(dataDirectory).canonicalPath();
    return QStringLiteral("lumivar-push-%1-%2").arg(::getuid()).arg(backend::accounts::sha256Hex(canonical).left(24));
}

QString pendingLaunchMessagePath(const QString &dataDirectory)
{
    return QDir(dataDirectory).filePath(QStringLiteral("messaging/launch-message.json"));
}

QVariantMap requestFromArguments(const QStringList &words)
{
    QVariantMap data;
    QVariantMap notification;
    QVariantMap request;
    for (const QString &word : words) {
        const qsizetype eq = word.indexOf(QLatin1Char('='));
        if (eq <= 0)
            throw MessagingError(QStringLiteral("invalid-argument"), QStringLiteral("expected key=value, got \"%1\"").arg(word));
        const QString key = word.left(eq);
        const QString value = word.mid(eq + 1);
        if (key == QLatin1String("topic"))
            request.insert(QStringLiteral("topic"), value);
        else if (key == QLatin1String("title") || key == QLatin1String("body"))
            notification.insert(key, value);
        else
            data.insert(key, value);
    }
    request.insert(QStringLiteral("data"), data);
    if (!notification.isEmpty())
        request.insert(QStringLiteral("notification"), notification);
    return request;
}

} // namespace backend::messaging
