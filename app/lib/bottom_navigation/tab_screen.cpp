/*
 * Lays out the desktop tab shell: the rail, a thin divider and a page area whose page is rebuilt
 * from the TabBloc state at every change. Rail clicks become SetTab events, and the bloc's new
 * state comes back through showState. showState reselects the rail, swaps the page and, when
 * animating, cross-fades a snapshot of the old page over the new one. TabScreen builds this shell
 * with the bloc it is given, or else with the one found above it at the first show.
 */
#include "lib/bottom_navigation/tab_screen.h"

#include "lib/bottom_navigation/navigation_rail.h"
#include "lib/bottom_navigation/tab_pages.h"
#include "lib/core/utils/globals.h"
#include "packages/bloc/bloc_provider.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>

namespace {

// Half a pixel wide: the theme's divider colour at 10 % opacity.
class VerticalDivider : public QWidget {
public:
    explicit VerticalDivider(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("tabDivider"));
        setFixedWidth(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor color = palette().color(QPalette::Midlight);
        color.setAlphaF(0.1f);
        // Only the left half of the one-pixel width is filled.
        painter.fillRect(QRectF(0, 0, 0.5, height()), color);
    }
};

} // namespace

_DesktopTabScreen::_DesktopTabScreen(TabBloc *bloc, QWidget *parent)
    : QWidget(parent)
    , m_bloc(bloc)
    , m_rail(new NavigationRail(this))
    , m_pageArea(new QWidget(this))
    , m_outgoing(new QLabel(m_pageArea))
    , m_fade(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("desktopTabScreen"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_rail);
    row->addWidget(new VerticalDivider(this));
    row->addWidget(m_pageArea, 1);
    m_pageArea->setObjectName(QStringLiteral("tabPageArea"));
    auto *pageLayout = new QVBoxLayout(m_pageArea);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    m_outgoing->setObjectName(QStringLiteral("outgoingPage"));
    // The snapshot lies over the new page but lets clicks through to it.
    m_outgoing->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_outgoing->hide();

    // The incoming page fades in along the ease-in-out curve, the outgoing one fades out
    // evenly.
    m_fade->setDuration(kSwitchDurationMs);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    // One progress value drives both effects; the curve is symmetric, so halfway through the
    // snapshot and the new page are both at 0.5 opacity.
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const double t = value.toDouble();
        if (m_page)
            if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_page->graphicsEffect()))
                effect->setOpacity(switchInCurve().valueForProgress(t));
        if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_outgoing->graphicsEffect()))
            effect->setOpacity(1.0 - t);
    });
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        // Removing the effect lets the page draw normally again; the snapshot is hidden and its
        // pixmap released.
        if (m_page)
            m_page->setGraphicsEffect(nullptr);
        m_outgoing->hide();
        m_outgoing->setPixmap({});
    });

    // Nothing is selected here; the rail changes only when the bloc's new state returns through
    // showState.
    connect(m_rail, &NavigationRail::destinationSelected, this, [this](int index) { m_bloc->add(SetTab{index}); });
    BoolNotifier &badge = Globals::showBadge();
    m_rail->setForumBadge(badge.value());
    // The badge starts from the global flag's current value and follows every later change.
    connect(&badge, &BoolNotifier::valueChanged, m_rail, &NavigationRail::setForumBadge);

    // The first page appears without a fade; later states animate.
    showState(bloc->state(), false);
    bloc->listen(this, [this](const TabState &state) { showState(state, true); });
}

QEasingCurve _DesktopTabScreen::switchInCurve()
{
    // Ease in and out: the cubic Bézier through (0.42, 0) and (0.58, 1).
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
        return c;
    }();
    return curve;
}

bool _DesktopTabScreen::isSwitching() const
{
    return m_fade->state() == QAbstractAnimation::Running;
}

void _DesktopTabScreen::showState(const TabState &state, bool animate)
{
    m_rail->setSelectedIndex(state.index);
    // No fade for the first page or while the page area is hidden, since nothing is on screen to
    // cross-fade.
    animate = animate && m_page && m_pageArea->isVisible();
    m_fade->stop();
    if (m_page) {
        if (animate) {
            // The old page is captured before it is removed, so the fade can still show it after
            // the widget is gone.
            m_outgoing->setPixmap(m_page->grab());
            m_outgoing->setGeometry(m_pageArea->rect());
            auto *effect = new QGraphicsOpacityEffect(m_outgoing);
            effect->setOpacity(1.0);
            m_outgoing->setGraphicsEffect(effect);
            m_outgoing->show();
            m_outgoing->raise();
        }
        // The old page leaves the tree at once and is deleted when control returns to
        // the event loop (the change may have started inside one of its own handlers).
        // A focus inside it goes nowhere: hidden with it, Qt would hand it on to the
        // rail's first destination, which would show its ring though the user chose
        // another with the mouse.
        if (QWidget *focus = QApplication::focusWidget(); focus && m_page->isAncestorOf(focus))
            focus->clearFocus();
        m_pageArea->layout()->removeWidget(m_page);
        m_page->hide();
        m_page->setParent(nullptr);
        m_page->deleteLater();
        m_page = nullptr;
    }
    QWidget *page = createTabPage(state.page);
    m_page = page;
    if (animate) {
        auto *effect = new QGraphicsOpacityEffect(page);
        effect->setOpacity(0.0);
        page->setGraphicsEffect(effect);
    }
    m_pageArea->layout()->addWidget(page);
    // Raised again so the snapshot stays above the page just added.
    m_outgoing->raise();
    if (animate)
        m_fade->start();
    // Emitted at every switch, animated or not, with the new page.
    Q_EMIT pageChanged(page);
}

void _DesktopTabScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The snapshot is not in the layout, so it is resized by hand to keep covering the page area.
    m_outgoing->setGeometry(m_pageArea->rect());
}

TabScreen::TabScreen(TabBloc *bloc, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TabScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Without a bloc the shell is built at the first show, when one can be found above this
    // widget.
    if (bloc)
        build(bloc);
}

void TabScreen::showEvent(QShowEvent *event)
{
    // Built once; later shows reuse the same shell.
    if (!m_desktop)
        build(bloc::read<TabBloc>(this));
    QWidget::showEvent(event);
}

void TabScreen::build(TabBloc *bloc)
{
    m_desktop = new _DesktopTabScreen(bloc, this);
    layout()->addWidget(m_desktop);
}
