// Opening the banners' links (settings of the deliverable in "assets/settings.json").
// A link that cannot be opened shows the failure in an error snack bar.
#pragma once

#include "lib/core/app_settings.h"

#include <QString>

namespace home {

// Starts opening the setting's address without waiting for it.
void openLink(QString AppSettings::*setting);

} // namespace home
