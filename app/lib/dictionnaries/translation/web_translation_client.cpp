/*
 * Builds and sends one GET for a text and turns the JSON reply into the translated string.
 * translate first builds the address with requestUrl, which adds the fixed keys, the text and the
 * token from requestToken. It then checks the scheme, sends the request with a timeout and a size
 * cap, checks the status, and finally hands the body to parseReply. Every failure along the way is
 * thrown as WebTranslationException, so a caller awaiting translate gets either the whole
 * translation or an exception.
 */
#include "lib/dictionnaries/translation/web_translation_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrlQuery>

#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace translation {

namespace {

constexpr char kEndpointVariable[] = "TRANSLATION_ENDPOINT_URL";
constexpr char kDefaultEndpoint[] = "https://translate.invalid";

// Folds each byte into the hash by xor and then multiply; quint32 arithmetic wraps modulo 2^32, so
// a long text never overflows, and an empty text gives back the seed.
quint32 fnv1a(const QByteArray &bytes, quint32 seed)
{
    quint32 hash = seed;
    for (char c : bytes) {
        hash ^= quint8(c);
        hash *= 16777619u;
    }
    return hash;
}

} // namespace

WebTranslationSettings WebTranslationSettings::fromEnvironment()
{
    WebTranslationSettings settings;
    // Surrounding blanks are dropped, so a variable that is set but blank falls back to the
    // default address as well.
    const QString configured = qEnvironmentVariable(kEndpointVariable).trimmed();
    settings.baseUrl = QUrl(configured.isEmpty() ? QString::fromLatin1(kDefaultEndpoint) : configured);
    return settings;
}

// The manager has no parent: it is owned here alone and deleted in the destructor, which is why
// copying the client is deleted.
WebTranslationClient::WebTranslationClient(WebTranslationSettings settings)
    : m_settings(std::move(settings))
    , m_network(new QNetworkAccessManager)
{
}

WebTranslationClient::~WebTranslationClient()
{
    delete m_network;
}

QString WebTranslationClient::requestToken(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // high is cut to 0..999999, and the second part is xored with it, so high 123 and low 456 give
    // "123.435"; the same text always gives the same token.
    const quint32 high = fnv1a(utf8, 2166136261u) % 1000000u;
    const quint32 low = fnv1a(utf8, 0x9747b28cu);
    return QStringLiteral("%1.%2").arg(high).arg(low ^ high);
}

QUrl WebTranslationClient::requestUrl(const QString &text) const
{
    QUrl url = m_settings.baseUrl;
    url.setPath(QStringLiteral("/translate_a/single"));
    QUrlQuery query;
    // The keys go out in this array's order, which the loop keeps; the token is computed for this
    // very text.
    const std::pair<const char *, QString> items[] = {
        {"client", QStringLiteral("t")},   {"sl", QStringLiteral("auto")}, {"tl", QStringLiteral("ru")},
        {"hl", QStringLiteral("ru")},      {"dt", QStringLiteral("t")},    {"ie", QStringLiteral("UTF-8")},
        {"oe", QStringLiteral("UTF-8")},   {"otf", QStringLiteral("1")},   {"ssel", QStringLiteral("0")},
        {"tsel", QStringLiteral("0")},     {"kc", QStringLiteral("7")},    {"tk", requestToken(text)},
        {"q", text},
    };
    for (const auto &[key, value] : items) {
        // Encode every reserved character of the value so that "&", "+", "=" or "#"
        // in the text can never add or split keys.
        query.addQueryItem(QString::fromLatin1(key),
                           QString::fromLatin1(QUrl::toPercentEncoding(value)));
    }
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

QString WebTranslationClient::parseReply(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw WebTranslationException("translation reply is not JSON: " + error.errorString().toStdString());
    if (!document.isArray())
        throw WebTranslationException("translation reply is not a JSON array");
    const QJsonArray top = document.array();
    if (top.isEmpty())
        throw WebTranslationException("translation reply is an empty array");
    // The first element holds the sentences; null there means nothing was translated and gives an
    // empty string rather than an error.
    const QJsonValue sentences = top.at(0);
    if (sentences.isNull())
        return QString();
    if (!sentences.isArray())
        throw WebTranslationException("translation reply: the sentences are not an array");
    QString translated;
    // Each sentence is an array whose first element is its translated piece, and the pieces are
    // joined with nothing between them, so [[["a","x"],["b","y"]]] gives "ab". A null piece is
    // skipped, while anything else that is not a string fails the whole reply.
    for (const QJsonValue &entry : sentences.toArray()) {
        if (!entry.isArray() || entry.toArray().isEmpty())
            throw WebTranslationException("translation reply: a sentence is not a non-empty array");
        const QJsonValue piece = entry.toArray().at(0);
        if (piece.isNull())
            continue;
        if (!piece.isString())
            throw WebTranslationException("translation reply: a translated piece is not a text");
        translated += piece.toString();
    }
    return translated;
}

QCoro::Task<QString> WebTranslationClient::translate(QString text)
{
    const QUrl url = requestUrl(text);
    // Plain http only to this machine (test fixtures): the user's text never crosses a
    // network in the clear.
    const bool loopback = url.host() == QLatin1String("127.0.0.1") || url.host() == QLatin1String("localhost")
                          || url.host() == QLatin1String("::1");
    // An invalid address, one without a host, or any scheme but https fails before anything is
    // sent; http passes only for the three loopback host names above.
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("https") && !(url.scheme() == QLatin1String("http") && loopback)))
        throw WebTranslationException("translation endpoint address must be https (or http to this machine)");
    QNetworkRequest request(url);
    request.setTransferTimeout(int(m_settings.timeout.count()));
    // Redirects are followed only when they do not lower security, so an https request is never
    // redirected to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // The reply is handed to deleteLater when this coroutine ends, whether it returns or throws.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(m_network->get(request),
                                                                    [](QNetworkReply *r) { r->deleteLater(); });
    const qint64 cap = m_settings.maxReplyBytes;
    // Shared by the progress handler and this coroutine, which reads it after the wait.
    auto tooLarge = std::make_shared<bool>(false);
    QNetworkReply *raw = reply.get();
    // Aborts as soon as either the received count or the announced total passes the cap, so an
    // oversized body is not downloaded to the end; the reply is the connection's context, so the
    // handler goes with it.
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [raw, cap, tooLarge](qint64 received, qint64 total) {
        if (received > cap || total > cap) {
            *tooLarge = true;
            raw->abort();
        }
    });
    co_await qCoro(raw).waitForFinished();
    // Checked first because the abort also makes the reply fail, and that failure would otherwise
    // be reported as a plain network error.
    if (*tooLarge)
        throw WebTranslationException("translation reply is larger than allowed");
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means no HTTP answer came at all, so the reply's error text is the only cause to
    // give.
    if (status == 0)
        throw WebTranslationException("translation request failed: " + raw->errorString().toStdString());
    if (status != 200)
        throw WebTranslationException("translation endpoint answered status " + std::to_string(status));
    if (raw->error() != QNetworkReply::NoError)
        throw WebTranslationException("translation reply failed: " + raw->errorString().toStdString());
    // Reading one byte more than the cap tells a body over the cap apart from one exactly at it,
    // even when the progress handler never fired.
    const QByteArray body = raw->read(cap + 1);
    if (body.size() > cap)
        throw WebTranslationException("translation reply is larger than allowed");
    co_return parseReply(body);
}

} // namespace translation
