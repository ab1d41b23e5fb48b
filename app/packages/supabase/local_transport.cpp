/*
 * Serves the transport calls from a DictionaryService opened at construction. The map-returning
 * calls go through the row calls and convert their result, and the service's errors are rethrown
 * as SupabaseException.
 */
#include "packages/supabase/local_transport.h"

namespace supabase {

LocalTransport::LocalTransport(const QString &path)
    : m_service(backend::dictionary::DictionaryService::open(path))
{
}

QCoro::Task<QVariantList> LocalTransport::select(TableQuery query)
{
    QCoro::Task<Rows> reading = selectRows(std::move(query));
    co_return (co_await std::move(reading)).toMaps();
}

QCoro::Task<QVariant> LocalTransport::rpc(QString name, QVariantMap params)
{
    QCoro::Task<Rows> calling = rpcRows(std::move(name), std::move(params));
    co_return QVariant((co_await std::move(calling)).toMaps());
}

QCoro::Task<Rows> LocalTransport::selectRows(TableQuery query)
{
    // The shared pointer is copied into the coroutine frame, so the service stays alive while the
    // query is pending, even if the transport goes away.
    auto service = m_service;
    try {
        co_return co_await service->selectRows(std::move(query));
    } catch (const backend::dictionary::DictionaryError &e) {
        throw SupabaseException(e.what());
    }
}

QCoro::Task<Rows> LocalTransport::rpcRows(QString name, QVariantMap params)
{
    auto service = m_service;
    try {
        co_return co_await service->callRows(std::move(name), std::move(params));
    } catch (const backend::dictionary::DictionaryError &e) {
        throw SupabaseException(e.what());
    }
}

} // namespace supabase
