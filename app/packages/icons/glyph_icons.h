// The entry cards' small icons (bookmark, share, info, arrows), drawn in one colour.
#pragma once

#include <QColor>
#include <QIcon>

enum class Glyph { BookmarkOutline, Bookmark, Share, Info, BackArrow, ForwardArrow };
QIcon glyphIcon(Glyph glyph, const QColor &color, int size);
