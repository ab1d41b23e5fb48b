// The one dictionary database client of the process, made from the environment file.
#pragma once

#include "packages/supabase/supabase_client.h"

#include <qcoro/qcorotask.h>

class SupabaseConfig {
public:
    // Reads "SUPABASE_URL" and "SUPABASE_ANON_KEY" from the process environment (loaded
    // from ".env" before); throws supabase::SupabaseException when one is missing.
    static QCoro::Task<> initialize();
    static supabase::SupabaseClient *client() { return supabase::SupabaseClient::instance(); }
};
