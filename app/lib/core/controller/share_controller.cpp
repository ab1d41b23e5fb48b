/*
 * Hands text to the platform's share sheet over a method channel. onShare shares the web-site
 * address from the settings, and websiteLink gives that address without letting a settings failure
 * escape.
 */
#include "lib/core/controller/share_controller.h"

#include "engine/method_channel.h"
#include "lib/core/app_settings.h"
#include "plugins/channel_names.h"

#include <QDebug>

QCoro::Task<> onShare()
{
    QString link = AppSettings::get().websiteUrl;
    co_await shareText(std::move(link));
}

QCoro::Task<> shareText(QString text)
{
    QVariantMap args;
    args.insert(QStringLiteral("text"), text);
    const engine::MethodChannel channel(channels::kShare);
    co_await channel.invokeMethod(QStringLiteral("share"), std::move(args));
}

QString websiteLink()
{
    // AppSettings::get throws when the asset is missing or incomplete; here that becomes a warning
    // and an empty link.
    try {
        return AppSettings::get().websiteUrl;
    } catch (const AppSettingsException &e) {
        qWarning().noquote() << "no web-site link to share:" << e.what();
        return {};
    }
}
