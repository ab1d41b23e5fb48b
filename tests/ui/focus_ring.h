// How the keyboard focus shows on a control: what the window draws over the control,
// grabbed without and with the focus, compared along bands at its top and bottom edges.
// A pixel there that changed to the focus colour belongs to the ring, and its contrast
// against what it covered is what the user sees of it.
#pragma once

#include "tests/support/contrast.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <algorithm>

namespace testing_support {

struct FocusRing {
    int pixels = 0; // pixels of the bands that turned to the focus colour
    double contrast = 21; // the lowest contrast of those against what they covered
};

// Where the ring is looked for: in bands along the top and bottom edges (`band` pixels
// high) of `frame` when given (a box that draws the ring around the control it holds),
// else of the control; or anywhere over it (for controls whose ring lies inside them).
struct RingProbe {
    enum Area {
        Edges,
        Anywhere
    } area = Edges;
    int band = 3;
    QWidget *frame = nullptr;
};

// `window` takes the focus first (so that the control has none), then the control takes
// it as Tab gives it.
inline FocusRing focusRingOf(QWidget *window, QWidget *control, const QColor &focus, const RingProbe &probe = {})
{
    window->setFocus();
    QWidget *edges = probe.frame ? probe.frame : control;
    const QRect area(edges->mapTo(window, QPoint(0, 0)), edges->size());
    // The mouse away from the control, so that what is compared is the focus, not a
    // hover look.
    for (const QPoint corner : {QPoint(window->width() - 1, window->height() - 1), QPoint(0, 0), QPoint(window->width() - 1, 0)})
        if (!area.contains(corner)) {
            QTest::mouseMove(window, corner);
            break;
        }
    QCoreApplication::processEvents();
    const QImage plain = window->grab(area).toImage();
    control->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    const QImage focused = window->grab(area).toImage();
    FocusRing ring;
    if (plain.size() != focused.size())
        return ring;
    const int rows = probe.area == RingProbe::Anywhere ? plain.height() : int(probe.band * plain.devicePixelRatio());
    for (int y = 0; y < plain.height(); y += (y == rows - 1 ? std::max(1, plain.height() - 2 * rows + 1) : 1)) {
        for (int x = 0; x < plain.width(); ++x) {
            const QColor now = focused.pixelColor(x, y);
            const QColor was = plain.pixelColor(x, y);
            // A pixel of the ring turned to the focus colour from one that was not (an
            // icon's or a text's edge drawn again slightly otherwise is none).
            if (now == was || contrastRatio(now, focus) > 1.1 || contrastRatio(was, focus) <= 1.1)
                continue;
            ++ring.pixels;
            ring.contrast = std::min(ring.contrast, contrastRatio(now, was));
        }
    }
    return ring;
}

// The controls Tab reaches from where the focus is now, in order, once round (at most
// `limit` of them).
// A control with parts of its own (a post's card, author, comments, like) keeps the focus
// for several presses; it is listed once.
inline QList<QPointer<QWidget>> tabStops(QWidget *window, int limit = 80)
{
    QList<QPointer<QWidget>> stops;
    QWidget *last = nullptr;
    int sameInARow = 0;
    for (int i = 0; i < limit; ++i) {
        QWidget *from = QApplication::focusWidget();
        QTest::keyClick(from ? from : window, Qt::Key_Tab);
        QCoreApplication::processEvents();
        QWidget *now = QApplication::focusWidget();
        if (!now || (!stops.isEmpty() && now == stops.first() && last != now))
            break; // round once
        sameInARow = now == last ? sameInARow + 1 : 0;
        if (sameInARow > 8)
            break; // held by one control
        last = now;
        if (!stops.contains(now))
            stops << now;
    }
    return stops;
}

// How a control reads in a list of stops: its object name, else its class.
inline QString stopName(const QWidget *w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

inline QString stopNames(const QList<QPointer<QWidget>> &stops)
{
    QStringList names;
    for (const QPointer<QWidget> &stop : stops)
        names << (stop ? stopName(stop) : QStringLiteral("(gone)"));
    return names.join(QStringLiteral(", "));
}

// The stops whose ring is missing (fewer than `pixels` of it anywhere over the control:
// more than a text caret makes) or stands out less than 3:1 from what it covers, each
// with what was found. The ring is looked for in the text colour of the control's
// palette: the theme's, or the one of a card drawn in colours of its own.
inline QStringList stopsWithoutAClearRing(QWidget *window, const QList<QPointer<QWidget>> &stops, int pixels = 60)
{
    QStringList faults;
    for (const QPointer<QWidget> &stop : stops) {
        if (!stop || !stop->isVisible())
            continue;
        const FocusRing ring = focusRingOf(window, stop, stop->palette().color(QPalette::WindowText), {RingProbe::Anywhere});
        if (ring.pixels < pixels || ring.contrast < 3.0)
            faults << QStringLiteral("%1 (%2 pixels, %3:1)").arg(stopName(stop)).arg(ring.pixels).arg(ring.contrast, 0, 'f', 2);
    }
    return faults;
}

} // namespace testing_support
