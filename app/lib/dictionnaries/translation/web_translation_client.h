// Client of the public web translation endpoint: translates a text from an automatically
// detected language into Russian with one GET on "/translate_a/single".
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <stdexcept>

class QNetworkAccessManager;

namespace translation {

// Any failed translation: no answer, a status other than 200, an answer too large, or
// a body that is not the expected JSON.
class WebTranslationException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct WebTranslationSettings {
    // Scheme, host and port of the endpoint; the path is added by the client.
    QUrl baseUrl;
    std::chrono::milliseconds timeout{10000};
    qint64 maxReplyBytes = 1 << 20;

    // The address comes from the environment variable "TRANSLATION_ENDPOINT_URL" (the
    // environment file is loaded into the process environment at start-up); without it,
    // a default that resolves nowhere, so that no address is built into the program.
    static WebTranslationSettings fromEnvironment();
};

class WebTranslationClient {
public:
    explicit WebTranslationClient(WebTranslationSettings settings = WebTranslationSettings::fromEnvironment());
    ~WebTranslationClient();
    WebTranslationClient(const WebTranslationClient &) = delete;
    WebTranslationClient &operator=(const WebTranslationClient &) = delete;

    // The Russian translation of the text; throws WebTranslationException.
    QCoro::Task<QString> translate(QString text);

    // The request token sent as "tk": derived from the text alone.
    static QString requestToken(const QString &text);
    // The full address of the request for a text, keys in the endpoint's order.
    QUrl requestUrl(const QString &text) const;
    // The translated text of a reply body; throws WebTranslationException when the body
    // is not a JSON array of the expected shape.
    static QString parseReply(const QByteArray &body);

    const WebTranslationSettings &settings() const { return m_settings; }

private:
    WebTranslationSettings m_settings;
    QNetworkAccessManager *m_network;
};

} // namespace translation
