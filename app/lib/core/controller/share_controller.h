// The invite: the system share sheet with the maker's web-site address.
#pragma once

#include <qcoro/qcorotask.h>

// Completes when the sheet is closed.
QCoro::Task<> onShare();
