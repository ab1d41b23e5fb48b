/*
 * Renders an SVG at a given logical width, keeping its height in the proportion of the SVG's
 * default size, then gives every painted pixel one colour. A null pixmap comes back for an invalid
 * renderer, an empty default size or a width of zero or less.
 */
#include "packages/icons/tinted_svg.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

QPixmap tintedSvg(QSvgRenderer &renderer, int width, const QColor &color, qreal devicePixelRatio)
{
    const QSize source = renderer.defaultSize();
    if (!renderer.isValid() || source.isEmpty() || width <= 0)
        return {};
    // A 100x50 default size at width 40 gives 40*50/100 = 20; the height never drops below 1.
    const QSize logical(width, qMax(1, width * source.height() / source.width()));
    QImage image(logical * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(logical)));
    // SourceIn keeps the rendered alpha and takes the colour from the fill, so the SVG's shape
    // stays and its own colours are replaced.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(logical)), color);
    painter.end();
    return QPixmap::fromImage(image);
}
