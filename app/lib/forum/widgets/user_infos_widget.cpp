/*
 * Lays out and paints a user's statistics row. Each InfoContainer paints a value line over a label
 * line and takes the width of the wider text. UserInfosWidget builds the three cells in a
 * horizontal layout with stretches around them. Its paintEvent then draws dividers from the cells'
 * laid-out geometry, so the dividers follow whatever widths the layout gives.
 */
#include "lib/forum/widgets/user_infos_widget.h"

#include "lib/core/theme/theme_style.h"
#include "packages/localization/localization.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>

namespace {

// The vertical stack from top to bottom: a 5 px gap, the 15 px value, a 6 px gap, the 12 px label,
// and a 3 px gap.
constexpr int kValueSize = 15;
constexpr int kLabelSize = 12;
constexpr int kValueTop = 5;
constexpr int kLabelTop = 6;
constexpr int kLabelBottom = 3;

QFont cellFont(int pixelSize)
{
    QFont font(kAppFontFamily);
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

InfoContainer::InfoContainer(QString value, QString label, QWidget *parent)
    : QWidget(parent)
    , m_value(std::move(value))
    , m_label(std::move(label))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize InfoContainer::sizeHint() const
{
    const QFontMetrics value(cellFont(kValueSize));
    const QFontMetrics label(cellFont(kLabelSize));
    // The extra 8 px leaves 4 px of air on each side of the wider text.
    const int width = std::max(value.horizontalAdvance(m_value), label.horizontalAdvance(m_label)) + 8;
    // The height is 5 + 15 + 6 + 12 + 3 = 41 px.
    return {width, kValueTop + kValueSize + kLabelTop + kLabelSize + kLabelBottom};
}

void InfoContainer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(cellFont(kValueSize));
    // Line height 1.0: each text takes exactly its font size.
    p.drawText(QRect(0, kValueTop, width(), kValueSize), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextDontClip, m_value);
    p.setFont(cellFont(kLabelSize));
    p.drawText(QRect(0, kValueTop + kValueSize + kLabelTop, width(), kLabelSize), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextDontClip,
               m_label);
}

UserInfosWidget::UserInfosWidget(const UserStats &stats, QWidget *parent)
    : QWidget(parent)
    , m_stats(stats)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 5, 0, 0);
    row->setSpacing(0);
    const std::pair<qint64, const char *> cells[] = {
        {stats.nbPoems, "poems"}, {stats.nbQuestions, "questions"}, {stats.nbComments, "comments"}};
    // Evenly spaced: the same room before, between and after the cells.
    row->addStretch(1);
    for (const auto &[count, key] : cells) {
        // No stretch goes before the first cell here, so the stretches of 2 fall only between
        // cells.
        if (!m_cells.isEmpty())
            row->addStretch(2);
        // The count is shown as a plain integer (1200 shows as "1200"), and the label is
        // translated by its key.
        auto *cell = new InfoContainer(QString::number(count), localization::tr(QLatin1String(key)), this);
        m_cells.append(cell);
        row->addWidget(cell);
    }
    row->addStretch(1);
    // An expanding width lets the stretches share the whole row; the height follows the
    // fixed-height cells.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void UserInfosWidget::paintEvent(QPaintEvent *)
{
    // The vertical dividers halfway between the cells, as high as the cells.
    QPainter p(this);
    QColor line = palette().color(QPalette::WindowText);
    // The text colour at 20% opacity keeps the dividers faint while still following the theme.
    line.setAlphaF(0.2f);
    p.setPen(QPen(line, 1));
    for (int i = 1; i < m_cells.size(); ++i) {
        const QRect a = m_cells[i - 1]->geometry();
        const QRect b = m_cells[i]->geometry();
        // The divider sits at the middle of the gap. For example, a right edge of 99 and a left
        // edge of 151 give x = 125.
        const int x = (a.right() + b.left()) / 2;
        p.drawLine(x, a.top(), x, a.bottom());
    }
}
