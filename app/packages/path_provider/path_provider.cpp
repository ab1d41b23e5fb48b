/*
 * Both folder getters call one helper that invokes the named method on the path channel and
 * accepts only a non-empty string as the answer.
 */
#include "packages/path_provider/path_provider.h"

#include "engine/method_channel.h"
#include "plugins/channel_names.h"

namespace path_provider {
namespace {
QCoro::Task<QString> ask(QString method)
{
    const engine::MethodChannel channel(channels::kPathProvider);
    const QVariant reply = co_await channel.invokeMethod(method);
    // Any other reply, including null or an empty string, becomes a PlatformException with code
    // "no-directory", so callers get either a path or an exception.
    if (reply.typeId() != QMetaType::QString || reply.toString().isEmpty())
        throw engine::PlatformException(QStringLiteral("no-directory"), QStringLiteral("%1 gave no folder").arg(method));
    co_return reply.toString();
}
} // namespace

QCoro::Task<QString> getTemporaryDirectory()
{
    return ask(QStringLiteral("getTemporaryDirectory"));
}

QCoro::Task<QString> getApplicationDocumentsDirectory()
{
    return ask(QStringLiteral("getApplicationDocumentsDirectory"));
}

} // namespace path_provider
