#include "lib/core/controller/share_controller.h"

#include "engine/method_channel.h"
#include "lib/core/app_settings.h"
#include "plugins/channel_names.h"

QCoro::Task<> onShare()
{
    QVariantMap args;
    args.insert(QStringLiteral("text"), AppSettings::get().websiteUrl);
    const engine::MethodChannel channel(channels::kShare);
    co_await channel.invokeMethod(QStringLiteral("share"), std::move(args));
}
