// Local notifications: shows a notification by number, title and body through the
// desktop's tray when it has one; a notification shown again under its number replaces it.
#pragma once

#include <QMap>
#include <QString>

namespace engine { class Registrar; }

namespace plugins {

class LocalNotificationsPlugin {
public:
    struct Shown {
        QString title;
        QString body;
    };
    static void registerWithRegistrar(engine::Registrar *registrar);
    // What has been shown in this run, by number.
    static const QMap<qint64, Shown> &shown();
};

} // namespace plugins
