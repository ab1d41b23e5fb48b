// Layout constants in logical pixels.
#pragma once

#include <QMargins>

inline constexpr QMargins kPagePadding{12, 0, 12, 0};  // left, top, right, bottom
inline constexpr QMargins kCardPadding{14, 18, 14, 18};
