/*
 * Keeps one process-wide SupabaseClient and builds table reads over a shared Transport. initialize
 * picks the transport from the URL scheme, install puts a ready client in its place, and instance
 * returns whichever is current. from() hands out a QueryBuilder, which gathers a TableQuery
 * through chained calls and sends it on execute. Transport's default row calls adapt the
 * map-returning calls into Rows.
 */
#include "packages/supabase/supabase_client.h"

#include "packages/supabase/local_transport.h"
#include "packages/supabase/rest_transport.h"

#include <QUrl>

namespace supabase {
namespace {
std::unique_ptr<SupabaseClient> &shared()
{
    // initialize and install replace this client and destroy any earlier one, so pointers returned
    // before then no longer point to a live client.
    static std::unique_ptr<SupabaseClient> client;
    return client;
}
} // namespace

QueryBuilder::QueryBuilder(std::shared_ptr<Transport> transport, QString table)
    : m_transport(std::move(transport))
{
    m_query.table = std::move(table);
}

QueryBuilder &QueryBuilder::select(const QString &columns)
{
    m_query.columns = columns;
    return *this;
}

QueryBuilder &QueryBuilder::ilike(const QString &column, const QString &pattern)
{
    backend::dictionary::TableFilter filter;
    filter.kind = backend::dictionary::TableFilter::Kind::ILike;
    filter.column = column;
    filter.pattern = pattern;
    // Filters are kept in call order, which is also their order in the REST query.
    m_query.filters.push_back(std::move(filter));
    return *this;
}

QueryBuilder &QueryBuilder::inFilter(const QString &column, const QVariantList &values)
{
    backend::dictionary::TableFilter filter;
    filter.kind = backend::dictionary::TableFilter::Kind::In;
    filter.column = column;
    filter.values = values;
    m_query.filters.push_back(std::move(filter));
    return *this;
}

QueryBuilder &QueryBuilder::order(const QString &column, bool ascending, bool nullsFirst)
{
    backend::dictionary::TableOrder order;
    order.column = column;
    order.ascending = ascending;
    order.nullsFirst = nullsFirst;
    m_query.orders.push_back(std::move(order));
    return *this;
}

QueryBuilder &QueryBuilder::range(qint64 from, qint64 to)
{
    // Both ends are inclusive; a range with to below from makes RestTransport return no rows
    // without asking.
    m_query.range = std::make_pair(from, to);
    return *this;
}

QCoro::Task<QVariantList> QueryBuilder::execute() const
{
    // The transport gets its own copy of the query, so the builder can be changed or run again
    // afterwards.
    return m_transport->select(m_query);
}

QCoro::Task<Rows> QueryBuilder::executeRows() const
{
    return m_transport->selectRows(m_query);
}

QCoro::Task<Rows> Transport::selectRows(TableQuery query)
{
    // A transport that only gives maps, such as RestTransport, gets its Rows by conversion here.
    const QVariantList rows = co_await select(std::move(query));
    co_return Rows::fromMaps(rows);
}

QCoro::Task<Rows> Transport::rpcRows(QString name, QVariantMap params)
{
    const QVariant result = co_await rpc(std::move(name), std::move(params));
    // A null answer, as an empty reply body gives, counts as no rows; any other answer that is not
    // a list is an error.
    if (result.isNull())
        co_return Rows();
    if (result.typeId() != QMetaType::QVariantList)
        throw SupabaseException("the procedure did not answer with a list of rows");
    co_return Rows::fromMaps(result.toList());
}

SupabaseClient::SupabaseClient(std::shared_ptr<Transport> transport, QString url, QString anonKey)
    : m_transport(std::move(transport))
    , m_url(std::move(url))
    , m_anonKey(std::move(anonKey))
{
}

SupabaseClient *SupabaseClient::initialize(const QString &url, const QString &anonKey)
{
    // The key is checked first, so an empty key fails even for a local: URL, whose transport never
    // receives it.
    if (anonKey.isEmpty())
        throw SupabaseException("SUPABASE_ANON_KEY is empty");
    std::shared_ptr<Transport> transport;
    if (url.startsWith(QLatin1String("https://"))) {
        const QUrl address(url, QUrl::StrictMode);
        if (!address.isValid() || address.host().isEmpty())
            throw SupabaseException("SUPABASE_URL is not a valid address");
        transport = std::make_shared<RestTransport>(address, anonKey);
    } else if (url.startsWith(QLatin1String("local:"))) {
        // Six is the length of "local:", so "local:dict.db" opens "dict.db".
        const QString path = url.mid(6);
        if (path.isEmpty())
            throw SupabaseException("SUPABASE_URL names no database file after local:");
        transport = std::make_shared<LocalTransport>(path);
    } else {
        throw SupabaseException("SUPABASE_URL must start with https:// or local:");
    }
    shared() = std::make_unique<SupabaseClient>(std::move(transport), url, anonKey);
    return shared().get();
}

SupabaseClient *SupabaseClient::install(std::unique_ptr<SupabaseClient> client)
{
    shared() = std::move(client);
    return shared().get();
}

SupabaseClient *SupabaseClient::instance()
{
    return shared().get();
}

QueryBuilder SupabaseClient::from(const QString &table) const
{
    return QueryBuilder(m_transport, table);
}

QCoro::Task<QVariant> SupabaseClient::rpc(QString name, QVariantMap params) const
{
    return m_transport->rpc(std::move(name), std::move(params));
}

QCoro::Task<Rows> SupabaseClient::rpcRows(QString name, QVariantMap params) const
{
    return m_transport->rpcRows(std::move(name), std::move(params));
}

} // namespace supabase
