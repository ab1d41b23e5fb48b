// Queries carried out on the embedded dictionary database, off the UI thread.
#pragma once

#include "packages/supabase/supabase_client.h"

#include "backend/dictionary/dictionary_service.h"

namespace supabase {

class LocalTransport : public Transport {
public:
    // A relative path lies in the data directory.
    explicit LocalTransport(const QString &path);

    QCoro::Task<QVariantList> select(TableQuery query) override;
    QCoro::Task<QVariant> rpc(QString name, QVariantMap params) override;
    QCoro::Task<Rows> selectRows(TableQuery query) override;
    QCoro::Task<Rows> rpcRows(QString name, QVariantMap params) override;

private:
    std::shared_ptr<backend::dictionary::DictionaryService> m_service;
};

} // namespace supabase
