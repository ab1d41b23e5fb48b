// How the keyboard reaches the painted controls: the keys that press them, and the ring
// that shows which one has the focus. The ring is the text colour of the theme, 2 pixels
// wide, so that it stands out from the pages, cards and dialogs of every theme.
#pragma once

#include <QColor>
#include <QRectF>

class QKeyEvent;
class QObject;
class QPainter;
class QWidget;

inline constexpr qreal kFocusRingWidth = 2;

// Enter or Return, without a modifier other than the keypad's.
bool isEnterKey(const QKeyEvent *event);
// Those, Space and Select.
bool isActivationKey(const QKeyEvent *event);

// Where a key moves the keyboard's place among `count` items laid out in that direction
// (Up and Down, or Left and Right, by one; Home and End to the ends), kept inside them;
// -1 for any other key, or one held with a modifier other than the keypad's.
int steppedIndex(const QKeyEvent *event, Qt::Orientation orientation, int current, int count);

// The colour focus is drawn in over the widget's background.
QColor focusRingColor(const QWidget *widget);
// A rounded ring just inside box (radius of the box's corners).
void paintFocusRing(QPainter &painter, const QWidget *widget, const QRectF &box, qreal radius);

// Filled controls keep this much room between their fill and their edge, and their ring
// is drawn there, over what lies behind them: on the fill itself it would stand out too
// little where the fill is light (the primary colour of HighDark beside its white text).
inline constexpr qreal kFocusRingRoom = kFocusRingWidth + 1;
// The ring in the room around a filled shape (`fill`, its corners of `radius`).
void paintFocusRingAround(QPainter &painter, const QWidget *widget, const QRectF &fill, qreal radius);

// Makes Enter and Return press the focused button as Space does (Qt's push buttons take
// them only as the default button of a dialog). Installed once on the application.
void installButtonEnterKey();
