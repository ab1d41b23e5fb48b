/*
 * Builds REST requests for table reads and procedure calls and turns the replies into QVariant
 * values. selectUrl turns a TableQuery into query parameters, request() adds the key headers and
 * transfer timeout, and select and rpc both hand their reply to finish. finish waits for the
 * reply, maps failures to SupabaseException and parses the JSON body. The transport must be owned
 * by a shared_ptr, because both calls take shared_from_this before sending.
 */
#include "packages/supabase/rest_transport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>

#include <qcoro/qcoronetworkreply.h>

namespace supabase {

namespace {

QByteArray encoded(const QString &value)
{
    // The characters ",()*." stay unencoded, so the list and order syntax survives in the query
    // string.
    return QUrl::toPercentEncoding(value, QByteArrayLiteral(",()*."));
}

// A value of an in-list; quoted when it holds a character the list syntax reserves.
QString listValue(const QVariant &value)
{
    QString text = value.toString();
    static const QString reserved = QStringLiteral(",()\" \\");
    // Example: a,b is sent wrapped in double quotes. A value holding a quote or a backslash gets
    // that character escaped with a backslash before quoting.
    if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return reserved.contains(c); })) {
        text.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
        text = QLatin1Char('"') + text + QLatin1Char('"');
    }
    return text;
}

QString compactColumns(const QString &columns)
{
    QString out;
    for (QChar c : columns) {
        if (!c.isSpace())
            out.append(c);
    }
    // An empty or all-space column list asks for every column.
    return out.isEmpty() ? QStringLiteral("*") : out;
}

// The server's message of a refused request, else the network's.
QString failureMessage(QNetworkReply *reply, const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isObject()) {
        const QJsonObject object = document.object();
        for (const char *key : {"message", "error_description", "error", "hint"}) {
            if (object.value(QLatin1String(key)).isString())
                return object.value(QLatin1String(key)).toString();
        }
    }
    // The raw body text is used only when an HTTP status came back; otherwise the network's own
    // error text is given.
    if (!body.trimmed().isEmpty() && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return QString::fromUtf8(body.trimmed());
    return reply->errorString();
}

QCoro::Task<QVariant> finish(QNetworkReply *rawReply)
{
    // The deleter schedules deleteLater, so the reply is released on every exit, throws included.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(rawReply, [](QNetworkReply *r) { r->deleteLater(); });
    co_await reply.get();
    const QByteArray body = reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status >= 400) {
        // The transfer timeout set in request() ends a reply as canceled, so that case is reported
        // as no answer in time.
        if (reply->error() == QNetworkReply::OperationCanceledError)
            throw SupabaseException(QStringLiteral("the dictionary server did not answer in time"), status);
        throw SupabaseException(failureMessage(reply.get(), body), status);
    }
    // An empty successful body yields a null QVariant, which rpcRows turns into no rows.
    if (body.trimmed().isEmpty())
        co_return QVariant();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw SupabaseException(QStringLiteral("the dictionary server sent no JSON: %1").arg(error.errorString()), status);
    co_return document.toVariant();
}

} // namespace

RestTransport::RestTransport(QUrl baseUrl, QString anonKey, std::chrono::milliseconds timeout)
    : m_baseUrl(std::move(baseUrl))
    , m_anonKey(std::move(anonKey))
    , m_timeout(timeout)
{
}

QNetworkRequest RestTransport::request(const QUrl &url) const
{
    QNetworkRequest request(url);
    request.setRawHeader("apikey", m_anonKey.toUtf8());
    request.setRawHeader("Authorization", "Bearer " + m_anonKey.toUtf8());
    request.setRawHeader("Accept", "application/json");
    // The timeout limits time without transfer activity; the default is 20000 ms.
    request.setTransferTimeout(int(m_timeout.count()));
    return request;
}

QUrl RestTransport::selectUrl(const TableQuery &query) const
{
    using backend::dictionary::TableFilter;
    QList<QByteArray> parts;
    parts << "select=" + encoded(compactColumns(query.columns));
    for (const TableFilter &filter : query.filters) {
        if (filter.kind == TableFilter::Kind::ILike) {
            parts << encoded(filter.column) + "=ilike." + encoded(filter.pattern);
        } else {
            QStringList values;
            for (const QVariant &v : filter.values)
                values << listValue(v);
            parts << encoded(filter.column) + "=in.(" + encoded(values.join(QLatin1Char(','))) + ")";
        }
    }
    if (!query.orders.empty()) {
        QStringList orders;
        for (const auto &order : query.orders)
            orders << order.column + (order.ascending ? QStringLiteral(".asc") : QStringLiteral(".desc")) + (order.nullsFirst ? QStringLiteral(".nullsfirst") : QStringLiteral(".nullslast"));
        parts << "order=" + encoded(orders.join(QLatin1Char(',')));
    }
    if (query.range) {
        parts << "offset=" + QByteArray::number(query.range->first);
        // Ranges are inclusive: range(10, 19) becomes offset=10 and limit=10.
        parts << "limit=" + QByteArray::number(query.range->second - query.range->first + 1);
    }
    QUrl url = m_baseUrl;
    QString path = url.path();
    // The trailing "/" is dropped first, so a base path of "/" or "" both lead to
    // "/rest/v1/<table>".
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/rest/v1/") + query.table);
    url.setQuery(QString::fromLatin1(parts.join('&')), QUrl::StrictMode);
    return url;
}

QCoro::Task<QVariantList> RestTransport::select(TableQuery query)
{
    // The shared pointer keeps the transport and its network manager alive until the reply is
    // handled.
    auto self = shared_from_this();
    // A range whose end lies before its start asks for nothing, so an empty list comes back
    // without a request.
    if (query.range && query.range->second < query.range->first)
        co_return QVariantList();
    QNetworkReply *reply = self->m_manager.get(self->request(self->selectUrl(query)));
    const QVariant result = co_await finish(reply);
    // A successful answer that is not a JSON array is refused.
    if (result.typeId() != QMetaType::QVariantList)
        throw SupabaseException("the dictionary server sent no list of rows");
    co_return result.toList();
}

QCoro::Task<QVariant> RestTransport::rpc(QString name, QVariantMap params)
{
    auto self = shared_from_this();
    QUrl url = self->m_baseUrl;
    QString path = url.path();
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/rest/v1/rpc/") + name);
    QNetworkRequest request = self->request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // The parameters go as one compact JSON object; the call is a POST even when the map is empty.
    const QByteArray body = QJsonDocument(QJsonObject::fromVariantMap(params)).toJson(QJsonDocument::Compact);
    QNetworkReply *reply = self->m_manager.post(request, body);
    co_return co_await finish(reply);
}

} // namespace supabase
