// Queries carried out by the hosted database's REST interface: GET /rest/v1/<table>
// with select, filters, order, offset and limit; POST /rest/v1/rpc/<name> with a JSON
// body; "apikey" and "Authorization: Bearer <key>" on every request.
#pragma once

#include "packages/supabase/supabase_client.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

#include <chrono>

namespace supabase {

class RestTransport : public Transport, public std::enable_shared_from_this<RestTransport> {
public:
    RestTransport(QUrl baseUrl, QString anonKey, std::chrono::milliseconds timeout = std::chrono::seconds(20));

    // The address of a table read, as sent.
    QUrl selectUrl(const TableQuery &query) const;

    QCoro::Task<QVariantList> select(TableQuery query) override;
    QCoro::Task<QVariant> rpc(QString name, QVariantMap params) override;

private:
    QNetworkRequest request(const QUrl &url) const;

    QUrl m_baseUrl;
    QString m_anonKey;
    std::chrono::milliseconds m_timeout;
    QNetworkAccessManager m_manager;
};

} // namespace supabase
