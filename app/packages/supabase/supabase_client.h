// The dictionary database client: one per process, its transport chosen by the address
// ("https://..." for the hosted service, "local:<path>" for the embedded database).
// Queries are described once (QueryBuilder) and carried out by the transport.
#pragma once

#include "backend/dictionary/row_set.h"
#include "backend/dictionary/table_query.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <stdexcept>

namespace supabase {

// Every failure of a request: the network's, the server's (with its message) or the
// embedded database's.
class SupabaseException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    SupabaseException(const QString &message, int status)
        : std::runtime_error(message.toStdString())
        , m_status(status)
    {
    }
    // The HTTP status of a server's refusal; 0 otherwise.
    int status() const { return m_status; }

private:
    int m_status = 0;
};

using TableQuery = backend::dictionary::TableQuery;
using Rows = backend::dictionary::RowSet;

class Transport {
public:
    virtual ~Transport() = default;
    virtual QCoro::Task<QVariantList> select(TableQuery query) = 0;
    virtual QCoro::Task<QVariant> rpc(QString name, QVariantMap params) = 0;
    // The same answers as one table of rows. By default made from the maps that
    // select and rpc give; a transport that has its rows as a table hands them over.
    virtual QCoro::Task<Rows> selectRows(TableQuery query);
    virtual QCoro::Task<Rows> rpcRows(QString name, QVariantMap params);
};

// from(table).select(cols).ilike(col, pattern).inFilter(col, values)
//   .order(col, ascending, nullsFirst).range(from, to).execute()
class QueryBuilder {
public:
    QueryBuilder(std::shared_ptr<Transport> transport, QString table);

    QueryBuilder &select(const QString &columns = QStringLiteral("*"));
    // Case-insensitive LIKE: "%" any run of characters, "_" one character.
    QueryBuilder &ilike(const QString &column, const QString &pattern);
    QueryBuilder &inFilter(const QString &column, const QVariantList &values);
    QueryBuilder &order(const QString &column, bool ascending = true, bool nullsFirst = false);
    // The inclusive row range from..to of the ordered result.
    QueryBuilder &range(qint64 from, qint64 to);

    const TableQuery &query() const { return m_query; }
    // The rows, each a map of column to value. Throws SupabaseException.
    QCoro::Task<QVariantList> execute() const;
    // The same rows as one table.
    QCoro::Task<Rows> executeRows() const;

private:
    std::shared_ptr<Transport> m_transport;
    TableQuery m_query;
};

class SupabaseClient {
public:
    // Throws SupabaseException for an address of neither kind or a missing key.
    static SupabaseClient *initialize(const QString &url, const QString &anonKey);
    // The client made by initialize; null before.
    static SupabaseClient *instance();
    // Makes the given client the process's one (tests, tools); gives it back.
    static SupabaseClient *install(std::unique_ptr<SupabaseClient> client);

    // A client on a given transport (tests, tools).
    explicit SupabaseClient(std::shared_ptr<Transport> transport, QString url = {}, QString anonKey = {});

    const QString &url() const { return m_url; }
    const QString &anonKey() const { return m_anonKey; }
    bool isLocal() const { return m_url.startsWith(QLatin1String("local:")); }

    QueryBuilder from(const QString &table) const;
    // A procedure with named arguments; its JSON result (for the searches, a list of rows).
    QCoro::Task<QVariant> rpc(QString name, QVariantMap params) const;
    // A procedure that answers with rows, as one table; throws SupabaseException when
    // the answer is not a list of rows.
    QCoro::Task<Rows> rpcRows(QString name, QVariantMap params) const;

private:
    std::shared_ptr<Transport> m_transport;
    QString m_url;
    QString m_anonKey;
};

} // namespace supabase
