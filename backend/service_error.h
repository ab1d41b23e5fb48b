// A back-end failure with its service's error code ("permission-denied",
// "not-found", ...) and a message; each service derives its own type from it.
#pragma once

#include <QString>
#include <stdexcept>

namespace backend {

class ServiceError : public std::runtime_error {
public:
    ServiceError(QString code, QString message)
        : std::runtime_error((code + QStringLiteral(": ") + message).toStdString())
        , m_code(std::move(code))
        , m_message(std::move(message))
    {
    }
    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }

private:
    QString m_code;
    QString m_message;
};

} // namespace backend
