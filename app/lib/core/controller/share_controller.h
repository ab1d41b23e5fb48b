// The system share sheet: the invite with the maker's web-site address, and any text.
#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// Completes when the sheet is closed.
QCoro::Task<> onShare();

// Opens the system share sheet with the text and waits for it.
QCoro::Task<> shareText(QString text);
// The web-site link added to a shared text; empty (with a warning) when the settings
// cannot be read.
QString websiteLink();
