/*
 * Builds the social links card: up to six buttons, one per entry of socialMediaList(), three to a
 * row in columns of equal stretch. Each button paints its tinted icon and elided name centred as
 * one pair. A left click released inside it, or an activation key, calls the static tap(), which
 * picks the action by the entry's name alone and starts it detached without waiting for it.
 */
#include "lib/settings/widgets/social_media_card.h"

#include "engine/engine.h"
#include "engine/task_helpers.h"
#include "lib/core/controller/url_controller.h"
#include "lib/core/utils/globals.h"
#include "lib/core/widgets/keyboard_focus.h"
#include "packages/icons/tinted_svg.h"
#include "packages/router/root_navigator.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

namespace {

constexpr int kIcon = 22;
constexpr int kGap = 6;

QString assetPath(const QString &icon)
{
    // Drops a leading "assets/" (seven characters) so both spellings reach the engine's lookup
    // alike: "assets/images/x.svg" becomes "images/x.svg".
    return engine::Engine::instance()->assetPath(icon.startsWith(QLatin1String("assets/")) ? icon.mid(7) : icon);
}

} // namespace

SocialMediaButton::SocialMediaButton(SocialMedia media, QWidget *parent)
    : QWidget(parent)
    , m_media(std::move(media))
    // The web site shows the globe whatever its entry names.
    , m_icon(new QSvgRenderer(m_media.name == QLatin1String("Website") ? assetPath(QStringLiteral("images/setting_icon/svg/globe.svg"))
                                                                        : assetPath(m_media.icon),
                              this))
{
    setObjectName(QStringLiteral("socialMedia") + m_media.name);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(m_media.name);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QSize SocialMediaButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Icon, gap and the full name on one line; the height is the taller of icon and text, plus 8
    // pixels.
    return {kIcon + kGap + metrics.horizontalAdvance(m_media.name), qMax(kIcon, metrics.height()) + 8};
}

QSize SocialMediaButton::minimumSizeHint() const
{
    // Leaves the name only 16 pixels, so a narrow cell elides the name rather than squeezing the
    // icon.
    return {kIcon + kGap + 16, sizeHint().height()};
}

void SocialMediaButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics(font());
    // The name gets what is left after icon and gap, and the elided width centres icon and name
    // together: width 120 and a 40-pixel name give total 68 and left (120 - 68) / 2 = 26.
    const int room = qMax(0, width() - kIcon - kGap);
    const QString name = metrics.elidedText(m_media.name, Qt::ElideRight, room);
    const int total = kIcon + kGap + metrics.horizontalAdvance(name);
    const int left = qMax(0, (width() - total) / 2);
    painter.drawPixmap(left, (height() - kIcon) / 2, tintedSvg(*m_icon, kIcon, palette().color(QPalette::Highlight), devicePixelRatioF()));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(left + kIcon + kGap, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    // The ring reaches 6 pixels past the pair on each side, clamped to the widget.
    if (hasFocus())
        paintFocusRing(painter, this, QRectF(qMax(0, left - 6), 0, qMin(width(), total + 12), height()), 8);
}

void SocialMediaButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a release still inside the button counts, so dragging off it cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap(m_media);
}

void SocialMediaButton::keyPressEvent(QKeyEvent *event)
{
    if (isActivationKey(event))
        tap(m_media);
    else
        QWidget::keyPressEvent(event);
}

void SocialMediaButton::tap(const SocialMedia &media)
{
    if (media.name == QLatin1String("Contact")) {
        engine::startDetached(launchEmail(), QStringLiteral("contact e-mail"));
    } else if (media.name == QLatin1String("Website")) {
        engine::startDetached(launchURL(media.link.value_or(QString())), QStringLiteral("web site"));
    } else if (router::RootNavigator *navigator = Globals::navKey().currentState()) {
        navigator->push(QStringLiteral("/about"));
    }
}

SocialMediaCard::SocialMediaCard(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("socialMediaCard"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(16);
    const QList<SocialMedia> &list = socialMediaList();
    // Two rows at most; a short row keeps empty cells.
    for (qsizetype i = 0; i < qMin<qsizetype>(list.size(), 6); ++i) {
        // Entry i goes to row i / 3, column i % 3, so entry 4 lands at row 1, column 1; entries
        // past the sixth are not shown.
        auto *button = new SocialMediaButton(list.at(i), this);
        grid->addWidget(button, int(i / 3), int(i % 3));
        m_buttons << button;
    }
    // Equal stretch keeps all three columns the same width even when the last row has fewer
    // buttons.
    for (int column = 0; column < 3; ++column)
        grid->setColumnStretch(column, 1);
}
