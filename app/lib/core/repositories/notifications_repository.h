// Whether push notifications are permitted, asking for the permission, and showing a
// received push message as a local notification.
#pragma once

#include "packages/firebase_messaging/firebase_messaging.h"

#include <stdexcept>

class NotificationApi {
public:
    NotificationApi() = delete;

    // Asks for the permission and waits: true only when the answer is "authorised"
    // (provisional counts as not). Throws FirebaseMessagingException.
    static QCoro::Task<bool> requestNotificationsPermission();
    // The current permission: true only when it is "authorised".
    static QCoro::Task<bool> areNotificationsEnabled();
    // Shows the message as local notification number 1 with its title and body. Throws
    // std::invalid_argument when the message has no notification part or no body.
    static QCoro::Task<> showNotification(firebase_messaging::RemoteMessage message);
};
