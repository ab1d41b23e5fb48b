// The waiting indicator of a page that does not know yet what to show: the shared
// spinning arc in the primary colour.
#pragma once

#include "lib/dictionnaries/widgets/loading_indicators.h"

using ProgressIndicator = ProgressSpinner;
