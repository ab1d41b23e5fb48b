/*
 * Two helpers for the plug-ins' method channels: a handler that refuses every call, and a strict
 * reader of required text arguments.
 */
#include "plugins/common/plugin_support.h"

namespace plugins {

void registerChannelOnly(engine::Registrar *registrar, const QString &channel)
{
    engine::MethodChannel(channel, registrar->messenger()).setMethodCallHandler([](engine::MethodCall) -> QCoro::Task<QVariant> {
        throw engine::NotImplemented();
        // Never reached. It makes the lambda a coroutine, so the throw above surfaces through the
        // returned task.
        co_return {};
    });
}

QString requireString(const engine::MethodCall &call, const QString &key)
{
    const QVariant value = call.argument(key);
    // A non-text value is rejected even if it would convert to text. For example, a key "name"
    // holding 42 fails with the message naming the method and "name".
    if (value.typeId() != QMetaType::QString || value.toString().isEmpty())
        throw engine::PlatformException(QStringLiteral("invalid-argument"),
                                        QStringLiteral("%1: the argument \"%2\" is required").arg(call.method, key));
    return value.toString();
}

} // namespace plugins
