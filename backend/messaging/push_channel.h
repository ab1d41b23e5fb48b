// How push requests reach the running program: a local socket whose name is derived
// from the data directory, open to the same user only, one JSON request per line and
// one answer line ("ok" or "error <code>: <message>").
#pragma once

#include <QString>
#include <QVariantMap>

namespace backend::messaging {

QString pushServerName(const QString &dataDirectory);

// Where a request waits when no program runs: it becomes the launching message.
QString pendingLaunchMessagePath(const QString &dataDirectory);

// Builds a request from "key=value" words: "topic", "title" and "body" are the message's
// topic and notification, every other key goes into its data. Throws MessagingError.
QVariantMap requestFromArguments(const QStringList &words);

} // namespace backend::messaging
