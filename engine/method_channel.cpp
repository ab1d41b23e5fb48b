/*
 * Carries method calls over a BinaryMessenger as encoded envelopes: the caller sends [method,
 * arguments] and gets back [0, result] or [1, code, message, details], which invokeMethod turns
 * into a value or a PlatformException. On the receiving side, setMethodCallHandler wraps a
 * MethodCallHandler in dispatch, which decodes the call, runs the handler and encodes its outcome.
 * A NotImplemented failure sends no reply, which the caller sees as a MissingPluginException.
 */
#include "engine/method_channel.h"

#include "engine/engine.h"
#include "engine/value_codec.h"

namespace engine {

PlatformException::PlatformException(QString code, QString message, QVariant details)
    : m_code(std::move(code))
    , m_message(std::move(message))
    , m_details(std::move(details))
    , m_what(QStringLiteral("PlatformException(%1, %2)").arg(m_code, m_message).toStdString())
{
}

MissingPluginException::MissingPluginException(QString channel, QString method)
    : m_channel(std::move(channel))
    , m_method(std::move(method))
    , m_what(QStringLiteral("No implementation found for method %1 on channel %2").arg(m_method, m_channel).toStdString())
{
}

BinaryMessenger *defaultMessenger()
{
    return Engine::instance()->messenger();
}

MethodChannel::MethodChannel(QString name, BinaryMessenger *messenger)
    : m_name(std::move(name))
    , m_messenger(messenger ? messenger : defaultMessenger())
{
}

QCoro::Task<QVariant> MethodChannel::invokeMethod(QString method, QVariant arguments) const
{
    // Copied before the first co_await, since the coroutine may resume after this channel object
    // is gone.
    const QString channel = m_name;
    BinaryMessenger *messenger = m_messenger;
    QByteArray message;
    try {
        message = encodeValue(QVariantList{method, arguments});
    } catch (const CodecError &e) {
        // An argument that is not plain data fails here, before anything is sent.
        throw PlatformException(QStringLiteral("invalid-argument"), QString::fromUtf8(e.what()));
    }
    const std::optional<QByteArray> reply = co_await messenger->send(channel, std::move(message));
    if (!reply)
        throw MissingPluginException(channel, method);
    const QVariantList envelope = decodeValue(*reply).toList();
    // Example: a reply decoding to [0, 42] yields 42, and [1, "busy", "try later", null] throws a
    // PlatformException with code "busy"; any other shape, such as [0], is malformed.
    if (envelope.size() == 2 && envelope.at(0).toInt() == 0)
        co_return envelope.at(1);
    if (envelope.size() == 4 && envelope.at(0).toInt() == 1)
        throw PlatformException(envelope.at(1).toString(), envelope.at(2).toString(), envelope.at(3));
    throw PlatformException(QStringLiteral("malformed-reply"), QStringLiteral("malformed reply on %1").arg(channel));
}

namespace {

QCoro::Task<std::optional<QByteArray>> dispatch(MethodCallHandler handler, QByteArray message)
{
    QVariantList call;
    try {
        call = decodeValue(message).toList();
    } catch (const CodecError &e) {
        co_return encodeValue(QVariantList{1, QStringLiteral("malformed-call"), QString::fromUtf8(e.what()), QVariant()});
    }
    if (call.size() != 2)
        co_return encodeValue(QVariantList{1, QStringLiteral("malformed-call"), QStringLiteral("malformed method call"), QVariant()});
    try {
        // Named first: a braced temporary inside a co_await expression is miscompiled by GCC 12.
        MethodCall methodCall{call.at(0).toString(), call.at(1)};
        const QVariant result = co_await handler(std::move(methodCall));
        co_return encodeValue(QVariantList{0, result});
    } catch (const NotImplemented &) {
        co_return std::nullopt;
    } catch (const PlatformException &e) {
        // Details that are not plain data are replaced by null, so encoding the error reply does
        // not fail on them.
        co_return encodeValue(QVariantList{1, e.code(), e.message(), isPlainValue(e.details()) ? e.details() : QVariant()});
    } catch (const CodecError &e) {
        // Reached when the handler's result is not plain data, because encodeValue throws on it in
        // the try block above.
        co_return encodeValue(QVariantList{1, QStringLiteral("invalid-result"), QString::fromUtf8(e.what()), QVariant()});
    } catch (const std::exception &e) {
        co_return encodeValue(QVariantList{1, QStringLiteral("error"), QString::fromUtf8(e.what()), QVariant()});
    }
}

} // namespace

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) const
{
    if (!handler) {
        m_messenger->setMessageHandler(m_name, {});
        return;
    }
    m_messenger->setMessageHandler(m_name, [handler = std::move(handler)](QByteArray message) {
        // dispatch takes the handler by value, so each call's coroutine owns its copy even if the
        // channel's handler is replaced meanwhile.
        return dispatch(handler, std::move(message));
    });
}

} // namespace engine
