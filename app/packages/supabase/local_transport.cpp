#include "packages/supabase/local_transport.h"

namespace supabase {

LocalTransport::LocalTransport(const QString &path)
    : m_service(backend::dictionary::DictionaryService::open(path))
{
}

QCoro::Task<QVariantList> LocalTransport::select(TableQuery query)
{
    auto service = m_service; // keeps the database open while the request runs
    try {
        co_return co_await service->select(std::move(query));
    } catch (const backend::dictionary::DictionaryError &e) {
        throw SupabaseException(e.what());
    }
}

QCoro::Task<QVariant> LocalTransport::rpc(QString name, QVariantMap params)
{
    auto service = m_service;
    try {
        const QVariantList rows = co_await service->call(std::move(name), std::move(params));
        co_return QVariant(rows);
    } catch (const backend::dictionary::DictionaryError &e) {
        throw SupabaseException(e.what());
    }
}

} // namespace supabase
