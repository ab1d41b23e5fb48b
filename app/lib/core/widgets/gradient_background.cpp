/*
 * Paints the page colour opaque, then a vertical gradient from the primary colour at 15% alpha to
 * the page colour at 10% alpha, with QLinearGradient padding the end colours beyond the stops.
 */
#include "lib/core/widgets/gradient_background.h"

#include "lib/core/utils/colors.h"

#include <QLinearGradient>
#include <QPainter>

void GradientBackground::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient gradient(0, 0, 0, height());
    QColor top = primaryColor(this);
    top.setAlphaF(0.15f);
    QColor bottom = palette().color(QPalette::Window);
    bottom.setAlphaF(0.10f);
    gradient.setColorAt(0.1, top);
    gradient.setColorAt(0.4, bottom);
    // The opaque fill keeps the translucent gradient from showing whatever lies beneath.
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.fillRect(rect(), gradient);
}
