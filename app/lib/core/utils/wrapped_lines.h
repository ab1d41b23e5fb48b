// Short texts that cards paint themselves, broken into lines of a width.
#pragma once

#include <QFont>
#include <QStringList>

// The text broken into at most maxLines lines of the width (at word boundaries, or
// anywhere in a word longer than the width), each trimmed; the last one is cut with an
// ellipsis when more text would follow.
QStringList wrappedLines(const QString &text, const QFont &font, int width, int maxLines);
