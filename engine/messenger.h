// The binary messenger: named channels between App and the plug-ins. Messages are
// encoded bytes; a reply always arrives asynchronously, on the messenger's thread.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace engine {

// A message handler answers with the encoded reply, or with nothing when the channel's
// plug-in does not implement the message (the caller then sees a missing plug-in).
using MessageHandler = std::function<QCoro::Task<std::optional<QByteArray>>(QByteArray)>;

class EventSink;

// The native side of a stream: told when a listener arrives and when it leaves.
class StreamHandler {
public:
    virtual ~StreamHandler() = default;
    // Returns an error to refuse the listener.
    virtual void onListen(const QVariant &arguments, const std::shared_ptr<EventSink> &sink) = 0;
    virtual void onCancel(const std::shared_ptr<EventSink> &sink) = 0;
};

class BinaryMessenger : public QObject {
    Q_OBJECT
public:
    explicit BinaryMessenger(QObject *parent = nullptr);

    void setMessageHandler(const QString &channel, MessageHandler handler);
    bool hasMessageHandler(const QString &channel) const;

    // Nothing when no handler is set for the channel or it does not implement the message.
    QCoro::Task<std::optional<QByteArray>> send(QString channel, QByteArray message);

    void setStreamHandler(const QString &channel, std::shared_ptr<StreamHandler> handler);
    std::shared_ptr<StreamHandler> streamHandler(const QString &channel) const;

private:
    QHash<QString, MessageHandler> m_handlers;
    QHash<QString, std::shared_ptr<StreamHandler>> m_streamHandlers;
};

} // namespace engine
