/*
 * Opens a poem's link only when it is an http or https URL with a host, parsed strictly after
 * trimming; any other link is logged and dropped, and the launch runs without being awaited.
 */
#include "lib/poems/poems_fullscreen/social_link.h"

#include "engine/task_helpers.h"
#include "lib/core/controller/url_controller.h"

#include <QDebug>
#include <QUrl>

namespace poems {

bool isOpenableSocialLink(const QString &link)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    // The scheme is lowercased first, so "HTTPS" passes too.
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

void openSocialLink(const std::optional<QString> &link)
{
    const QString text = link.value_or(QString());
    if (!isOpenableSocialLink(text)) {
        qInfo().noquote() << "poem link not opened (not an http(s) address):" << text;
        return;
    }
    engine::startDetached(launchURL(text.trimmed()), QStringLiteral("opening a poem's link"));
}

} // namespace poems
