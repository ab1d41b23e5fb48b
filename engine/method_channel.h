// Method channels: an asynchronous call by name with plain-data arguments and reply.
#pragma once

#include "engine/messenger.h"

#include <QString>
#include <QVariant>
#include <exception>
#include <functional>
#include <string>

#include <qcoro/qcorotask.h>

namespace engine {

// A handler's failure, as the caller sees it.
class PlatformException : public std::exception {
public:
    PlatformException(QString code, QString message = {}, QVariant details = {});
    const char *what() const noexcept override { return m_what.c_str(); }
    QString code() const { return m_code; }
    QString message() const { return m_message; }
    QVariant details() const { return m_details; }

private:
    QString m_code;
    QString m_message;
    QVariant m_details;
    std::string m_what;
};

// No handler answers this channel, or its handler does not implement the method.
class MissingPluginException : public std::exception {
public:
    MissingPluginException(QString channel, QString method);
    const char *what() const noexcept override { return m_what.c_str(); }
    QString channel() const { return m_channel; }
    QString method() const { return m_method; }

private:
    QString m_channel;
    QString m_method;
    std::string m_what;
};

// Thrown by a handler for a method it does not know.
class NotImplemented : public std::exception {
public:
    const char *what() const noexcept override { return "not implemented"; }
};

struct MethodCall {
    QString method;
    QVariant arguments;

    QVariantMap argumentsMap() const { return arguments.toMap(); }
    QVariant argument(const QString &key) const { return arguments.toMap().value(key); }
};

// A handler returns the result, or throws PlatformException (or NotImplemented).
using MethodCallHandler = std::function<QCoro::Task<QVariant>(MethodCall)>;

BinaryMessenger *defaultMessenger();

class MethodChannel {
public:
    explicit MethodChannel(QString name, BinaryMessenger *messenger = nullptr);

    const QString &name() const { return m_name; }

    // Throws PlatformException or MissingPluginException.
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = {}) const;

    void setMethodCallHandler(MethodCallHandler handler) const;

private:
    QString m_name;
    BinaryMessenger *m_messenger;
};

} // namespace engine
