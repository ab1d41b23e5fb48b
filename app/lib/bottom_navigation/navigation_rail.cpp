/*
 * Draws the navigation rail: a palette-tinted logo above four RailDestination buttons, each
 * painting its own pill indicator, tinted icon, badge dot, label and focus ring. NavigationRail
 * builds the destinations in a fixed order and turns their clicks into destinationSelected with
 * the index. It changes selection and the forum badge only through setSelectedIndex and
 * setForumBadge and never selects on a click, so the owner must call setSelectedIndex back. The
 * labels are reset whenever the locale changes.
 */
#include "lib/bottom_navigation/navigation_rail.h"

#include "engine/engine.h"
#include "lib/core/theme/theme_style.h"
#include "lib/core/widgets/keyboard_focus.h"
#include "packages/icons/tinted_svg.h"
#include "packages/localization/localization.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace {

// Pixel sizes of the rail's parts: the indicator pill, each destination's fixed height, the rail's
// fixed width, the logo's width and the badge dot.
constexpr int kIndicatorWidth = 56;
constexpr int kIndicatorHeight = 32;
constexpr int kDestinationHeight = 72;
constexpr int kRailWidth = 88;
constexpr int kLogoWidth = 32;
constexpr int kBadgeDiameter = 6;

QString navigationIcon(const char *name)
{
    return engine::Engine::instance()->assetPath(QStringLiteral("images/navigation_icon/svg/") + QLatin1String(name));
}

// The logo, tinted with the primary colour.
class RailLogo : public QWidget {
public:
    explicit RailLogo(QWidget *parent)
        : QWidget(parent)
        , m_renderer(new QSvgRenderer(engine::Engine::instance()->assetPath(QStringLiteral("images/logo.svg")), this))
    {
        setObjectName(QStringLiteral("railLogo"));
        const QSize size = m_renderer->isValid() ? m_renderer->defaultSize() : QSize(1, 1);
        // The height keeps the SVG's aspect ratio at a 32-pixel width; e.g. a 64×48 SVG gives
        // 32×24, while an unreadable or zero-width SVG falls back to a 32×32 square.
        setFixedSize(kLogoWidth, size.width() > 0 ? kLogoWidth * size.height() / size.width() : kLogoWidth);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_renderer->isValid())
            return;
        QPainter painter(this);
        // The highlight colour is read at each paint, so a palette change recolours the logo on
        // the next repaint.
        painter.drawPixmap(0, 0, tintedSvg(*m_renderer, width(), palette().color(QPalette::Highlight), devicePixelRatioF()));
    }

private:
    QSvgRenderer *m_renderer;
};

} // namespace

RailDestination::RailDestination(const QString &iconAsset, int iconWidth, const QString &label, QWidget *parent)
    : QAbstractButton(parent)
    , m_renderer(new QSvgRenderer(iconAsset, this))
    , m_iconWidth(iconWidth)
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    // Tab focus only: a click does not take focus, so the focus ring appears only through keyboard
    // navigation.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A missing icon is only logged; the button is still built and still clickable.
    if (!m_renderer->isValid())
        qWarning().noquote() << "navigation icon not loaded:" << iconAsset;
}

void RailDestination::setSelected(bool selected)
{
    // An unchanged value skips the repaint; setBadge follows the same rule.
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

void RailDestination::setBadge(bool badge)
{
    if (badge == m_badge)
        return;
    m_badge = badge;
    update();
}

QSize RailDestination::sizeHint() const
{
    return QSize(kRailWidth, kDestinationHeight);
}

namespace {

QRect indicatorRect(int width)
{
    // The pill is centred horizontally, 8 pixels below the top; e.g. at the rail's 88-pixel width
    // it spans x 16 to 72.
    return QRect((width - kIndicatorWidth) / 2, 8, kIndicatorWidth, kIndicatorHeight);
}

} // namespace

QRectF RailDestination::iconRect() const
{
    const QSize source = m_renderer->isValid() ? m_renderer->defaultSize() : QSize(1, 1);
    // The icon is scaled to m_iconWidth with its aspect ratio kept, then centred on the pill; e.g.
    // a 26-wide icon from a 24×24 source is 26×26, with its top-left at (31, 11) on an 88-wide
    // button.
    const QSizeF size(m_iconWidth, source.width() > 0 ? qreal(m_iconWidth) * source.height() / source.width() : m_iconWidth);
    const QPointF centre = QRectF(indicatorRect(width())).center();
    return QRectF(centre - QPointF(size.width(), size.height()) / 2.0, size);
}

QRectF RailDestination::badgeRect() const
{
    const QRectF icon = iconRect();
    // The dot's centre sits one pixel inside the icon's top-right corner, so the dot overlaps the
    // icon's edge.
    const QPointF centre(icon.right() - 1, icon.top() + 1);
    return QRectF(centre - QPointF(kBadgeDiameter, kBadgeDiameter) / 2.0, QSizeF(kBadgeDiameter, kBadgeDiameter));
}

void RailDestination::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = palette().color(QPalette::Highlight);
    const QColor color = m_selected ? primary : palette().color(QPalette::Dark);

    const QRect indicator = indicatorRect(width());
    // The selected item's pill is Highlight at 16 % opacity; a hovered or focused unselected item
    // gets Dark at 8 %.
    if (m_selected || underMouse() || hasFocus()) {
        QColor fill = m_selected ? primary : color;
        fill.setAlphaF(m_selected ? 0.16f : 0.08f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(indicator, kIndicatorHeight / 2.0, kIndicatorHeight / 2.0);
    }

    const QRectF icon = iconRect();
    painter.drawPixmap(icon.topLeft(), tintedSvg(*m_renderer, m_iconWidth, color, devicePixelRatioF()));

    if (showsBadge()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::BrightText));
        painter.drawEllipse(badgeRect());
    }

    QFont labelFont = font();
    labelFont.setPixelSize(12);
    labelFont.setWeight(m_selected ? QFont::DemiBold : QFont::Medium);
    painter.setFont(labelFont);
    painter.setPen(color);
    // The label spans the width less 2 pixels on each side and starts 6 pixels under the pill; at
    // height 72 it starts at y 45 and is 25 pixels tall, elided to one line.
    const QRect labelRect(2, indicator.bottom() + 6, width() - 4, height() - indicator.bottom() - 8);
    painter.drawText(labelRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                     QFontMetrics(labelFont).elidedText(text(), Qt::ElideRight, labelRect.width()));
    // The ring is painted last, so it lies over the pill, icon and label.
    if (hasFocus())
        paintFocusRing(painter, this, QRectF(rect()), 12);
}

NavigationRail::NavigationRail(QWidget *parent)
    : QWidget(parent)
    , m_logo(new RailLogo(this))
{
    setObjectName(QStringLiteral("navigationRail"));
    setFixedWidth(kRailWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(0);
    layout->addWidget(m_logo, 0, Qt::AlignHCenter);
    layout->addSpacing(16);

    // Icon file, icon width and object name for each destination; their positions are the indices
    // that destinationSelected sends and that retranslate and setForumBadge rely on.
    struct Item {
        const char *icon;
        int width;
        const char *name;
    };
    static constexpr Item items[] = {
        {"home.svg", 26, "railHome"},
        {"comments.svg", 26, "railForum"},
        {"bookmark.svg", 22, "railFavourites"},
        {"cog.svg", 26, "railSettings"},
    };
    for (const Item &item : items) {
        // Created without a label; retranslate sets the texts once all four exist.
        auto *destination = new RailDestination(navigationIcon(item.icon), item.width, QString(), this);
        destination->setObjectName(QLatin1String(item.name));
        // The index is taken before the append, so it equals the destination's position in
        // m_destinations.
        const int index = int(m_destinations.size());
        connect(destination, &QAbstractButton::clicked, this, [this, index] { Q_EMIT destinationSelected(index); });
        m_destinations << destination;
        layout->addWidget(destination);
    }
    layout->addStretch(1);
    // The first destination starts selected, matching the initial 0 of m_selected.
    m_destinations.front()->setSelected(true);
    retranslate();
    connect(localization::Localization::instance(), &localization::Localization::localeChanged, this,
            [this] { retranslate(); });
}

void NavigationRail::retranslate()
{
    // The indices follow the items table; the forum is at 1, as setForumBadge also assumes.
    m_destinations[0]->setText(QStringLiteral("Home"));
    m_destinations[1]->setText(localization::tr(QStringLiteral("forum")));
    m_destinations[2]->setText(localization::tr(QStringLiteral("favorites")));
    m_destinations[3]->setText(localization::tr(QStringLiteral("settings")));
}

void NavigationRail::setSelectedIndex(int index)
{
    // An index outside 0 to 3 is stored as given and leaves every destination unselected.
    m_selected = index;
    for (int i = 0; i < m_destinations.size(); ++i)
        m_destinations[i]->setSelected(i == index);
}

void NavigationRail::setForumBadge(bool badge)
{
    m_destinations[1]->setBadge(badge);
}

QColor NavigationRail::backgroundColor() const
{
    // Computed from the current palette at each call, so the background follows theme changes.
    return blendColors(palette().color(QPalette::Window), palette().color(QPalette::Highlight), kBackgroundTint);
}

void NavigationRail::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), backgroundColor());
}

void NavigationRail::changeEvent(QEvent *event)
{
    // A palette change repaints the background, because its colour is derived at paint time.
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}
