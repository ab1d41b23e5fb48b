// Firebase core client: brings up the default app with its eight options.
#pragma once

#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <stdexcept>

namespace firebase_core {

class FirebaseOptionsException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct FirebaseOptions {
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;
    QString databaseURL;
    QString storageBucket;
    QString iosClientId;
    QString iosBundleId;

    // The eight field names, in their order.
    static const QStringList &fieldNames();

    // Reads a JSON object holding the eight options as texts. Throws
    // FirebaseOptionsException naming the file and the missing or wrong option.
    static FirebaseOptions fromFile(const QString &path);
    QVariantMap toMap() const;

    bool operator==(const FirebaseOptions &) const = default;
};

class Firebase {
public:
    // Initialises the default app (no name of its own). Throws engine::PlatformException
    // or engine::MissingPluginException.
    static QCoro::Task<QVariantMap> initializeApp(FirebaseOptions options);
};

} // namespace firebase_core
