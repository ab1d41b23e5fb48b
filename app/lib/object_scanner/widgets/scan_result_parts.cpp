/*
 * Paints the small parts of the scanner's result view: an orange BETA badge sized to its text, a
 * photo loaded once and drawn cropped to fill a rounded box, and label chips that wrap onto rows.
 * The chips' heightForWidth and paintEvent both call layoutRows, so the height reported and the
 * rows drawn agree.
 */
#include "lib/object_scanner/widgets/scan_result_parts.h"

#include "lib/core/utils/colors.h"
#include "lib/object_scanner/services/vision_api_service.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

using namespace scan_look;

QSize BetaBadge::sizeHint() const
{
    const QFontMetrics metrics(badgeFont());
    return {metrics.horizontalAdvance(QStringLiteral("BETA")) + 12, metrics.height() + 4};
}

QFont BetaBadge::badgeFont() const
{
    QFont f = pixelFont(this, 9, true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return f;
}

void BetaBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(kOrange, 0.2));
    p.drawRoundedRect(QRectF(rect()), 4, 4);
    p.setFont(badgeFont());
    p.setPen(kOrange);
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("BETA"));
}

PhotoView::PhotoView(const QString &path, QSize fixed, QWidget *parent)
    : QWidget(parent)
{
    QImageReader reader(path);
    // Auto-transform applies the orientation stored in the file, so the photo is shown upright.
    reader.setAutoTransform(true);
    reader.setAllocationLimit(VisionApiService::kAllocationLimitMb);
    const QSize full = reader.size();
    // Images wider than 1200 are decoded scaled to fit 1200 by 1200: 4000 by 3000 is read as 1200
    // by 900. A failed read leaves a null image, which paintEvent shows as a faint fill.
    if (full.isValid() && full.width() > 1200)
        reader.setScaledSize(full.scaled(1200, 1200, Qt::KeepAspectRatio));
    m_image = reader.read();
    setObjectName(QStringLiteral("scanPhoto"));
    // A positive width fixes both sides; otherwise only the height is fixed and the width follows
    // the layout.
    if (fixed.width() > 0)
        setFixedSize(fixed);
    else
        setFixedHeight(fixed.height());
}

void PhotoView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 12, 12);
    p.setClipPath(clip);
    if (m_image.isNull()) {
        p.fillRect(rect(), withAlpha(textColor(this), 0.08));
        return;
    }
    // Expanding scale covers the whole box, and the overflow is centred and clipped: a 1200 by 900
    // image in a 300 by 300 box becomes 400 by 300, drawn from x = -50.
    const QSize cover = m_image.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
    const QRect target(QPoint((width() - cover.width()) / 2, (height() - cover.height()) / 2), cover);
    p.drawImage(target, m_image);
}

LabelChips::LabelChips(QStringList texts, Look look, Qt::Alignment align, QWidget *parent)
    : QWidget(parent)
    , m_texts(std::move(texts))
    , m_look(look)
    , m_align(align)
{
    setObjectName(QStringLiteral("scanLabelChips"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int LabelChips::heightForWidth(int width) const
{
    const auto rows = layoutRows(width);
    // The height is the rows times the chip height plus one gap between each pair of rows; with no
    // texts it is 0.
    return rows.empty() ? 0 : int(rows.size()) * chipHeight() + int(rows.size() - 1) * kGap;
}

void LabelChips::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor primary = palette().color(QPalette::Highlight);
    const QFontMetrics metrics(chipFont());
    p.setFont(chipFont());
    int y = 0;
    for (const auto &row : layoutRows(width())) {
        // Starting at minus one gap cancels the gap counted after the last chip, so rowWidth is
        // the chips plus the gaps between them, which centring needs.
        int rowWidth = -kGap;
        for (int index : row)
            rowWidth += chipWidth(m_texts[index]) + kGap;
        int x = m_align & Qt::AlignHCenter ? (width() - rowWidth) / 2 : 0;
        for (int index : row) {
            const int w = chipWidth(m_texts[index]);
            const QRectF chip(x + 0.5, y + 0.5, w - 1, chipHeight() - 1);
            p.setBrush(m_look == Look::Tinted ? withAlpha(primary, 0.10) : palette().color(QPalette::Window));
            p.setPen(QPen(withAlpha(primary, m_look == Look::Tinted ? 0.20 : 0.15), 1));
            p.drawRoundedRect(chip, chipHeight() / 2.0, chipHeight() / 2.0);
            p.setPen(textColor(this));
            // The elide width is the chip width less its side padding, so text is cut only in a
            // chip that chipWidth has capped.
            p.drawText(chip, Qt::AlignCenter, metrics.elidedText(m_texts[index], Qt::ElideRight, w - 2 * kPadX + 2));
            x += w + kGap;
        }
        y += chipHeight() + kGap;
    }
}

std::vector<std::vector<int>> LabelChips::layoutRows(int width) const
{
    std::vector<std::vector<int>> rows;
    int x = 0;
    for (int i = 0; i < m_texts.size(); ++i) {
        const int w = chipWidth(m_texts[i]);
        // A chip starts a new row when it would pass the width, except at the start of a row, so a
        // chip wider than the width still sits alone on its own row. With width 200 and three
        // chips of 80, the third would start at x 176 and 176 + 80 > 200, so it wraps.
        if (rows.empty() || (x > 0 && x + w > width)) {
            rows.emplace_back();
            x = 0;
        }
        rows.back().push_back(i);
        x += w + kGap;
    }
    return rows;
}
