/*
 * Connects the process-wide MessagingService to one method channel and one event channel.
 * registerWithRegistrar shows each delivered message as a desktop notification and starts the
 * service's push server. It sends each method call through handle, turning a MessagingError into a
 * PlatformException with the same code and message. When a shown notification is clicked, its
 * message is handed back to service->deliver as a detached task. OpenedMessagesHandler forwards
 * the service's messageOpened signal to every sink that is listening.
 */
#include "plugins/firebase_messaging/firebase_messaging_plugin.h"

#include "backend/messaging/messaging_service.h"
#include "engine/event_channel.h"
#include "engine/task_helpers.h"
#include "plugins/firebase_messaging/desktop_notifications.h"
#include "engine/method_channel.h"
#include "engine/plugin_registry.h"
#include "plugins/channel_names.h"
#include "plugins/common/plugin_support.h"

namespace plugins {
namespace {

using backend::messaging::MessagingError;
using backend::messaging::MessagingService;

// Both permission methods answer in this shape: a status s becomes {"authorizationStatus": s}.
QVariantMap settings(const QString &status)
{
    return {{QStringLiteral("authorizationStatus"), status}};
}

// Chooses by method name and awaits the service. Any exception the service throws leaves this
// coroutine and is translated by the wrapper in registerWithRegistrar.
QCoro::Task<QVariant> handle(MessagingService *service, engine::MethodCall call)
{
    const QString &m = call.method;
    if (m == QLatin1String("getNotificationSettings")) {
        const QString status = co_await service->authorizationStatus();
        co_return settings(status);
    }
    if (m == QLatin1String("requestPermission")) {
        const QString status = co_await service->requestPermission();
        co_return settings(status);
    }
    if (m == QLatin1String("subscribeToTopic")) {
        // The task is kept in a local and moved into co_await, so the result is only returned once
        // the service has finished the subscription.
        QCoro::Task<> task = service->subscribeToTopic(requireString(call, QStringLiteral("topic")));
        co_await std::move(task);
        co_return QVariant();
    }
    if (m == QLatin1String("unsubscribeFromTopic")) {
        QCoro::Task<> task = service->unsubscribeFromTopic(requireString(call, QStringLiteral("topic")));
        co_await std::move(task);
        co_return QVariant();
    }
    if (m == QLatin1String("getInitialMessage")) {
        const auto message = co_await service->takeInitialMessage();
        // When there is no initial message the answer is null, not an empty map.
        co_return message ? QVariant(*message) : QVariant();
    }
    // No device token exists on this host.
    if (m == QLatin1String("getToken"))
        co_return QVariant();
    // Every other method name, including any the client adds later, ends here.
    throw engine::NotImplemented();
}

// One signal connection exists per listening sink. Each is stored with its sink so that onCancel
// removes exactly the connections of the sink that stopped.
class OpenedMessagesHandler : public engine::StreamHandler {
public:
    explicit OpenedMessagesHandler(MessagingService *service)
        : m_service(service)
    {
    }
    void onListen(const QVariant &, const std::shared_ptr<engine::EventSink> &sink) override
    {
        // The service is the connection's context, so the connection lasts until onCancel
        // disconnects it or the service goes away. The captured shared_ptr keeps the sink alive
        // that long, and isActive drops messages for a sink that has stopped but is not yet
        // cancelled.
        auto connection = QObject::connect(m_service, &MessagingService::messageOpened, m_service, [sink](const QVariantMap &message) {
            if (sink->isActive())
                sink->success(message);
        });
        m_connections.emplace_back(sink, connection);
    }
    void onCancel(const std::shared_ptr<engine::EventSink> &sink) override
    {
        // Erasing through the iterator that erase returns keeps the loop valid. A sink that
        // listened more than once loses all of its entries.
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            if (it->first == sink) {
                QObject::disconnect(it->second);
                it = m_connections.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    MessagingService *m_service;
    // Holds each sink's connection so it can be disconnected later; it has one entry per onListen
    // call.
    std::vector<std::pair<std::shared_ptr<engine::EventSink>, QMetaObject::Connection>> m_connections;
};

} // namespace

void FirebaseMessagingPlugin::registerWithRegistrar(engine::Registrar *registrar)
{
    MessagingService *service = &MessagingService::shared();
    // A delivered message shows as a desktop notification; its click opens it.
    static DesktopNotifications *notifications = new DesktopNotifications(QDBusConnection::sessionBus(), [service](const QVariantMap &message) {
        // Started without awaiting, under the label "opened notification", because the
        // notification's click callback cannot wait for the service to finish.
        engine::startDetached(service->deliver(message), QStringLiteral("opened notification"));
    });
    // The presenter is set before the push server starts, so any message arriving from the server
    // already has a way to be shown.
    service->setPresenter([](const QVariantMap &message) { return notifications->show(message); });
    service->startPushServer();
    engine::MethodChannel(channels::kMessaging, registrar->messenger()).setMethodCallHandler([service](engine::MethodCall call) -> QCoro::Task<QVariant> {
        // The try encloses the co_await, so errors raised while the call is suspended are caught
        // as well. Only MessagingError is converted; other exceptions pass through unchanged.
        try {
            QCoro::Task<QVariant> task = handle(service, std::move(call));
            QVariant result = co_await std::move(task);
            co_return result;
        } catch (const MessagingError &error) {
            throw engine::PlatformException(error.code(), error.message());
        }
    });
    // The handler is created once and shared by all listeners, all using the same service.
    engine::EventChannel(channels::kMessagingOpened, registrar->messenger()).setStreamHandler(std::make_shared<OpenedMessagesHandler>(service));
}

} // namespace plugins
