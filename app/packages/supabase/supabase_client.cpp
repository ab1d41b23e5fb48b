#include "packages/supabase/supabase_client.h"

namespace supabase {
namespace {
std::unique_ptr<SupabaseClient> &shared()
{
    static std::unique_ptr<SupabaseClient> client;
    return client;
}
} // namespace

SupabaseClient::SupabaseClient(QString url, QString anonKey)
    : m_url(std::move(url))
    , m_anonKey(std::move(anonKey))
{
}

SupabaseClient *SupabaseClient::initialize(const QString &url, const QString &anonKey)
{
    if (!url.startsWith(QLatin1String("https://")) && !url.startsWith(QLatin1String("local:")))
        throw SupabaseException("SUPABASE_URL must start with https:// or local:");
    if (anonKey.isEmpty())
        throw SupabaseException("SUPABASE_ANON_KEY is empty");
    shared().reset(new SupabaseClient(url, anonKey));
    return shared().get();
}

SupabaseClient *SupabaseClient::instance()
{
    return shared().get();
}

} // namespace supabase
