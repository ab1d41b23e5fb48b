// The small icons of the poems screens, the audio player and the text translator, drawn
// in one colour: they need no image files and follow the theme's colours.
#pragma once

#include <QColor>
#include <QIcon>

class QPainter;

enum class PoemIcon {
    Play,
    Pause,
    Stop,
    Repeat,
    RepeatOne,
    Speaker,
    List,
    Carousel,
    ChevronRight,
    Translate,
    Refresh,   // two arrows turning round
    Paste,     // a clipboard
    Clear,     // a cross in a circle
};

QIcon poemIcon(PoemIcon icon, const QColor &colour, int size);
// Draws the icon into the square.
void paintPoemIcon(QPainter &painter, PoemIcon icon, const QColor &colour, const QRectF &square);
// The play and pause icons between each other: 0 shows play, 1 pause.
void paintPlayPause(QPainter &painter, double progress, const QColor &colour, const QRectF &square);
