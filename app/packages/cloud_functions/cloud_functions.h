// Callable functions client: a function prepared by name, region and time-out, called
// with a plain payload. A call that outlives its time-out fails with "deadline-exceeded".
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

namespace cloud_functions {

class FirebaseFunctionsException : public std::runtime_error {
public:
    FirebaseFunctionsException(QString code, QString message, QVariant details = {})
        : std::runtime_error(message.toStdString())
        , code(std::move(code))
        , message(std::move(message))
        , details(std::move(details))
    {
    }
    QString code;
    QString message;
    QVariant details;
};

struct HttpsCallableOptions {
    std::chrono::milliseconds timeout = std::chrono::seconds(60);
    bool limitedUseAppCheckToken = false;
};

struct HttpsCallableResult {
    QVariant data;
};

class HttpsCallable {
public:
    HttpsCallable(QString name, QString region, HttpsCallableOptions options);
    const QString &name() const { return m_name; }
    const QString &region() const { return m_region; }
    std::chrono::milliseconds timeout() const { return m_options.timeout; }

    // Throws FirebaseFunctionsException with the function's code and message.
    QCoro::Task<HttpsCallableResult> call(QVariant data = {}) const;

private:
    QString m_name;
    QString m_region;
    HttpsCallableOptions m_options;
};

class FirebaseFunctions {
public:
    static FirebaseFunctions instanceFor(QString region);
    const QString &region() const { return m_region; }
    HttpsCallable httpsCallable(QString name, HttpsCallableOptions options = {}) const;

private:
    explicit FirebaseFunctions(QString region)
        : m_region(std::move(region))
    {
    }
    QString m_region;
};

namespace detail {
// Whichever comes first, the answer or the time-out, settles a call once.
class CallState : public QObject {
    Q_OBJECT
public:
    std::optional<QVariant> result;
    std::exception_ptr error;
    bool settled = false;
    bool timedOut = false;
    void settle()
    {
        if (settled)
            return;
        settled = true;
        emit done();
    }
signals:
    void done();
};
} // namespace detail

} // namespace cloud_functions
