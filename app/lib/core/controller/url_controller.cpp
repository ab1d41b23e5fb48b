/*
 * Opens addresses through the platform's URL-launcher channel. Each launch asks "canLaunch" and
 * then "launch" with the same encoded address, and a false answer from either becomes a
 * LaunchException. launchEmail builds a mailto address from the contact address in the settings.
 */
#include "lib/core/controller/url_controller.h"

#include "engine/method_channel.h"
#include "lib/core/app_settings.h"
#include "plugins/channel_names.h"

#include <QUrl>

namespace {
// Sends one method with the address under "url" and reads the reply as a bool, so an empty reply
// counts as false.
QCoro::Task<bool> ask(QString method, QString url)
{
    QVariantMap args;
    args.insert(QStringLiteral("url"), url);
    const engine::MethodChannel channel(channels::kUrlLauncher);
    const QVariant reply = co_await channel.invokeMethod(std::move(method), std::move(args));
    co_return reply.toBool();
}
} // namespace

QCoro::Task<> launchURL(QString url)
{
    // Fully percent-encodes the address so both questions get the same text; for example, a space
    // becomes %20.
    const QString uri = QUrl(url).toString(QUrl::FullyEncoded);
    const bool can = co_await ask(QStringLiteral("canLaunch"), uri);
    if (!can)
        throw LaunchException("cannot launch url");
    // A system with no program for the address answers false: that is a failure too.
    const bool opened = co_await ask(QStringLiteral("launch"), uri);
    if (!opened)
        throw LaunchException("cannot launch url");
}

QCoro::Task<> launchEmail()
{
    QUrl mail;
    mail.setScheme(QStringLiteral("mailto"));
    // The contact address becomes the path, so the result is "mailto:" followed by the address,
    // encoded like any other launch.
    mail.setPath(AppSettings::get().contactEmail);
    const QString uri = mail.toString(QUrl::FullyEncoded);
    const bool can = co_await ask(QStringLiteral("canLaunch"), uri);
    if (!can)
        throw LaunchException(("Could not launch " + uri).toStdString());
    const bool opened = co_await ask(QStringLiteral("launch"), uri);
    if (!opened)
        throw LaunchException(("Could not launch " + uri).toStdString());
}
