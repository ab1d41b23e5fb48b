/*
 * Builds and paints the small pieces that the expression and proverb screens share. CardText and
 * ActionChip each keep a Look struct and work out their fonts, colours and sizes from it every
 * time they are asked, so a theme change shows on the next paint. ActionChip rebuilds its icon
 * only when its glyph or colour changes. animateEntrance, coverImage and showSaved are free
 * helpers applied to widgets that are already built; showSaved drives a chip through setGlyph and
 * setText.
 */
#include "lib/dictionnaries/orlevant_dozazo/widgets/entry_parts.h"

#include "engine/engine.h"
#include "lib/core/utils/globals.h"
#include "lib/core/widgets/card_frame.h"
#include "packages/localization/localization.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace entry_parts {

CardText::CardText(const QString &text, Look look, QWidget *parent)
    : LineHeightLabel(text, look.lineHeight, parent)
    , m_look(look)
{
}

QFont CardText::textFont() const
{
    // Takes the widget's current font and sets the look's size and weight on it, so the look wins
    // over whatever the style sheet gives.
    return lookFont(font(), m_look.size, m_look.weight);
}

QColor CardText::textColour() const
{
    // The colour is read from the palette on each call, so a theme change reaches the text on its
    // next paint.
    return withOpacity(textColor(this), m_look.opacity);
}

void paintEntryFrame(QPainter &painter, const QWidget *card, int radius)
{
    const QColor text = textColor(card);
    card_frame::paint(painter, card->rect(), withOpacity(text, 0.04), withOpacity(text, 0.08), radius);
}

ActionChip::ActionChip(Glyph glyph, const QString &label, const QColor &color, Look look, std::function<void()> action,
                       QWidget *parent)
    : QPushButton(parent)
    , m_glyph(glyph)
    , m_color(color)
    , m_look(look)
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(look.iconSize, look.iconSize));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setIcon(glyphIcon(m_glyph, m_color, m_look.iconSize));
    // The action is moved into the slot, so the chip owns it, and each click calls it once.
    connect(this, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
}

QFont ActionChip::labelFont() const
{
    return lookFont(font(), m_look.labelSize, 600);
}

QSize ActionChip::sizeHint() const
{
    const QFontMetrics metrics(labelFont());
    // The width is the padding on both sides plus the icon, plus the spacing and the label only
    // when there is a label. With the expression sheet's look (icon 16, spacing 6, padding 12 and
    // 8), an empty chip is 40 wide and 16 plus the larger of 16 and the font height tall.
    int width = 2 * m_look.paddingX + m_look.iconSize;
    if (!text().isEmpty())
        width += m_look.spacing + metrics.horizontalAdvance(text());
    return {width, 2 * m_look.paddingY + qMax(m_look.iconSize, metrics.height())};
}

bool ActionChip::event(QEvent *event)
{
    const bool handled = QPushButton::event(event);
    // The window's style sheet gives raised buttons a minimum height when it polishes
    // them; the chip is as high as its own content.
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
        setMinimumSize(0, 0);
    return handled;
}

void ActionChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The ripple of a touch: the chip darkens while pressed.
    p.setPen(hasFocus() ? QPen(withOpacity(m_color, 0.5), 1) : Qt::NoPen);
    p.setBrush(withOpacity(m_color, isDown() ? 0.22 : 0.10));
    // The rect is inset by half a pixel so the one-pixel focus border falls inside the widget
    // instead of being cut at its edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    // The icon is centred vertically at the left padding. The label starts after the icon and the
    // spacing, the same sum that sizeHint uses.
    const int iconTop = (height() - m_look.iconSize) / 2;
    icon().paint(&p, QRect(m_look.paddingX, iconTop, m_look.iconSize, m_look.iconSize));
    if (!text().isEmpty()) {
        p.setFont(labelFont());
        p.setPen(m_color);
        const int left = m_look.paddingX + m_look.iconSize + m_look.spacing;
        p.drawText(QRect(left, 0, width() - left, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
}

void ActionChip::setGlyph(Glyph glyph)
{
    m_glyph = glyph;
    setIcon(glyphIcon(glyph, m_color, m_look.iconSize));
}

void ActionChip::setColor(const QColor &color)
{
    // When the colour is the same, the icon is not rebuilt and nothing is repainted.
    if (color == m_color)
        return;
    m_color = color;
    setIcon(glyphIcon(m_glyph, m_color, m_look.iconSize));
    update();
}

void animateEntrance(QWidget *row, int position)
{
    auto *opacity = new QGraphicsOpacityEffect(row);
    opacity->setOpacity(0.0);
    row->setGraphicsEffect(opacity);
    const QMargins base = row->contentsMargins();
    // The row starts 50 lower through a larger top margin. The bottom margin is lowered by as
    // much, but never below zero.
    row->setContentsMargins(base.left(), base.top() + 50, base.right(), qMax(0, base.bottom() - 50));
    auto *animation = new QVariantAnimation(row);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(375);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    // The guard lets both slots skip a row that has already been deleted.
    QPointer<QWidget> guard(row);
    QObject::connect(animation, &QVariantAnimation::valueChanged, row, [guard, opacity, base](const QVariant &value) {
        if (!guard)
            return;
        const double t = value.toDouble();
        opacity->setOpacity(t);
        // The offset goes from 50 down to 0. At t = 0.5 it is lround(25) = 25, and at t = 1 the
        // margins are back to the base ones.
        const int offset = int(std::lround(50 * (1.0 - t)));
        guard->setContentsMargins(base.left(), base.top() + offset, base.right(), base.bottom());
    });
    QObject::connect(animation, &QVariantAnimation::finished, row, [guard] {
        if (guard)
            guard->setGraphicsEffect(nullptr);
    });
    // Rows are staggered by a sixth of the duration each. Position 3 waits 3*375/6 = 187 ms, with
    // integer division. The timer's context is the animation, and DeleteWhenStopped frees the
    // animation when it ends.
    QTimer::singleShot(position * 375 / 6, animation, [animation] { animation->start(QAbstractAnimation::DeleteWhenStopped); });
}

QLabel *coverImage(const QString &asset, int height, int radius, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("coverImage"));
    QPixmap source(engine::Engine::instance()->assetPath(asset));
    // The width keeps the source's aspect ratio at the given height: 600x900 at height 130 gives
    // 600*130/900 = 86. A missing image gets two thirds of the height, also 86. The qMax calls
    // keep the width at least 1 and avoid dividing by zero.
    const int width = source.isNull() ? height * 2 / 3 : qMax(1, source.width() * height / qMax(1, source.height()));
    const qreal ratio = 2.0;
    // The pixmap is drawn at twice its logical size and tagged with that ratio, so an 86x130 cover
    // holds 172x260 pixels and its corners stay smooth on dense screens.
    QPixmap rounded(QSize(width, height) * ratio);
    rounded.setDevicePixelRatio(ratio);
    rounded.fill(Qt::transparent);
    QPainter p(&rounded);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, width, height), radius, radius);
    p.setClipPath(clip);
    if (source.isNull())
        p.fillRect(QRectF(0, 0, width, height), QColor(128, 128, 128, 60));
    else
        p.drawPixmap(QRectF(0, 0, width, height), source, QRectF(source.rect()));
    // The painter is ended before the pixmap is handed to the label.
    p.end();
    label->setPixmap(rounded);
    label->setFixedSize(width, height);
    return label;
}

QString signedInEmail()
{
    return Globals::signedInUser ? Globals::signedInUser->email : QString();
}

void showSaved(ActionChip *chip, bool saved)
{
    chip->setGlyph(saved ? Glyph::Bookmark : Glyph::BookmarkOutline);
    chip->setText(localization::tr(saved ? QStringLiteral("saved") : QStringLiteral("save")));
}

} // namespace entry_parts
