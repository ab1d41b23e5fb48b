// The forum's small icons, drawn in one colour: they need no image files and follow the
// theme's colours.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

class QPainter;

enum class ForumIcon {
    MoreVert,     // three dots, one above the other
    Bell,
    Filter,       // three lines, shorter and shorter
    Checklist,
    Close,
    Add,
    Send,
    Heart,
    HeartOutline,
    Comment,      // a speech bubble
    Delete,       // a bin
    Report,       // a flag
    Check,
    Cross,
};

QPixmap forumPixmap(ForumIcon icon, const QColor &colour, int size);
QIcon forumIcon(ForumIcon icon, const QColor &colour, int size);
// Draws the icon into the square at (x, y) of the given side.
void paintForumIcon(QPainter &painter, ForumIcon icon, const QColor &colour, const QRectF &square);
