/*
 * Starts the shared database client from two environment variables. Each one is checked for
 * presence before it is read, so a missing one throws and the client is never initialized.
 */
#include "lib/core/supabase/supabase_config.h"

#include <QtGlobal>

QCoro::Task<> SupabaseConfig::initialize()
{
    if (!qEnvironmentVariableIsSet("SUPABASE_URL"))
        throw supabase::SupabaseException("SUPABASE_URL missing in .env");
    const QString url = qEnvironmentVariable("SUPABASE_URL");
    if (!qEnvironmentVariableIsSet("SUPABASE_ANON_KEY"))
        throw supabase::SupabaseException("SUPABASE_ANON_KEY missing in .env");
    const QString key = qEnvironmentVariable("SUPABASE_ANON_KEY");
    supabase::SupabaseClient::initialize(url, key);
    co_return;
}
