// The rounded frames of list cards, painted from a small cached picture: the
// antialiased rounded rectangle is drawn once per colour, radius and pixel ratio, and
// each card copies its four corners, stretches its sides and fills its middle, which
// costs a fraction of stroking and filling a rounded path for every card.
#pragma once

#include <QColor>
#include <QRect>

class QPainter;

namespace card_frame {

// Fills `box` with `fill` inside a one-pixel `border`, corners rounded `radius`; the
// border's outer edge is the box's edge. Looks as drawRoundedRect with a one-pixel pen
// on the box shrunk by half a pixel.
void paint(QPainter &painter, const QRect &box, const QColor &fill, const QColor &border, int radius);

} // namespace card_frame
