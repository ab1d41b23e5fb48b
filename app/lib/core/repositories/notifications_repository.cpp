/*
 * Implements NotificationApi over the messaging plugin's singleton and a local-notifications
 * method channel. The two permission calls read the same authorisation status, one after asking
 * the user and one without asking. showNotification checks the message, builds the channel's
 * argument map and sends it as a "show" call.
 */
#include "lib/core/repositories/notifications_repository.h"

#include "engine/method_channel.h"
#include "plugins/channel_names.h"

using firebase_messaging::AuthorizationStatus;
using firebase_messaging::FirebaseMessaging;
using firebase_messaging::NotificationSettings;

QCoro::Task<bool> NotificationApi::requestNotificationsPermission()
{
    const NotificationSettings settings = co_await FirebaseMessaging::instance().requestPermission();
    co_return settings.authorizationStatus == AuthorizationStatus::authorized;
}

QCoro::Task<bool> NotificationApi::areNotificationsEnabled()
{
    const NotificationSettings settings = co_await FirebaseMessaging::instance().getNotificationSettings();
    co_return settings.authorizationStatus == AuthorizationStatus::authorized;
}

QCoro::Task<> NotificationApi::showNotification(firebase_messaging::RemoteMessage message)
{
    // Both checks run before the channel is touched, so a message that fails either of them shows
    // nothing.
    if (!message.notification)
        throw std::invalid_argument("the message has no notification");
    if (!message.notification->body)
        throw std::invalid_argument("the notification has no body");
    QVariantMap arguments;
    arguments.insert(QStringLiteral("id"), QVariant::fromValue<qint64>(1));
    // A missing title goes out as a null value rather than being left out of the map.
    arguments.insert(QStringLiteral("title"), message.notification->title ? QVariant(*message.notification->title) : QVariant());
    arguments.insert(QStringLiteral("body"), *message.notification->body);
    // A new channel object over the same channel name is made on each call.
    const engine::MethodChannel notifications{QString(channels::kLocalNotifications)};
    co_await notifications.invokeMethod(QStringLiteral("show"), std::move(arguments));
}
