/*
 * Builds the general options card: one GeneralOptionCard tile per entry of generalOptions, with
 * dividers between them and stretches around them. The card notes whether it was built for an
 * administrator and rebuilds on show when Globals::isAdmin differs. Each tile draws a tinted icon
 * that fades in, a bold title and up to two subtitle lines, and runs its option through runOption.
 */
#include "lib/settings/widgets/general_card.h"

#include "engine/engine.h"
#include "engine/task_helpers.h"
#include "lib/core/app_settings.h"
#include "lib/core/controller/share_controller.h"
#include "lib/core/controller/url_controller.h"
#include "lib/core/utils/globals.h"
#include "lib/core/widgets/keyboard_focus.h"
#include "lib/settings/widgets/settings_divider.h"
#include "packages/icons/tinted_svg.h"
#include "packages/router/root_navigator.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr int kIconBox = 34;
constexpr int kIconSize = 30;
constexpr int kGap = 14;
constexpr int kVerticalPadding = 6;

// Strips a leading "assets/" (7 characters) before asking the engine, so "assets/images/x.svg" is
// looked up as "images/x.svg".
QString assetPath(const QString &icon)
{
    QString relative = icon;
    if (relative.startsWith(QLatin1String("assets/")))
        relative = relative.mid(7);
    return engine::Engine::instance()->assetPath(relative);
}

} // namespace

GeneralOptionCard::GeneralOptionCard(std::function<void()> onTap, QString icon, QString title, std::optional<QString> subtitle, QWidget *parent)
    : QWidget(parent)
    , m_onTap(std::move(onTap))
    , m_title(std::move(title))
    , m_subtitle(std::move(subtitle))
    , m_icon(new QSvgRenderer(assetPath(icon), this))
    , m_fade(new QVariantAnimation(this))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(m_title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_fade->setDuration(1000);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_iconOpacity = v.toDouble();
        update();
    });
    // The fade starts at construction, so a rebuilt tile fades in again.
    m_fade->start();
}

QFont GeneralOptionCard::titleFont() const
{
    QFont f = font();
    f.setPixelSize(16);
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return f;
}

QFont GeneralOptionCard::subtitleFont() const
{
    QFont f = font();
    f.setPixelSize(11);
    return f;
}

QSize GeneralOptionCard::sizeHint() const
{
    // A title line, plus room for two subtitle lines whenever there is a subtitle, whatever its
    // length.
    const int textHeight = QFontMetrics(titleFont()).height() + (m_subtitle ? 2 * QFontMetrics(subtitleFont()).lineSpacing() : 0);
    // 200 is only a preferred width; the height is the taller of the 34 icon box and the text,
    // plus 6 above and below.
    return {200, qMax(kIconBox, textHeight) + 2 * kVerticalPadding};
}

QSize GeneralOptionCard::minimumSizeHint() const
{
    return {kIconBox + kGap + 40, sizeHint().height()};
}

QStringList GeneralOptionCard::subtitleLines(int width) const
{
    QStringList lines;
    if (!m_subtitle || width <= 0)
        return lines;
    const QFontMetrics metrics(subtitleFont());
    QTextLayout layout(*m_subtitle, subtitleFont());
    layout.beginLayout();
    int start = 0;
    // The first line is taken as QTextLayout breaks it; the second holds all the rest, simplified
    // and cut with an ellipsis, so there are never more than two lines.
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        start = line.textStart();
        if (lines.size() == 1) {
            lines << metrics.elidedText(m_subtitle->mid(start).simplified(), Qt::ElideRight, width);
            break;
        }
        lines << m_subtitle->mid(start, line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

void GeneralOptionCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centres the 30-pixel icon in the 34 box, itself centred vertically: a height of 50 gives 8 +
    // 2 = 10.
    const int iconTop = (height() - kIconBox) / 2 + (kIconBox - kIconSize) / 2;
    painter.setOpacity(m_iconOpacity);
    painter.drawPixmap((kIconBox - kIconSize) / 2, iconTop, tintedSvg(*m_icon, kIconSize, palette().color(QPalette::Highlight), devicePixelRatioF()));
    painter.setOpacity(1);

    const int left = kIconBox + kGap;
    const int width = qMax(0, this->width() - left);
    const QFontMetrics title(titleFont());
    const QStringList lines = subtitleLines(width);
    const QFontMetrics small(subtitleFont());
    // The text block is centred as a whole, with zero, one or two subtitle lines.
    const int textHeight = title.height() + int(lines.size()) * small.lineSpacing();
    int y = (height() - textHeight) / 2;
    painter.setFont(titleFont());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(left, y, width, title.height()), Qt::AlignLeft | Qt::AlignVCenter, title.elidedText(m_title, Qt::ElideRight, width));
    y += title.height();
    painter.setFont(subtitleFont());
    painter.setPen(QColor(Qt::gray));
    for (const QString &line : lines) {
        painter.drawText(QRect(left, y, width, small.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += small.lineSpacing();
    }
    if (hasFocus())
        paintFocusRing(painter, this, QRectF(rect()), 8);
}

void GeneralOptionCard::mouseReleaseEvent(QMouseEvent *event)
{
    // m_onTap is checked, so a tile without a callback ignores presses.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

void GeneralOptionCard::keyPressEvent(QKeyEvent *event)
{
    if (isActivationKey(event) && m_onTap)
        m_onTap();
    else
        QWidget::keyPressEvent(event);
}

GeneralCard::GeneralCard(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("generalCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    populate();
}

void GeneralCard::populate()
{
    // Empties the layout, deleting each tile and divider; stretches have no widget, so only their
    // item is deleted.
    auto *column = static_cast<QVBoxLayout *>(layout());
    while (QLayoutItem *item = column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_tiles.clear();
    // Recorded before building so showEvent can compare it later.
    m_builtForAdmin = Globals::isAdmin.value_or(false);
    bool first = true;
    for (const GeneralOption &option : generalOptions()) {
        // A divider goes before every entry but the first, and each tile sits between two
        // stretches so spare height spreads evenly.
        if (!first)
            column->addWidget(new SettingsDivider(this));
        column->addStretch(1);
        first = false;
        const GeneralOptionType type = option.type;
        // Captures only the type; runOption needs no card, so the tile holds no pointer to it.
        auto *tile = new GeneralOptionCard([type] { runOption(type); }, option.icon, option.title, option.subtitle, this);
        column->addWidget(tile);
        column->addStretch(1);
        m_tiles << tile;
    }
}

void GeneralCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Rebuilds only when the admin state differs from the one the card was built for.
    if (m_builtForAdmin != Globals::isAdmin.value_or(false))
        populate();
}

void GeneralCard::runOption(GeneralOptionType type)
{
    switch (type) {
    case GeneralOptionType::adminPanel:
        // With no navigator state, the admin tap does nothing.
        if (router::RootNavigator *navigator = Globals::navKey().currentState())
            navigator->push(QStringLiteral("/adminpanel"));
        return;
    case GeneralOptionType::followUs:
        // Link and share tasks are started detached with a label, so the tap returns at once.
        engine::startDetached(launchURL(AppSettings::get().followUrl), QStringLiteral("follow link"));
        return;
    case GeneralOptionType::rateUs:
        engine::startDetached(launchURL(AppSettings::get().ratingUrl), QStringLiteral("rating link"));
        return;
    case GeneralOptionType::inviteFriends:
        engine::startDetached(onShare(), QStringLiteral("invite"));
        return;
    }
}
