// Firebase core: takes the start-up options and keeps the default app (and any named
// app), answering as the hosted client library does; and the stream of what the
// embedded back end tells the user (engine::BackendNotices).
#pragma once

#include <QString>
#include <QVariantMap>

namespace engine { class Registrar; }

namespace plugins {

class FirebaseCorePlugin {
public:
    static void registerWithRegistrar(engine::Registrar *registrar);
    static inline const QString kDefaultAppName = QStringLiteral("[DEFAULT]");
};

} // namespace plugins
