/*
 * Forwards each messaging call to the platform over the messaging method channel and turns the
 * untyped answers into settings and message structs. Every call goes through invoke, which turns
 * the channel's platform and missing-plugin errors into FirebaseMessagingException, so callers
 * catch one type. Answers are read leniently: an unknown status stays notDetermined, and an
 * initial message that is not a map gives no message. Opened messages come separately, on an event
 * channel, to a callback the caller registers and keeps through the returned subscription.
 */
#include "packages/firebase_messaging/firebase_messaging.h"

#include "engine/method_channel.h"
#include "plugins/channel_names.h"

namespace firebase_messaging {
namespace {

QCoro::Task<QVariant> invoke(QString method, QVariant arguments = {})
{
    try {
        // The task is awaited inside the try, so errors raised while the call is pending are
        // caught here, as well as those raised when it is sent.
        QCoro::Task<QVariant> task = engine::MethodChannel(channels::kMessaging).invokeMethod(method, arguments);
        QVariant result = co_await std::move(task);
        co_return result;
    } catch (const engine::PlatformException &e) {
        // The platform's own code and message are kept, so callers can still tell failures apart
        // by code.
        throw FirebaseMessagingException(e.code(), e.message());
    } catch (const engine::MissingPluginException &e) {
        // A missing plug-in is reported under the code "unavailable", with the engine's text as
        // the message.
        throw FirebaseMessagingException(QStringLiteral("unavailable"), QString::fromUtf8(e.what()));
    }
}

NotificationSettings settingsFrom(const QVariant &value)
{
    // A missing key, or an answer that is not a map, gives an empty string, which matches none of
    // the branches below.
    const QString status = value.toMap().value(QStringLiteral("authorizationStatus")).toString();
    NotificationSettings settings;
    // Any other text, including an empty one, leaves the default notDetermined.
    if (status == QLatin1String("authorized"))
        settings.authorizationStatus = AuthorizationStatus::authorized;
    else if (status == QLatin1String("denied"))
        settings.authorizationStatus = AuthorizationStatus::denied;
    else if (status == QLatin1String("provisional"))
        settings.authorizationStatus = AuthorizationStatus::provisional;
    return settings;
}

QVariantMap topicArgument(const QString &topic)
{
    QVariantMap map;
    map.insert(QStringLiteral("topic"), topic);
    return map;
}

// Only a value that really is a string counts. A missing key, or a value of another type such as a
// number, gives nullopt rather than converted text, so an absent title stays distinct from an
// empty one.
std::optional<QString> optionalText(const QVariantMap &map, const QString &key)
{
    const QVariant v = map.value(key);
    return v.typeId() == QMetaType::QString ? std::optional<QString>(v.toString()) : std::nullopt;
}

} // namespace

// Missing keys give an empty messageId and from and an empty data map, not an error.
RemoteMessage RemoteMessage::fromMap(const QVariantMap &map)
{
    RemoteMessage message;
    message.messageId = map.value(QStringLiteral("messageId")).toString();
    message.from = map.value(QStringLiteral("from")).toString();
    message.data = map.value(QStringLiteral("data")).toMap();
    // The notification is filled only when the value is itself a map. An absent or null value
    // leaves the optional empty.
    if (map.value(QStringLiteral("notification")).typeId() == QMetaType::QVariantMap) {
        const QVariantMap n = map.value(QStringLiteral("notification")).toMap();
        message.notification = RemoteNotification{optionalText(n, QStringLiteral("title")), optionalText(n, QStringLiteral("body"))};
    }
    return message;
}

FirebaseMessaging &FirebaseMessaging::instance()
{
    // A function-local static is built on the first call, and the language makes that construction
    // happen once even across threads.
    static FirebaseMessaging messaging;
    return messaging;
}

QCoro::Task<NotificationSettings> FirebaseMessaging::requestPermission()
{
    QCoro::Task<QVariant> task = invoke(QStringLiteral("requestPermission"));
    const QVariant value = co_await std::move(task);
    NotificationSettings settings = settingsFrom(value);
    co_return settings;
}

QCoro::Task<NotificationSettings> FirebaseMessaging::getNotificationSettings()
{
    QCoro::Task<QVariant> task = invoke(QStringLiteral("getNotificationSettings"));
    const QVariant value = co_await std::move(task);
    NotificationSettings settings = settingsFrom(value);
    co_return settings;
}

QCoro::Task<> FirebaseMessaging::subscribeToTopic(QString topic)
{
    QCoro::Task<QVariant> task = invoke(QStringLiteral("subscribeToTopic"), topicArgument(topic));
    co_await std::move(task);
}

QCoro::Task<> FirebaseMessaging::unsubscribeFromTopic(QString topic)
{
    QCoro::Task<QVariant> task = invoke(QStringLiteral("unsubscribeFromTopic"), topicArgument(topic));
    co_await std::move(task);
}

QCoro::Task<std::optional<RemoteMessage>> FirebaseMessaging::getInitialMessage()
{
    QCoro::Task<QVariant> task = invoke(QStringLiteral("getInitialMessage"));
    const QVariant value = co_await std::move(task);
    // Stays empty when the platform answers with anything but a map, for example null.
    std::optional<RemoteMessage> message;
    if (value.typeId() == QMetaType::QVariantMap)
        message = RemoteMessage::fromMap(value.toMap());
    co_return message;
}

std::unique_ptr<engine::EventSubscription> FirebaseMessaging::onMessageOpenedApp(std::function<void(const RemoteMessage &)> onMessage)
{
    // Each call opens a new listener, and the lambda holds its own copy of the callback. Events
    // that are not maps are dropped, and so is every event when the callback is empty.
    return engine::EventChannel(channels::kMessagingOpened).listen({}, [onMessage](const QVariant &value) {
        if (onMessage && value.typeId() == QMetaType::QVariantMap)
            onMessage(RemoteMessage::fromMap(value.toMap()));
    });
}

} // namespace firebase_messaging
