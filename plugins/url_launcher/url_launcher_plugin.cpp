/*
 * Answers canLaunch and launch on the URL launcher channel. A URL is parsed strictly, checked by
 * isAllowed, and only then given to the opener. The opener is the desktop's URL handler unless
 * registration supplied another.
 */
#include "plugins/url_launcher/url_launcher_plugin.h"

#include "engine/method_channel.h"
#include "engine/plugin_registry.h"
#include "plugins/channel_names.h"
#include "plugins/common/plugin_support.h"

#include <QDesktopServices>

namespace plugins {

bool UrlLauncherPlugin::isAllowed(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

void UrlLauncherPlugin::registerWithRegistrar(engine::Registrar *registrar, Opener opener)
{
    if (!opener)
        opener = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    engine::MethodChannel(channels::kUrlLauncher, registrar->messenger())
        .setMethodCallHandler([opener](engine::MethodCall call) -> QCoro::Task<QVariant> {
            // StrictMode turns a malformed string into an invalid URL, which isAllowed refuses.
            const QUrl url(requireString(call, QStringLiteral("url")), QUrl::StrictMode);
            if (call.method == QLatin1String("canLaunch"))
                co_return isAllowed(url);
            if (call.method == QLatin1String("launch")) {
                if (!isAllowed(url))
                    throw engine::PlatformException(QStringLiteral("url-not-allowed"),
                                                    QStringLiteral("Only http, https and mailto addresses are opened; refused: %1")
                                                        .arg(url.scheme().isEmpty() ? QStringLiteral("(no scheme)") : url.scheme()));
                // The answer is the opener's own success flag.
                co_return opener(url);
            }
            throw engine::NotImplemented();
        });
}

} // namespace plugins
