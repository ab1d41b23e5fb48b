/*
 * Keeps one synthetic dictionary per size in a static map, and on a change of size calls
 * install(nullptr) and then initialize with the file's path under a "local:" prefix and an "anon"
 * key.
 */
#include "bench/dictionary/installed_dictionary.h"

#include "packages/supabase/supabase_client.h"

#include <map>

namespace bench {

const SyntheticDictionary &installedDictionary(int entries)
{
    static std::map<int, SyntheticDictionary> all;
    // Starts at 0, so the first call always installs; repeating the last size skips the reinstall.
    static int current = 0;
    auto it = all.find(entries);
    if (it == all.end())
        it = all.emplace(entries, syntheticDictionary(benchFolder(), entries)).first;
    if (current != entries) {
        supabase::SupabaseClient::install(nullptr);
        supabase::SupabaseClient::initialize(QStringLiteral("local:") + it->second.path, QStringLiteral("anon"));
        current = entries;
    }
    return it->second;
}

} // namespace bench
