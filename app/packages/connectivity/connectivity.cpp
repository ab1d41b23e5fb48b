/*
 * Asks the connectivity channel for the device's connection kinds and reduces them to yes or no.
 * Only an empty answer or the lone "none" means offline, and a failed check counts as connected.
 */
#include "packages/connectivity/connectivity.h"

#include "engine/method_channel.h"
#include "plugins/channel_names.h"

#include <QDebug>

namespace connectivity {

QCoro::Task<QStringList> checkConnectivity(engine::BinaryMessenger *messenger)
{
    const engine::MethodChannel channel(QString(channels::kConnectivity), messenger);
    const QVariant reply = co_await channel.invokeMethod(QStringLiteral("check"));
    co_return reply.toStringList();
}

QCoro::Task<bool> hasConnection(engine::BinaryMessenger *messenger)
{
    try {
        QCoro::Task<QStringList> check = checkConnectivity(messenger);
        const QStringList kinds = co_await std::move(check);
        // For example, {"wifi","none"} counts as connected, because only the exact one-item list
        // {"none"} matches.
        co_return !(kinds.isEmpty() || kinds == QStringList{QStringLiteral("none")});
    } catch (const std::exception &e) {
        qDebug().noquote() << "connectivity check failed:" << e.what();
    }
    co_return true;
}

} // namespace connectivity
