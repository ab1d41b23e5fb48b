/*
 * Lays out and paints one result card by hand. heightForWidth and paintEvent walk the same rows
 * with the same fonts, so the layout gives the card just the room its drawing uses. The Chechen
 * word takes one elided line and the Russian up to two wrapped lines; only the best match adds a
 * row with the label glyph, the matched label and a score pill. A left release inside the card
 * calls the tap callback.
 */
#include "lib/object_scanner/widgets/scan_result_card.h"

#include "lib/core/utils/colors.h"
#include "lib/core/utils/utils.h"
#include "lib/core/utils/wrapped_lines.h"
#include "lib/object_scanner/widgets/scan_icons.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QFontMetrics>

#include <cmath>

bool isDarkScheme(const QWidget *widget)
{
    // A window colour with lightness below 0.5 counts as dark, which picks the flat look without a
    // shadow.
    return widget->palette().color(QPalette::Window).lightnessF() < 0.5;
}

ScanResultCard::ScanResultCard(DictEntry entry, bool isBestMatch, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
    , m_entry(std::move(entry))
    , m_isBestMatch(isBestMatch)
    , m_onTap(std::move(onTap))
    , m_che(Utils::parseHtmlString(m_entry.che).simplified())
    , m_ru(Utils::parseHtmlString(m_entry.ru).simplified())
{
    setObjectName(isBestMatch ? QStringLiteral("scanBestMatchCard") : QStringLiteral("scanAlternativeCard"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width lets a layout give the card the height its wrapped Russian lines need at
    // the width it is given.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString ScanResultCard::scoreText() const
{
    if (!m_isBestMatch)
        return {};
    // The relevance score is a fraction: 0.876 becomes 87.6, rounded to 88 and shown as "88%".
    return QString::number(std::lround(m_entry.relevanceScore * 100)) + QLatin1Char('%');
}

QFont ScanResultCard::fontOf(int pixelSize, bool bold) const
{
    QFont f = font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

QStringList ScanResultCard::russianLines(int width) const
{
    // Wraps to the inner width, with padding taken off both sides, and caps at two lines;
    // paintEvent passes the same widget width, so the lines drawn match the height measured.
    return wrappedLines(m_ru, fontOf(14, false), width - 2 * kPadding, 2);
}

int ScanResultCard::labelRowHeight() const
{
    // The row is as tall as its tallest piece: the 14-pixel glyph, a 12-pixel text line, or the
    // pill, which is an 11-pixel bold line plus 4.
    const int pill = QFontMetrics(fontOf(11, true)).height() + 4;
    return std::max({14, QFontMetrics(fontOf(12, false)).height(), pill});
}

int ScanResultCard::heightForWidth(int width) const
{
    // The rows are summed in drawing order: padding and the Chechen line, then 4 plus the Russian
    // lines if there are any, then 10 plus the label row for the best match, then padding;
    // paintEvent advances y by the same amounts.
    int h = kPadding + QFontMetrics(fontOf(16, true)).height();
    const QStringList lines = russianLines(width);
    if (!lines.isEmpty())
        h += 4 + int(lines.size()) * QFontMetrics(fontOf(14, false)).lineSpacing();
    if (m_isBestMatch)
        h += 10 + labelRowHeight();
    return h + kPadding;
}

QSize ScanResultCard::sizeHint() const
{
    return {320, heightForWidth(320)};
}

void ScanResultCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    // Falls back to white when the palette has no valid text colour.
    const QColor text = pal.color(QPalette::WindowText).isValid() ? pal.color(QPalette::WindowText) : QColor(Qt::white);
    const QColor primary = pal.color(QPalette::Highlight);
    const QColor secondary = pal.color(QPalette::LinkVisited);
    const bool dark = isDarkScheme(this);

    // In the light scheme the frame stops 4 above the bottom to leave room for the shadow, which
    // is drawn 2 lower.
    const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, dark ? -1 : -4);
    if (!dark) {
        // A soft shadow two below.
        for (int i = 4; i >= 1; --i) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(text, 0.04 / i));
            p.drawRoundedRect(frame.translated(0, 2).adjusted(-i, -i + 1, i, i), kRadius + i, kRadius + i);
        }
    }
    p.setBrush(dark ? withAlpha(text, 0.05) : pal.color(QPalette::Base));
    if (m_isBestMatch)
        p.setPen(QPen(primary, 1.5));
    else
        p.setPen(QPen(withAlpha(text, dark ? 0.06 : 0.08), 1));
    p.drawRoundedRect(frame, kRadius, kRadius);

    const int left = kPadding;
    const int width = this->width() - 2 * kPadding;
    int y = kPadding;
    const QFont cheFont = fontOf(16, true);
    p.setFont(cheFont);
    p.setPen(m_isBestMatch ? primary : text);
    const QFontMetrics cheMetrics(cheFont);
    // The word is kept to one line and elided at the right to the inner width.
    p.drawText(QRect(left, y, width, cheMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, cheMetrics.elidedText(m_che, Qt::ElideRight, width));
    y += cheMetrics.height();

    const QStringList lines = russianLines(this->width());
    if (!lines.isEmpty()) {
        y += 4;
        const QFont ruFont = fontOf(14, false);
        p.setFont(ruFont);
        p.setPen(withAlpha(text, 0.55));
        const int spacing = QFontMetrics(ruFont).lineSpacing();
        for (const QString &line : lines) {
            p.drawText(QRect(left, y, width, spacing), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += spacing;
        }
    }

    if (!m_isBestMatch)
        return;
    y += 10;
    const int rowHeight = labelRowHeight();
    // The 14-pixel glyph is centred in the row: in a 20-pixel row it starts 3 below y.
    paintScanGlyph(p, ScanGlyph::Label, QRectF(left, y + (rowHeight - 14) / 2.0, 14, 14), secondary);
    const QFont pillFont = fontOf(11, true);
    const QString score = scoreText();
    // The pill fits the score with 8 on each side and sits at the right edge; the label gets the
    // space between the glyph and 8 before the pill, clamped at zero on a narrow card.
    const int pillWidth = QFontMetrics(pillFont).horizontalAdvance(score) + 16;
    const QRectF pill(left + width - pillWidth, y + (rowHeight - (QFontMetrics(pillFont).height() + 4)) / 2.0, pillWidth, QFontMetrics(pillFont).height() + 4);
    const QFont labelFont = fontOf(12, false);
    p.setFont(labelFont);
    p.setPen(secondary);
    const int labelLeft = left + 14 + 4;
    const int labelWidth = int(pill.left()) - labelLeft - 8;
    p.drawText(QRect(labelLeft, y, std::max(0, labelWidth), rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(labelFont).elidedText(m_entry.matchedLabel, Qt::ElideRight, std::max(0, labelWidth)));
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(primary, 0.10));
    p.drawRoundedRect(pill, 16, 16);
    p.setFont(pillFont);
    p.setPen(primary);
    p.drawText(pill, Qt::AlignCenter, score);
}

void ScanResultCard::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // Fires only for a left release that is still inside the card, so dragging off before
    // releasing cancels the tap; an empty callback is skipped.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

void ScanResultCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A font change alters every measured row, so the layout is told to ask heightForWidth again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}
