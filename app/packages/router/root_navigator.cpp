#include "packages/router/root_navigator.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <algorithm>
#include <coroutine>
#include <memory>

namespace router {
namespace {

// Takes the focus off what goes out of sight. Left to itself, Qt hands it on to the next
// control of the focus chain as Tab does, and that control shows its ring although the
// user never went there (the first control of the page beneath, of the next page, or of
// the tab shell's rail).
void releaseFocusWithin(QWidget *leaving)
{
    QWidget *focus = QApplication::focusWidget();
    if (leaving && focus && (focus == leaving || leaving->isAncestorOf(focus)))
        focus->clearFocus();
}

// The dimming layer under a dialog or sheet; a click on it (outside the content)
// closes the route.
class Barrier : public QWidget {
public:
    Barrier(RootNavigator *navigator, Route *route)
        : QWidget(navigator)
        , m_navigator(navigator)
        , m_route(route)
    {
        setObjectName(QStringLiteral("routeBarrier"));
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("#routeBarrier { background: rgba(0,0,0,0.45); }"));
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        if (m_route && m_navigator)
            m_navigator->popRoute(m_route);
    }
    // Tab and Backtab go round the dialog's or sheet's own controls, never to the
    // page beneath.
    bool focusNextPrevChild(bool next) override
    {
        QWidget *from = focusWidget();
        if (!from)
            from = this;
        QWidget *w = from;
        for (int steps = 0; steps < 10000; ++steps) {
            w = next ? w->nextInFocusChain() : w->previousInFocusChain();
            if (!w || w == from)
                break;
            if (isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
                w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return true;
            }
        }
        return true;
    }

private:
    QPointer<RootNavigator> m_navigator;
    QPointer<Route> m_route;
};

} // namespace

void Route::finish(const QVariant &result)
{
    if (m_finished)
        return;
    m_finished = true;
    m_result = result;
    Q_EMIT finished(result);
}

namespace {

// Waits for a route to finish. The waiting coroutine is resumed by an event delivered
// to an object of the wait's own, not to the route: a route is deleted right after it
// finishes, and the events still pending for a deleted object are dropped with it (a
// coroutine waiting on the route's own queued signal was then never resumed, and its
// frame, with everything it held, was never freed).
class RouteFinish {
public:
    explicit RouteFinish(Route *route)
        : m_route(route)
    {
    }

    bool await_ready() noexcept
    {
        if (m_route && !m_route->isFinished())
            return false;
        if (m_route)
            m_result = m_route->result();
        return true;
    }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        // Queued, so that the waiting coroutine goes on once the navigator is done with
        // the pop. The route finishes once: the connection goes with the receiver.
        QObject::connect(
            m_route, &Route::finished, m_receiver.get(),
            [this, waiting](const QVariant &result) {
                m_result = result;
                waiting.resume();
            },
            Qt::QueuedConnection);
    }
    QVariant await_resume() const { return m_result; }

private:
    QPointer<Route> m_route;
    std::unique_ptr<QObject> m_receiver = std::make_unique<QObject>();
    QVariant m_result;
};

} // namespace

QCoro::Task<QVariant> Route::popped(QPointer<Route> route)
{
    const QVariant result = co_await RouteFinish(route.data());
    co_return result;
}

const RouterState *RouterState::of(const QWidget *widget)
{
    RootNavigator *navigator = RootNavigator::of(widget);
    Route *route = navigator ? navigator->routeOf(widget) : nullptr;
    // Pages opened by location always carry a page key.
    return route && !route->state().pageKey.isEmpty() ? &route->state() : nullptr;
}

RootNavigator::RootNavigator(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("rootNavigator"));
}

RootNavigator::~RootNavigator()
{
    finishTransition();
    // Whoever waits for a route hears that it is gone (with no result).
    const std::vector<Route *> routes = m_routes;
    m_routes.clear();
    for (auto it = routes.rbegin(); it != routes.rend(); ++it) {
        // Kept until the awaiters resumed, after this navigator is gone.
        (*it)->setParent(nullptr);
        (*it)->finish(QVariant());
        (*it)->deleteLater();
    }
}

RootNavigator *RootNavigator::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (auto *navigator = qobject_cast<RootNavigator *>(const_cast<QWidget *>(w)))
            return navigator;
    return nullptr;
}

Route *RootNavigator::routeOf(const QWidget *widget) const
{
    const QWidget *frame = widget;
    while (frame && frame->parentWidget() != this)
        frame = frame->parentWidget();
    if (!frame)
        return nullptr;
    for (Route *route : m_routes)
        if (route->frame() == frame)
            return route;
    return nullptr;
}

Route *RootNavigator::push(RouteKind kind, QWidget *content, const QString &name)
{
    finishTransition();
    auto *route = new Route(kind, name, content);
    route->setParent(this);
    stackRoute(route, PageTransition::None, nullptr, {});
    Q_EMIT routesChanged();
    return route;
}

Route *RootNavigator::openLocation(const QString &location)
{
    const QString key = QStringLiteral("page-%1").arg(++m_nextPageKey);
    RouterState state;
    RoutePage page = m_table->buildPage(location, key, &state);
    if (!page.child)
        page.child = new QWidget; // a table without an error page: an empty one
    auto *route = new Route(RouteKind::Page, location, page.child);
    route->setParent(this);
    route->m_state = std::move(state);
    route->m_transition = page.transition;
    route->m_pageKey = page.key;
    return route;
}

Route *RootNavigator::push(const QString &location)
{
    if (!m_table)
        return nullptr;
    finishTransition();
    Route *route = openLocation(location);
    stackRoute(route, route->transition(), topPage(), {});
    Q_EMIT routesChanged();
    return route;
}

Route *RootNavigator::go(const QString &location)
{
    if (!m_table)
        return nullptr;
    finishTransition();
    Route *route = openLocation(location);
    QWidget *beneath = topPage();
    const std::vector<Route *> replaced = m_routes;
    std::vector<QPointer<QWidget>> leaving;
    for (Route *old : replaced)
        removeRoute(old, leaving);
    // The old pages stay beneath the new one until it is in place.
    stackRoute(route, route->transition(), beneath, [leaving]() mutable { discard(leaving); });
    for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) {
        (*it)->finish(QVariant());
        (*it)->deleteLater();
    }
    Q_EMIT routesChanged();
    return route;
}

Route *RootNavigator::pushReplacement(const QString &location)
{
    if (!m_table)
        return nullptr;
    finishTransition();
    Route *route = openLocation(location);
    QWidget *beneath = topPage();
    Route *replaced = top();
    std::vector<QPointer<QWidget>> leaving;
    if (replaced)
        removeRoute(replaced, leaving);
    stackRoute(route, route->transition(), beneath, [leaving]() mutable { discard(leaving); });
    if (replaced) {
        replaced->finish(QVariant());
        replaced->deleteLater();
    }
    Q_EMIT routesChanged();
    return route;
}

QString RootNavigator::location() const
{
    for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it)
        if ((*it)->kind() == RouteKind::Page && !(*it)->state().pageKey.isEmpty())
            return (*it)->state().uri;
    return {};
}

QWidget *RootNavigator::topPage() const
{
    for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it)
        if ((*it)->kind() == RouteKind::Page && (*it)->content())
            return (*it)->content();
    return nullptr;
}

void RootNavigator::stackRoute(Route *route, PageTransition transition, QWidget *beneath, std::function<void()> done)
{
    // What has the focus gets it back when the route goes. A dialog or sheet takes it
    // below; a page covers what had it, so the focus is nowhere until the user puts it
    // somewhere (a page that wants it takes it when it shows).
    if (QWidget *focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) {
        route->m_returnFocus = focus;
        if (route->kind() == RouteKind::Page)
            focus->clearFocus();
    }
    QWidget *content = route->content();
    if (route->kind() == RouteKind::Page) {
        content->setParent(this);
        // Opaque: nothing beneath shows through, even while it slides.
        content->setAutoFillBackground(true);
        content->setGeometry(rect());
        content->show();
    } else {
        auto *barrier = new Barrier(this, route);
        content->setParent(barrier);
        content->setAutoFillBackground(true);
        route->m_frame = barrier;
        barrier->setGeometry(rect());
        placeOverlay(route);
        barrier->show();
        content->show();
        content->setFocus();
    }
    m_routes.push_back(route);
    if (route->kind() == RouteKind::Page && transition != PageTransition::None && beneath) {
        // The page beneath stays in sight while the new one slides over it.
        restack(beneath);
        slide(content, transition, true, [this, done = std::move(done)] {
            if (done)
                done();
            restack();
        });
    } else {
        if (done)
            done();
        restack();
    }
}

void RootNavigator::removeRoute(Route *route, std::vector<QPointer<QWidget>> &leaving)
{
    const auto it = std::find(m_routes.begin(), m_routes.end(), route);
    if (it == m_routes.end())
        return;
    m_routes.erase(it);
    if (QWidget *frame = route->frame())
        leaving.emplace_back(frame);
}

bool RootNavigator::pop(const QVariant &result)
{
    if (!canPop())
        return false;
    finishTransition();
    Route *route = m_routes.back();
    std::vector<QPointer<QWidget>> leaving;
    removeRoute(route, leaving);
    QWidget *frame = route->frame();
    releaseFocusWithin(frame);
    if (route->kind() == RouteKind::Page && route->transition() != PageTransition::None && frame) {
        // Slides out, reversed, over the page beneath.
        restack();
        frame->show();
        frame->raise();
        slide(frame, route->transition(), false, [this, leaving]() mutable {
            discard(leaving);
            restack();
        });
    } else {
        discard(leaving);
        restack();
    }
    returnFocus(route);
    route->finish(result);
    route->deleteLater();
    Q_EMIT routesChanged();
    return true;
}

bool RootNavigator::popRoute(Route *route, const QVariant &result)
{
    const auto it = std::find(m_routes.begin(), m_routes.end(), route);
    if (it == m_routes.end() || it == m_routes.begin())
        return false;
    while (m_routes.back() != route)
        pop();
    return pop(result);
}

void RootNavigator::discard(std::vector<QPointer<QWidget>> &widgets)
{
    for (const QPointer<QWidget> &w : widgets) {
        if (!w)
            continue;
        releaseFocusWithin(w);
        w->hide();
        w->deleteLater();
    }
    widgets.clear();
}

void RootNavigator::returnFocus(const Route *route)
{
    // Only when nothing took it meanwhile. The reason is the one of a window that is
    // active again: the focus comes back to where it was, as it was shown there.
    QWidget *target = route->m_returnFocus;
    QWidget *now = QApplication::focusWidget();
    if (!target || (now && now != this) || !target->isVisible() || !target->isEnabled())
        return;
    target->setFocus(Qt::ActiveWindowFocusReason);
}

void RootNavigator::restack(QWidget *extra)
{
    std::size_t topPage = 0;
    for (std::size_t i = m_routes.size(); i-- > 0;)
        if (m_routes[i]->kind() == RouteKind::Page) {
            topPage = i;
            break;
        }
    for (std::size_t i = 0; i < m_routes.size(); ++i) {
        QWidget *frame = m_routes[i]->frame();
        if (!frame)
            continue;
        frame->raise();
        const bool visible = i >= topPage || frame == extra;
        if (!visible)
            releaseFocusWithin(frame);
        frame->setVisible(visible);
    }
    if (extra && !routeOf(extra))
        extra->show();
}

QPoint RootNavigator::offsetFor(PageTransition transition) const
{
    switch (transition) {
    case PageTransition::None: return {};
    case PageTransition::Platform: return {width(), 0};
    case PageTransition::SlideLeftToRight: return {-width(), 0};
    case PageTransition::BottomToUp: return {0, height()};
    }
    return {};
}

void RootNavigator::slide(QWidget *page, PageTransition transition, bool incoming, std::function<void()> done)
{
    const QPoint offset = offsetFor(transition);
    if (transition == PageTransition::None || !isVisible() || offset.isNull()) {
        page->move(0, 0);
        if (done)
            done();
        return;
    }
    auto *animation = new QPropertyAnimation(page, "pos", this);
    animation->setDuration(kTransitionDurationMs);
    animation->setStartValue(incoming ? offset : QPoint(0, 0));
    animation->setEndValue(incoming ? QPoint(0, 0) : offset);
    // The custom slides follow the route's animation as it is; the desktop default eases.
    animation->setEasingCurve(transition == PageTransition::Platform ? QEasingCurve::OutCubic : QEasingCurve::Linear);
    page->move(animation->startValue().toPoint());
    m_animation = animation;
    m_animatedPage = page;
    m_animationEnd = animation->endValue().toPoint();
    m_animationDone = std::move(done);
    connect(animation, &QPropertyAnimation::finished, this, &RootNavigator::finishTransition);
    animation->start();
}

void RootNavigator::finishTransition()
{
    if (!m_animation)
        return;
    QPropertyAnimation *animation = m_animation;
    m_animation = nullptr;
    animation->disconnect(this);
    animation->stop();
    if (m_animatedPage)
        m_animatedPage->move(m_animationEnd);
    m_animatedPage = nullptr;
    animation->deleteLater();
    auto done = std::move(m_animationDone);
    m_animationDone = nullptr;
    if (done)
        done();
    Q_EMIT transitionFinished();
}

void RootNavigator::placeOverlay(Route *route)
{
    QWidget *barrier = route->m_frame;
    QWidget *content = route->content();
    if (!barrier || !content)
        return;
    barrier->setGeometry(rect());
    // Measured with the fonts and margins the theme gives it, not the defaults.
    content->ensurePolished();
    const QSize hint = content->sizeHint().expandedTo(content->minimumSizeHint());
    if (route->kind() == RouteKind::Dialog) {
        const int w = qMin(qMax(hint.width(), 280), qMax(0, width() - 80));
        // Wrapped text needs the height it takes at the width given, not at its own.
        const int wanted = content->hasHeightForWidth() ? qMax(hint.height(), content->heightForWidth(w)) : hint.height();
        const int h = qMin(wanted, qMax(0, height() - 80));
        content->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
    } else {
        const int w = qMin(width(), 640);
        const int h = qMin(hint.height(), height() * 9 / 10);
        content->setGeometry((width() - w) / 2, height() - h, w, h);
    }
}

bool RootNavigator::event(QEvent *event)
{
    // Comes before Qt gives the window's focus back. With nothing to give it back to (the
    // control that had it is gone or out of sight, or none had it yet), Qt would give it
    // to the window's first control, which would show its ring: the navigator keeps it
    // instead, showing nothing, and Tab goes on from it to the first control.
    if (event->type() == QEvent::WindowActivate) {
        QWidget *remembered = window()->focusWidget();
        if (!remembered || !remembered->isVisible())
            setFocus(Qt::OtherFocusReason);
    }
    return QWidget::event(event);
}

void RootNavigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (Route *route : m_routes) {
        if (route->kind() != RouteKind::Page) {
            placeOverlay(route);
        } else if (QWidget *page = route->content()) {
            if (page == m_animatedPage)
                page->resize(size());
            else
                page->setGeometry(rect());
        }
    }
}

} // namespace router
