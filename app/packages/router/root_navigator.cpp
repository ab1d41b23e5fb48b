#include "packages/router/root_navigator.h"

#include <QEvent>
#include <algorithm>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace router {
namespace {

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

QCoro::Task<QVariant> Route::popped(QPointer<Route> route)
{
    if (!route)
        co_return QVariant();
    if (route->isFinished())
        co_return route->result();
    const QVariant result = co_await qCoro(route.data(), &Route::finished);
    co_return result;
}

RootNavigator::RootNavigator(QWidget *parent)
    : QWidget(parent)
    , m_pages(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("rootNavigator"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
}

RootNavigator::~RootNavigator()
{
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

Route *RootNavigator::push(RouteKind kind, QWidget *content, const QString &name)
{
    auto *route = new Route(kind, name, content);
    route->setParent(this);
    if (kind == RouteKind::Page) {
        m_pages->addWidget(content);
    } else {
        auto *barrier = new Barrier(this, route);
        content->setParent(barrier);
        content->setAutoFillBackground(true);
        route->m_frame = barrier;
        barrier->setGeometry(rect());
        placeOverlay(route);
        barrier->show();
        content->show();
        barrier->raise();
        content->setFocus();
    }
    m_routes.push_back(route);
    showTopPage();
    Q_EMIT routesChanged();
    return route;
}

bool RootNavigator::pop(const QVariant &result)
{
    if (!canPop())
        return false;
    Route *route = m_routes.back();
    m_routes.pop_back();
    if (route->kind() == RouteKind::Page) {
        m_pages->removeWidget(route->content());
        if (route->content())
            route->content()->deleteLater();
    } else if (route->m_frame) {
        route->m_frame->hide();
        route->m_frame->deleteLater();
    }
    showTopPage();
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

void RootNavigator::showTopPage()
{
    for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it) {
        if ((*it)->kind() == RouteKind::Page && (*it)->content()) {
            m_pages->setCurrentWidget((*it)->content());
            break;
        }
    }
}

void RootNavigator::placeOverlay(Route *route)
{
    QWidget *barrier = route->m_frame;
    QWidget *content = route->content();
    if (!barrier || !content)
        return;
    barrier->setGeometry(rect());
    const QSize hint = content->sizeHint().expandedTo(content->minimumSizeHint());
    if (route->kind() == RouteKind::Dialog) {
        const int w = qMin(qMax(hint.width(), 280), qMax(0, width() - 80));
        const int h = qMin(hint.height(), qMax(0, height() - 80));
        content->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
    } else {
        const int w = qMin(width(), 640);
        const int h = qMin(hint.height(), height() * 9 / 10);
        content->setGeometry((width() - w) / 2, height() - h, w, h);
    }
}

void RootNavigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (Route *route : m_routes)
        placeOverlay(route);
}

} // namespace router
