/*
 * Routes encoded messages by channel name to one message handler per channel, and keeps a separate
 * table of stream handlers by channel; setting an empty handler removes the entry, setting another
 * replaces it.
 */
#include "engine/messenger.h"

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace engine {

BinaryMessenger::BinaryMessenger(QObject *parent)
    : QObject(parent)
{
}

void BinaryMessenger::setMessageHandler(const QString &channel, MessageHandler handler)
{
    if (handler)
        m_handlers.insert(channel, std::move(handler));
    else
        m_handlers.remove(channel);
}

bool BinaryMessenger::hasMessageHandler(const QString &channel) const
{
    return m_handlers.contains(channel);
}

QCoro::Task<std::optional<QByteArray>> BinaryMessenger::send(QString channel, QByteArray message)
{
    // A reply is never delivered inside the caller's own call stack.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // The lookup comes after the deferral, so the handler in place when the deferred turn runs
    // decides the reply.
    const auto it = m_handlers.constFind(channel);
    if (it == m_handlers.cend())
        co_return std::nullopt;
    // Replacing or removing the handler during the await below does not destroy the function
    // object that is still running.
    MessageHandler handler = it.value(); // the frame keeps its own copy
    co_return co_await handler(std::move(message));
}

void BinaryMessenger::setStreamHandler(const QString &channel, std::shared_ptr<StreamHandler> handler)
{
    if (handler)
        m_streamHandlers.insert(channel, std::move(handler));
    else
        m_streamHandlers.remove(channel);
}

std::shared_ptr<StreamHandler> BinaryMessenger::streamHandler(const QString &channel) const
{
    return m_streamHandlers.value(channel);
}

} // namespace engine
