/*
 * Implements event channels over the messenger. listen looks up the channel's stream handler,
 * builds a sink holding the listener's three callbacks and a subscription owning handler and sink,
 * then calls onListen. The native side reports through the sink from any thread; each report is
 * reduced to plain data and queued to the messenger's thread, where it reaches the listener only
 * if the sink is still attached then. Cancelling or destroying the subscription detaches the sink
 * and tells the handler; endOfStream detaches it on the delivery side.
 */
#include "engine/event_channel.h"

#include "engine/value_codec.h"

#include <QMetaObject>

namespace engine {

EventSink::EventSink(QPointer<BinaryMessenger> messenger, Listener listener)
    : m_messenger(std::move(messenger))
    , m_listener(std::make_shared<Listener>(std::move(listener)))
{
}

// The listener is read under the lock; nothing is queued once the sink is detached or the
// messenger object is gone.
void EventSink::post(std::function<void(Listener &)> deliver)
{
    std::shared_ptr<Listener> listener;
    {
        std::lock_guard lock(m_mutex);
        listener = m_listener;
    }
    BinaryMessenger *messenger = m_messenger.data();
    if (!listener || !messenger)
        return;
    // The queued call keeps only a weak reference, so a sink released before delivery drops the
    // event instead of living on.
    std::weak_ptr<EventSink> weak = weak_from_this();
    QMetaObject::invokeMethod(
        messenger,
        [weak, deliver = std::move(deliver)]() {
            auto self = weak.lock();
            if (!self)
                return;
            std::shared_ptr<Listener> current;
            {
                std::lock_guard lock(self->m_mutex);
                current = self->m_listener;
            }
            // Read again at delivery: an event posted before a cancel but delivered after it is
            // dropped.
            if (current) // still listening when the event is delivered
                deliver(*current);
        },
        Qt::QueuedConnection);
}

void EventSink::success(const QVariant &event)
{
    // Values cross as encoded bytes, so nothing but plain data reaches the listener.
    QByteArray bytes;
    // An event the codec rejects reaches the listener as an "invalid-event" error instead.
    try {
        bytes = encodeValue(event);
    } catch (const CodecError &e) {
        error(QStringLiteral("invalid-event"), QString::fromUtf8(e.what()));
        return;
    }
    post([bytes](Listener &l) {
        if (l.onData)
            l.onData(decodeValue(bytes));
    });
}

void EventSink::error(const QString &code, const QString &message, const QVariant &details)
{
    // Details that are not plain values are dropped rather than failing the error report.
    const QVariant plainDetails = isPlainValue(details) ? decodeValue(encodeValue(details)) : QVariant();
    post([code, message, plainDetails](Listener &l) {
        if (l.onError)
            l.onError(PlatformException(code, message, plainDetails));
    });
}

void EventSink::endOfStream()
{
    std::weak_ptr<EventSink> weak = weak_from_this();
    // Detaching before onDone means events posted after endOfStream are dropped and isActive is
    // false inside onDone; events queued earlier still arrive first.
    post([weak](Listener &l) {
        auto onDone = l.onDone;
        if (auto self = weak.lock())
            self->detach();
        if (onDone)
            onDone();
    });
}

bool EventSink::isActive() const
{
    std::lock_guard lock(m_mutex);
    return m_listener != nullptr;
}

void EventSink::detach()
{
    std::lock_guard lock(m_mutex);
    m_listener.reset();
}

EventSubscription::EventSubscription(std::shared_ptr<StreamHandler> handler, std::shared_ptr<EventSink> sink)
    : m_handler(std::move(handler))
    , m_sink(std::move(sink))
{
}

EventSubscription::~EventSubscription()
{
    cancel();
}

void EventSubscription::cancel()
{
    if (!m_sink)
        return;
    // Only a sink still active triggers onCancel, so a stream that already ended or a second
    // cancel does not notify the handler; clearing m_sink makes later calls and the destructor
    // return early.
    const bool wasActive = m_sink->isActive();
    m_sink->detach();
    if (wasActive && m_handler)
        m_handler->onCancel(m_sink);
    m_sink.reset();
    m_handler.reset();
}

bool EventSubscription::isActive() const
{
    return m_sink && m_sink->isActive();
}

EventChannel::EventChannel(QString name, BinaryMessenger *messenger)
    : m_name(std::move(name))
    , m_messenger(messenger ? messenger : defaultMessenger())
{
}

std::unique_ptr<EventSubscription> EventChannel::listen(const QVariant &arguments,
                                                        std::function<void(const QVariant &)> onData,
                                                        std::function<void(const PlatformException &)> onError,
                                                        std::function<void()> onDone) const
{
    std::shared_ptr<StreamHandler> handler = m_messenger->streamHandler(m_name);
    if (!handler)
        throw MissingPluginException(m_name, QStringLiteral("listen"));
    // Arguments the codec rejects throw here, before any sink or subscription exists.
    const QVariant plainArguments = decodeValue(encodeValue(arguments));
    std::shared_ptr<EventSink> sink(new EventSink(m_messenger, {std::move(onData), std::move(onError), std::move(onDone)}));
    // Because the subscription exists before onListen, an exception from onListen destroys it,
    // which detaches the sink and calls onCancel.
    std::unique_ptr<EventSubscription> subscription(new EventSubscription(handler, sink));
    handler->onListen(plainArguments, sink);
    return subscription;
}

void EventChannel::setStreamHandler(std::shared_ptr<StreamHandler> handler) const
{
    m_messenger->setStreamHandler(m_name, std::move(handler));
}

} // namespace engine
