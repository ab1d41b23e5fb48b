// Event channels: a native stream of plain values, listened to from App and
// cancelled by dropping the subscription handle.
#pragma once

#include "engine/messenger.h"
#include "engine/method_channel.h"

#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <mutex>

namespace engine {

class EventSubscription;

// Handed to the native side for one listener. Safe to call from any thread; every
// event is delivered on the messenger's thread, after the call returns.
class EventSink : public std::enable_shared_from_this<EventSink> {
public:
    void success(const QVariant &event);
    void error(const QString &code, const QString &message = {}, const QVariant &details = {});
    void endOfStream();
    bool isActive() const;

private:
    friend class EventChannel;
    friend class EventSubscription;
    struct Listener {
        std::function<void(const QVariant &)> onData;
        std::function<void(const PlatformException &)> onError;
        std::function<void()> onDone;
    };
    EventSink(QPointer<BinaryMessenger> messenger, Listener listener);
    void post(std::function<void(Listener &)> deliver);
    void detach();

    QPointer<BinaryMessenger> m_messenger;
    std::shared_ptr<Listener> m_listener; // null once cancelled or ended
    mutable std::mutex m_mutex;
};

// Cancels its stream when destroyed.
class EventSubscription {
public:
    ~EventSubscription();
    void cancel();
    bool isActive() const;

private:
    friend class EventChannel;
    EventSubscription(std::shared_ptr<StreamHandler> handler, std::shared_ptr<EventSink> sink);
    std::shared_ptr<StreamHandler> m_handler;
    std::shared_ptr<EventSink> m_sink;
};

class EventChannel {
public:
    explicit EventChannel(QString name, BinaryMessenger *messenger = nullptr);

    const QString &name() const { return m_name; }

    // App side: start listening. Throws MissingPluginException when nothing serves the channel.
    std::unique_ptr<EventSubscription> listen(const QVariant &arguments,
                                              std::function<void(const QVariant &)> onData,
                                              std::function<void(const PlatformException &)> onError = {},
                                              std::function<void()> onDone = {}) const;

    // Native side.
    void setStreamHandler(std::shared_ptr<StreamHandler> handler) const;

private:
    QString m_name;
    BinaryMessenger *m_messenger;
};

// A stream handler made of two functions, for plug-ins with simple streams.
class LambdaStreamHandler : public StreamHandler {
public:
    using Listen = std::function<void(const QVariant &, const std::shared_ptr<EventSink> &)>;
    using Cancel = std::function<void(const std::shared_ptr<EventSink> &)>;
    LambdaStreamHandler(Listen listen, Cancel cancel = {})
        : m_listen(std::move(listen))
        , m_cancel(std::move(cancel))
    {
    }
    void onListen(const QVariant &arguments, const std::shared_ptr<EventSink> &sink) override { m_listen(arguments, sink); }
    void onCancel(const std::shared_ptr<EventSink> &sink) override
    {
        if (m_cancel)
            m_cancel(sink);
    }

private:
    Listen m_listen;
    Cancel m_cancel;
};

} // namespace engine
