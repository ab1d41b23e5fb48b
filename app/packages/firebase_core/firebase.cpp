/*
 * Loads eight options from a JSON file, requiring each to be a non-blank string, and sends them to
 * the core channel to initialize the default app. fieldNames sets the one order shared by
 * fromFile's positional construction and toMap's keys, so the name list, the struct fields and
 * both value lists must stay aligned.
 */
#include "packages/firebase_core/firebase.h"

#include "engine/method_channel.h"
#include "plugins/channel_names.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace firebase_core {

const QStringList &FirebaseOptions::fieldNames()
{
    static const QStringList names = {
        QStringLiteral("apiKey"),        QStringLiteral("appId"),         QStringLiteral("messagingSenderId"),
        QStringLiteral("projectId"),     QStringLiteral("databaseURL"),   QStringLiteral("storageBucket"),
        QStringLiteral("iosClientId"),   QStringLiteral("iosBundleId")};
    return names;
}

FirebaseOptions FirebaseOptions::fromFile(const QString &path)
{
    // Messages name only the file, not its full path.
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    // Any failure to open the file, not just a missing file, is reported as "not found".
    if (!file.open(QIODevice::ReadOnly))
        throw FirebaseOptionsException(QStringLiteral("%1 not found").arg(name).toStdString());
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw FirebaseOptionsException(QStringLiteral("%1 is not a JSON object").arg(name).toStdString());
    const QJsonObject o = doc.object();
    QStringList values;
    for (const QString &field : fieldNames()) {
        const QJsonValue v = o.value(field);
        // A number or a blank value rejects the file. For example, "projectId": 42 gives
        // "projectId missing in <name>".
        if (!v.isString() || v.toString().trimmed().isEmpty())
            throw FirebaseOptionsException(QStringLiteral("%1 missing in %2").arg(field, name).toStdString());
        values << v.toString();
    }
    // Positional: values[i] comes from fieldNames()[i], so this order must match the struct's
    // field order.
    return FirebaseOptions{values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7]};
}

QVariantMap FirebaseOptions::toMap() const
{
    // Listed in fieldNames order, so index i pairs each name with its value.
    const QStringList values = {apiKey, appId, messagingSenderId, projectId, databaseURL, storageBucket, iosClientId, iosBundleId};
    QVariantMap map;
    for (int i = 0; i < values.size(); ++i)
        map.insert(fieldNames()[i], values[i]);
    return map;
}

QCoro::Task<QVariantMap> Firebase::initializeApp(FirebaseOptions options)
{
    QVariantMap args;
    args.insert(QStringLiteral("appName"), QVariant()); // the default app
    args.insert(QStringLiteral("options"), options.toMap());
    const engine::MethodChannel channel(channels::kFirebaseCore);
    const QVariant reply = co_await channel.invokeMethod(QStringLiteral("Firebase#initializeApp"), std::move(args));
    // A reply that is not a map becomes an empty map.
    co_return reply.toMap();
}

} // namespace firebase_core
