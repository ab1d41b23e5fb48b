/*
 * Checks a poem's social link and hands it to launchURL, trimmed of surrounding blanks, only when
 * it is an http or https address with a host. An empty link or any other link is logged, and the
 * task ends at once.
 */
#include "lib/poems/poems_cards_screen/social_link.h"

#include "lib/core/controller/url_controller.h"

#include <QDebug>
#include <QUrl>

namespace poems {

bool isOpenableLink(const QString &link)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

QCoro::Task<> openSocialLink(QString link)
{
    if (link.trimmed().isEmpty()) {
        qInfo().noquote() << "A poem's social link is empty: nothing to open";
        co_return;
    }
    if (!isOpenableLink(link)) {
        // Only the first 200 characters of a refused link reach the log.
        qWarning().noquote() << "A poem's social link is not an http(s) address and is not opened:" << link.left(200);
        co_return;
    }
    QCoro::Task<> launching = launchURL(link.trimmed());
    co_await std::move(launching);
}

} // namespace poems
