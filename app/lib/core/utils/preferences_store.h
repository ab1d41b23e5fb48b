// The process-wide service locator, which the start-up sequence fills, and the
// preferences store it holds.
#pragma once

#include "packages/locator/service_locator.h"

namespace preferences { class SharedPreferences; }

// The one service locator of the process: setupLocator registers the preferences store.
extern ServiceLocator locator;

// The registered preferences store; null while none is registered.
preferences::SharedPreferences *sharedPreferences();
