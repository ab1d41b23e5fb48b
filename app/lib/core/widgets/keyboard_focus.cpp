/*
 * Implements the key tests, the focus-ring painting and the application-wide Enter filter declared
 * beside it. Each key test passes a key only when no modifier but the keypad's is held. The ring
 * helpers save and restore the painter, so a caller's pen, brush and hints survive them.
 */
#include "lib/core/widgets/keyboard_focus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <algorithm>

bool isEnterKey(const QKeyEvent *event)
{
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !(event->modifiers() & ~Qt::KeypadModifier);
}

bool isActivationKey(const QKeyEvent *event)
{
    if (event->modifiers() & ~Qt::KeypadModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Select:
        return true;
    default:
        return false;
    }
}

int steppedIndex(const QKeyEvent *event, Qt::Orientation orientation, int current, int count)
{
    // Count 0 gives -1, so a caller never indexes an empty set; a step past an end stays there,
    // e.g. Down at 4 of 5 gives clamp(5, 0, 4) = 4.
    if (count <= 0 || (event->modifiers() & ~Qt::KeypadModifier))
        return -1;
    const bool vertical = orientation == Qt::Vertical;
    const int key = event->key();
    if (key == (vertical ? Qt::Key_Up : Qt::Key_Left))
        return std::clamp(current - 1, 0, count - 1);
    if (key == (vertical ? Qt::Key_Down : Qt::Key_Right))
        return std::clamp(current + 1, 0, count - 1);
    if (key == Qt::Key_Home)
        return 0;
    if (key == Qt::Key_End)
        return count - 1;
    return -1;
}

QColor focusRingColor(const QWidget *widget)
{
    return widget->palette().color(QPalette::WindowText);
}

void paintFocusRing(QPainter &painter, const QWidget *widget, const QRectF &box, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(focusRingColor(widget), kFocusRingWidth));
    // The pen is centred on the path, so an inset of half the width keeps the whole stroke inside
    // box; the radius shrinks alike, never below 0.
    const qreal inset = kFocusRingWidth / 2;
    painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), qMax<qreal>(0, radius - inset), qMax<qreal>(0, radius - inset));
    painter.restore();
}

void paintFocusRingAround(QPainter &painter, const QWidget *widget, const QRectF &fill, qreal radius)
{
    // With room 3 and width 2 the ring covers the outer two pixels of the room, leaving one pixel
    // between it and the fill.
    paintFocusRing(painter, widget, fill.adjusted(-kFocusRingRoom, -kFocusRingRoom, kFocusRingRoom, kFocusRingRoom), radius + kFocusRingRoom);
}

namespace {

class ButtonEnterKey : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // Auto-repeat is ignored so a held Enter clicks once; returning true below keeps the key
        // from going further.
        if (!isEnterKey(key) || key->isAutoRepeat())
            return false;
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (!button || !button->hasFocus() || !button->isEnabled())
            return false;
        button->animateClick();
        return true;
    }
};

} // namespace

void installButtonEnterKey()
{
    // QPointer goes null if the filter dies with its application, so a later application gets one
    // again; other repeated calls do nothing.
    static QPointer<ButtonEnterKey> filter;
    if (filter || !qApp)
        return;
    filter = new ButtonEnterKey(qApp);
    qApp->installEventFilter(filter);
}
