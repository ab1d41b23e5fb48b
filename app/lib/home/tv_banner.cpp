/*
 * Paints the video-channel banner inside the frame that BannerFrame supplies, timing each layer
 * from elapsed(). The layers are a diagonal wash, a faint play outline, then a logo that fades in,
 * grows and gets a sweep. Last come the title, the description and the pill, which fade in
 * together. The constructor only names the widget and sends BannerFrame's tapped signal to the
 * link in AppSettings::tvBannerUrl.
 */
#include "lib/home/tv_banner.h"

#include "lib/core/app_settings.h"
#include "lib/home/banner_links.h"
#include "packages/localization/localization.h"

#include <QPainterPath>

using home::PaintedText;

TvBanner::TvBanner(QWidget *parent)
    : BannerFrame(parent)
{
    setObjectName(QStringLiteral("TvBanner"));
    setAccessibleName(QStringLiteral("LUMIVAR TV"));
    // Every tap, on the pill or anywhere else in the frame, opens the same link; the lambda
    // captures nothing, so it does not depend on the banner's lifetime.
    connect(this, &BannerFrame::tapped, this, [] { home::openLink(&AppSettings::tvBannerUrl); });
}

void TvBanner::paintContent(QPainter &p, const QRect &frame)
{
    const bool dark = home::isDarkTheme(this);
    const int t = elapsed();
    const QColor primary = home::primaryColor(this);

    // 1. The diagonal wash of the primary colour.
    QLinearGradient wash(frame.topLeft(), frame.bottomRight());
    wash.setColorAt(0, home::withOpacity(primary, dark ? 0.08 : 0.05));
    wash.setColorAt(1, Qt::transparent);
    p.fillRect(frame, wash);

    // 4. The play outline, partly beyond the bottom right corner (drawn early: it is the
    // faintest layer and the texts go over it).
    {
        // The square is 80 wide and starts 70 in from the right and bottom edges, so 10 of it lies
        // past the frame; the 3 inset below keeps the 6-wide pen inside that square.
        const QRectF circle(frame.right() - 70, frame.bottom() - 70, 80, 80);
        p.save();
        p.setPen(QPen(home::withOpacity(primary, dark ? 0.08 : 0.06), 6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle.adjusted(3, 3, -3, -3));
        const QPointF c = circle.center();
        QPolygonF triangle{c + QPointF(-11, -16), c + QPointF(-11, 16), c + QPointF(17, 0)};
        p.setPen(QPen(home::withOpacity(primary, dark ? 0.08 : 0.06), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolygon(triangle);
        p.restore();
    }

    // 2. The logo: fades in over 200 ms, grows from 0.8 over 600 ms, one sweep.
    const QPixmap logo = home::assetPixmap(kLogo);
    // The logo box stays 70 square and centred; at progress 0.5 the scale is 0.9, so the drawn
    // square is 63 wide around the same centre and its corner radius shrinks from 12 to 10.8.
    const double scale = 0.8 + 0.2 * home::progress(t, 0, 600);
    const QRectF box(frame.left() + 20, frame.center().y() - 35 + 0.5, 70, 70);
    const QRectF scaled(box.center().x() - 35 * scale, box.center().y() - 35 * scale, 70 * scale, 70 * scale);
    QPainterPath rounded;
    rounded.addRoundedRect(scaled, 12 * scale, 12 * scale);
    p.save();
    p.setOpacity(home::progress(t, 0, 200));
    // Clipping to the rounded path gives the picture its corners; with no picture the same path is
    // filled with the primary colour at 0.4.
    p.setClipPath(rounded, Qt::IntersectClip);
    if (!logo.isNull())
        p.drawPixmap(scaled, logo, QRectF(logo.rect()));
    else
        p.fillPath(rounded, home::withOpacity(primary, 0.4));
    p.restore();
    paintSweep(p, scaled, home::progress(t, 400, 1200), rounded);

    // 3. The column of texts, fading in from 300 ms over 600 ms.
    const double fade = home::progress(t, 300, 600);
    // The texts start 110 from the frame's left, 20 past the logo's right edge (20 + 70), and are
    // never narrower than 40.
    const int left = frame.left() + 110;
    const int width = qMax(40, frame.right() - 16 - left);
    int y = frame.top() + 24;
    p.save();
    p.setOpacity(fade);
    PaintedText::Look title{.size = 22, .weight = 700, .letterSpacing = 0.5};
    PaintedText::paint(p, QRect(left, y, width, 40), QStringLiteral("LUMIVAR TV"), title, textColor(), this);
    // Each measured height moves y down, so a description that wraps to its two allowed lines
    // pushes the pill lower.
    y += PaintedText::measure(QStringLiteral("LUMIVAR TV"), title, this, width) + 6;
    PaintedText::Look line{.size = 12, .lineHeight = 1.3, .maxLines = 2};
    const QString description = localization::tr(QStringLiteral("lumivarTvDescription"));
    PaintedText::paint(p, QRect(left, y, width, 40), description, line, home::withOpacity(textColor(), 0.7), this);
    y += PaintedText::measure(description, line, this, width) + 12;
    p.restore();
    paintPill(p, QPoint(left, y), fade);
}
