/*
 * Builds the settings page: a scroll area around a column of framed cards (profile, general
 * options beside preferences, social links beside logout) and an animated ornament, centred up to
 * kMaxWidth. The logout card opens a confirmation dialog whose disconnect button starts signOut
 * detached; on failure signOut shows an error and emits logoutFailed.
 */
#include "lib/settings/setting_screen.h"

#include "engine/engine.h"
#include "engine/task_helpers.h"
#include "lib/core/constants.h"
#include "lib/core/utils/globals.h"
#include "lib/core/utils/responsive.h"
#include "lib/core/utils/utils.h"
#include "lib/core/widgets/confirmation_dialog.h"
#include "lib/core/widgets/keyboard_focus.h"
#include "lib/settings/controller/sign_out_controller.h"
#include "lib/settings/widgets/flexible_container.h"
#include "lib/settings/widgets/general_card.h"
#include "lib/settings/widgets/social_media_card.h"
#include "lib/settings/widgets/user_preference_card.h"
#include "lib/settings/widgets/user_profil_container.h"
#include "packages/icons/tinted_svg.h"
#include "packages/localization/localization.h"
#include "packages/router/root_navigator.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSequentialAnimationGroup>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// Used for both the logout word and the exit icon's strokes.
const QColor kRedAccent(0xFF, 0x52, 0x52);

// The logout card's content: "logout" in bold red accent and an exit arrow.
class LogoutContent : public QWidget {
public:
    explicit LogoutContent(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("logoutContent"));
        // A press anywhere on the card is the card's.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setMinimumHeight(28);
    }
    // Looked up on each call, so a repaint after a language change shows the new word.
    QString text() const { return localization::tr(QStringLiteral("logout")); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QFont f = font();
        f.setBold(true);
        painter.setFont(f);
        const QFontMetrics metrics(f);
        const int icon = 18;
        // Text and icon are centred together: the text's advance, a 6-pixel gap and the 18-pixel
        // icon. For example, a 50-pixel word in a 200-wide card gives total 74 and left (200 - 74)
        // / 2 = 63.
        const int total = metrics.horizontalAdvance(text()) + 6 + icon;
        const int left = (width() - total) / 2;
        painter.setPen(kRedAccent);
        // Left-aligned in a box as wide as text and icon together, so the word ends 6 pixels
        // before the icon box.
        painter.drawText(QRect(left, 0, total, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        // The exit icon: a door and an arrow leaving it.
        const QRectF box(left + total - icon, (height() - icon) / 2.0, icon, icon);
        painter.setPen(QPen(kRedAccent, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // Three strokes of the door frame, 2 in from the box's edges and open on the right so the
        // arrow can leave it.
        painter.drawPolyline(QPolygonF{box.topLeft() + QPointF(8, 2), box.topLeft() + QPointF(2, 2), box.bottomLeft() + QPointF(2, -2),
                                       box.bottomLeft() + QPointF(8, -2)});
        // The arrow runs from 7 in from the box's left to 1 short of its right, with two 4-pixel
        // barbs at the tip.
        const QPointF mid(box.left() + 7, box.center().y());
        const QPointF tip(box.right() - 1, box.center().y());
        painter.drawLine(mid, tip);
        painter.drawLine(tip, tip + QPointF(-4, -4));
        painter.drawLine(tip, tip + QPointF(-4, 4));
    }
};

// The logout card: a press anywhere inside its frame, or Enter or Space while it has the
// focus, opens the dialog.
class LogoutCard : public FlexibleContainer {
public:
    // The content is made here and handed to FlexibleContainer, which lays it out inside the
    // card's padding.
    LogoutCard(std::function<void()> onTap, QWidget *parent = nullptr)
        : FlexibleContainer(new LogoutContent, parent)
        , m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("logoutCard"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // The accessible name is set once, from the translated word at construction.
        setAccessibleName(static_cast<LogoutContent *>(content())->text());
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Only a release inside the painted frame counts, not one in the outer margin; dragging
        // off the frame before letting go does nothing.
        if (event->button() == Qt::LeftButton && frameRect().contains(event->position().toPoint()))
            m_onTap();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (isActivationKey(event))
            m_onTap();
        else
            FlexibleContainer::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent *event) override
    {
        FlexibleContainer::paintEvent(event);
        if (hasFocus()) {
            QPainter painter(this);
            paintFocusRing(painter, this, frameRect(), kRadius);
        }
    }

private:
    std::function<void()> m_onTap;
};

// The ornament under the cards: tinted in the primary colour, fading in over a second,
// then a shimmer passing over it in half a second.
class Ornament : public QWidget {
public:
    explicit Ornament(QWidget *parent = nullptr)
        : QWidget(parent)
        , m_renderer(new QSvgRenderer(engine::Engine::instance()->assetPath(QStringLiteral("images/setting_icon/svg/ornament.svg")), this))
    {
        setObjectName(QStringLiteral("settingsOrnament"));
        const QSize source = m_renderer->defaultSize();
        // Fixed at 150 wide with the height kept in the SVG's proportion: a 300 by 80 source gives
        // 150 * 80 / 300 = 40. An empty default size falls back to 40.
        setFixedSize(150, source.isEmpty() ? 40 : 150 * source.height() / source.width());
        auto *fade = new QVariantAnimation(this);
        fade->setDuration(1000);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_opacity = v.toDouble();
            update();
        });
        auto *shimmer = new QVariantAnimation(this);
        shimmer->setDuration(500);
        shimmer->setStartValue(0.0);
        shimmer->setEndValue(1.0);
        connect(shimmer, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_shimmer = v.toDouble();
            update();
        });
        // -1 marks no shimmer, so paintEvent skips the band once it has passed.
        connect(shimmer, &QVariantAnimation::finished, this, [this] {
            m_shimmer = -1;
            update();
        });
        // The group runs the fade, then the shimmer, starting at construction; it takes both
        // animations as its own.
        auto *sequence = new QSequentialAnimationGroup(this);
        sequence->addAnimation(fade);
        sequence->addAnimation(shimmer);
        sequence->start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        const QColor primary = palette().color(QPalette::Highlight);
        // Tinted again on each paint from the palette's Highlight, so a palette change shows at
        // the next repaint.
        QPixmap picture = tintedSvg(*m_renderer, width(), primary, devicePixelRatioF());
        if (m_shimmer >= 0) {
            QPainter over(&picture);
            // SourceAtop keeps the band only where the ornament already has pixels, so the glint
            // stays on the drawing.
            over.setCompositionMode(QPainter::CompositionMode_SourceAtop);
            // The band's centre moves from -0.3 to 1.3 of the width: at width 150 it starts at x
            // -45 and ends at 195, and with its 20-pixel half-width it lies outside the widget at
            // both ends.
            const qreal x = -width() * 0.3 + m_shimmer * width() * 1.6;
            QLinearGradient band(x - 20, 0, x + 20, 0);
            band.setColorAt(0, Qt::transparent);
            band.setColorAt(0.5, QColor(255, 255, 255, 150));
            band.setColorAt(1, Qt::transparent);
            over.fillRect(picture.rect(), band);
        }
        painter.drawPixmap(0, 0, picture);
    }

private:
    QSvgRenderer *m_renderer;
    double m_opacity = 0;
    double m_shimmer = -1;
};

// Two cards of equal width, 16 apart, each keeping the page's margin on its outer side.
QHBoxLayout *cardRow(FlexibleContainer *left, FlexibleContainer *right)
{
    // The margins go on the cards, not on the row, so each frame is painted inside its own widget;
    // the row itself has no margins or spacing.
    constexpr int kHalfGap = 8;
    left->setOuterMargins(QMargins(kPagePadding.left(), 0, kHalfGap, 0));
    right->setOuterMargins(QMargins(kHalfGap, 0, kPagePadding.right(), 0));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(left, 1);
    row->addWidget(right, 1);
    return row;
}

} // namespace

SettingScreen::SettingScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SettingScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("settingsScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Resizable so the list takes the viewport's width; with the horizontal bar off, only vertical
    // scrolling remains.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes to the cards' controls (the page scrolls to each), not to the page itself.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(m_scroll);
    build();
    // A new interface language changes the texts where they stand: what is being typed and
    // the statistics stay, and nothing is fetched again.
    connect(localization::Localization::instance(), &localization::Localization::localeChanged, this, [this] { m_logout->update(); });
}

void SettingScreen::build()
{
    // The list is the scroll area's widget: 16 above and below, the centred column, and a stretch
    // below so short content sits at the top.
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("settingsList"));
    list->setAutoFillBackground(false);
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 16, 0, 16);
    listLayout->setSpacing(0);

    m_column = new QWidget;
    m_column->setObjectName(QStringLiteral("settingsColumn"));
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    m_profile = new UserProfilContainer;
    column->addWidget(new FlexibleContainer(m_profile));

    m_general = new GeneralCard;
    m_preferences = new UserPreferenceCard;
    column->addLayout(cardRow(new FlexibleContainer(m_general), new FlexibleContainer(m_preferences)));

    m_social = new SocialMediaCard;
    // Captures this directly: the card ends up a child of the page through the layouts, so it goes
    // with the page.
    auto *logout = new LogoutCard([this] { _showLogoutDialog(); });
    m_logout = logout;
    column->addLayout(cardRow(new FlexibleContainer(m_social), logout));

    // Makes 30 between the last row and the ornament, counting the column's 16 spacing.
    column->addSpacing(30 - 16);
    column->addWidget(new Ornament, 0, Qt::AlignHCenter);

    listLayout->addWidget(new ResponsiveCenter(m_column, kMaxWidth, list));
    listLayout->addStretch(1);
    m_scroll->setWidget(list);
}

void SettingScreen::_showLogoutDialog()
{
    ConfirmationDialog dialog;
    dialog.objectName = QStringLiteral("logoutDialog");
    dialog.title = localization::tr(QStringLiteral("logout"));
    dialog.content = localization::tr(QStringLiteral("areYouSure"));
    // The disconnect action starts signOut detached under the label "logout", passing the dialog's
    // route so it can be closed on success, and a QPointer to the page so signOut can tell whether
    // the page still exists.
    dialog.buttons = {{localization::tr(QStringLiteral("disconnect")), QStringLiteral("logoutDisconnect"), kConfirmRed, true,
                       [self = QPointer<SettingScreen>(this)](QPointer<router::Route> route) {
                           engine::startDetached(signOut(self, route), QStringLiteral("logout"));
                       }},
                      {localization::tr(QStringLiteral("cancel")), QStringLiteral("logoutCancel"), kConfirmGrey, false}};
    openConfirmationDialog(std::move(dialog));
}

// Static and holding only QPointers, so it can outlive the page: after the await the page may be
// gone, and logoutFailed is emitted only while it still exists.
QCoro::Task<> SettingScreen::signOut(QPointer<SettingScreen> screen, QPointer<router::Route> dialog)
{
    QCoro::Task<bool> leaving = signOutAndGoToRoot(dialog);
    if (co_await std::move(leaving))
        co_return;
    // Still signed in: the dialog stays, and says why.
    Utils::showError(localization::tr(QStringLiteral("logoutFailed")));
    if (screen)
        Q_EMIT screen->logoutFailed();
}
