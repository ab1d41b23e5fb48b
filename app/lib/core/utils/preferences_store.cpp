/*
 * Returns the preferences store held by the process-wide locator, or null while none is registered
 * there.
 */
#include "lib/core/utils/preferences_store.h"

#include "packages/preferences/shared_preferences.h"

preferences::SharedPreferences *sharedPreferences()
{
    return locator.isRegistered<preferences::SharedPreferences>() ? locator.get<preferences::SharedPreferences>() : nullptr;
}
