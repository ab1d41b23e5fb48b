// The synthetic dictionary of a size, installed as the process's dictionary back end.
#pragma once

#include "bench/dictionary/synthetic_dictionary.h"

namespace bench {

// Builds the database once per size and points the Supabase client at it whenever
// another size was installed before.
const SyntheticDictionary &installedDictionary(int entries);

} // namespace bench
