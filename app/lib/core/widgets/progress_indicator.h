// The waiting indicator of a page that does not know yet what to show: the shared
// spinning arc in the primary colour.
#pragma once

#include "packages/loading_indicators/loading_indicators.h"

using ProgressIndicator = ProgressSpinner;
