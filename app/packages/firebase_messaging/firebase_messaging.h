// Push messaging client: notification permission, topic subscriptions, the launching
// message and the stream of messages the user opened.
#pragma once

#include "engine/event_channel.h"

#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

namespace firebase_messaging {

class FirebaseMessagingException : public std::runtime_error {
public:
    FirebaseMessagingException(QString code, QString message)
        : std::runtime_error((code + QStringLiteral(": ") + message).toStdString())
        , code(std::move(code))
        , message(std::move(message))
    {
    }
    QString code;
    QString message;
};

enum class AuthorizationStatus { authorized, denied, notDetermined, provisional };

struct NotificationSettings {
    AuthorizationStatus authorizationStatus = AuthorizationStatus::notDetermined;
};

struct RemoteNotification {
    std::optional<QString> title;
    std::optional<QString> body;
};

struct RemoteMessage {
    QString messageId;
    QString from;
    QVariantMap data; // text keys to text values
    std::optional<RemoteNotification> notification;

    static RemoteMessage fromMap(const QVariantMap &map);
};

class FirebaseMessaging {
public:
    static FirebaseMessaging &instance();

    // Each throws FirebaseMessagingException.
    QCoro::Task<NotificationSettings> requestPermission();
    QCoro::Task<NotificationSettings> getNotificationSettings();
    QCoro::Task<> subscribeToTopic(QString topic);
    QCoro::Task<> unsubscribeFromTopic(QString topic);
    QCoro::Task<std::optional<RemoteMessage>> getInitialMessage();

    // Messages whose notification the user opened while the program runs.
    std::unique_ptr<engine::EventSubscription> onMessageOpenedApp(std::function<void(const RemoteMessage &)> onMessage);

private:
    FirebaseMessaging() = default;
};

} // namespace firebase_messaging
