/*
 * Opens a link taken from AppSettings in a detached coroutine. Every failure ends up as a message
 * shown through Utils::showError.
 */
#include "lib/home/banner_links.h"

#include "engine/method_channel.h"
#include "engine/task_helpers.h"
#include "lib/core/controller/url_controller.h"
#include "lib/core/utils/utils.h"

namespace home {

namespace {

// The member pointer picks which setting to read. An empty address counts as a launch failure, and
// each of the four caught exception types becomes the message shown after the try block.
QCoro::Task<> launch(QString AppSettings::*setting)
{
    QString failure;
    try {
        const QString url = AppSettings::get().*setting;
        if (url.isEmpty())
            throw LaunchException("cannot launch url");
        QCoro::Task<> opening = launchURL(url);
        co_await std::move(opening);
    } catch (const LaunchException &e) {
        failure = QString::fromUtf8(e.what());
    } catch (const AppSettingsException &e) {
        failure = QString::fromUtf8(e.what());
    } catch (const engine::PlatformException &e) {
        failure = e.message();
    } catch (const engine::MissingPluginException &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!failure.isEmpty())
        Utils::showError(failure);
}

} // namespace

void openLink(QString AppSettings::*setting)
{
    // Returns at once; the coroutine runs on without anyone awaiting it.
    engine::startDetached(launch(setting), QStringLiteral("banner link"));
}

} // namespace home
