// The root navigator: a stack of routes. Pages fill the navigator, dialogs and bottom
// sheets float above the route below them over a dimming barrier (a click on the
// barrier closes them). The first route stays: pop never removes it.
//
// Given a route table, pages are opened by location as well: push adds a page, go
// replaces the whole stack, pushReplacement replaces the top route. A page opened by
// location slides in with its route's transition and out again, reversed, when popped.
#pragma once

#include "packages/router/route_table.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

#include <QPropertyAnimation>

namespace router {

enum class RouteKind { Page, Dialog, BottomSheet };

class Route : public QObject {
    Q_OBJECT
public:
    Route(RouteKind kind, QString name, QWidget *content)
        : m_kind(kind)
        , m_name(std::move(name))
        , m_content(content)
    {
    }

    RouteKind kind() const { return m_kind; }
    // The location of a page opened by location (else the name given to push).
    const QString &name() const { return m_name; }
    QWidget *content() const { return m_content; }
    bool isFinished() const { return m_finished; }
    QVariant result() const { return m_result; }
    const RouterState &state() const { return m_state; }
    PageTransition transition() const { return m_transition; }
    // The key the route's page carries (empty for unkeyed pages).
    const QString &pageKey() const { return m_pageKey; }

    // The result the route was popped with (an invalid value when closed without one).
    static QCoro::Task<QVariant> popped(QPointer<Route> route);

signals:
    void finished(const QVariant &result);

private:
    friend class RootNavigator;
    void finish(const QVariant &result);
    // What is stacked in the navigator: the page itself, or the barrier around a
    // dialog or sheet.
    QWidget *frame() const { return m_kind == RouteKind::Page ? m_content.data() : m_frame.data(); }

    RouteKind m_kind;
    QString m_name;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_frame; // the barrier of a dialog or sheet
    bool m_finished = false;
    QVariant m_result;
    RouterState m_state;
    PageTransition m_transition = PageTransition::None;
    QString m_pageKey;
    // What had the focus beneath when the route came; it gets it back when the route goes.
    QPointer<QWidget> m_returnFocus;
};

class RootNavigator : public QWidget {
    Q_OBJECT
public:
    explicit RootNavigator(QWidget *parent = nullptr);
    ~RootNavigator() override;

    // The navigator owns the content from here on; the route lives until it is popped.
    // A page pushed this way comes in at once.
    Route *push(RouteKind kind, QWidget *content, const QString &name = {});
    Route *pushPage(QWidget *page, const QString &name = {}) { return push(RouteKind::Page, page, name); }
    Route *showDialog(QWidget *dialog, const QString &name = {}) { return push(RouteKind::Dialog, dialog, name); }
    Route *showBottomSheet(QWidget *sheet, const QString &name = {}) { return push(RouteKind::BottomSheet, sheet, name); }

    // The table pages are opened from by location; shared, so that it outlives any
    // one navigator.
    void setRouteTable(std::shared_ptr<const RouteTable> table) { m_table = std::move(table); }
    const RouteTable *routeTable() const { return m_table.get(); }

    // Pages by location (an unknown one opens the table's error page). Without a table
    // nothing happens and null is returned.
    Route *push(const QString &location);
    Route *go(const QString &location);
    Route *pushReplacement(const QString &location);
    // The location of the topmost page opened by location; empty when none.
    QString location() const;

    bool canPop() const { return m_routes.size() > 1; }
    // Pops the top route with the result; false (and nothing done) when it cannot.
    bool pop(const QVariant &result = {});
    // Pops the given route and all above it (a dialog closing itself); false if not here.
    bool popRoute(Route *route, const QVariant &result = {});

    int depth() const { return int(m_routes.size()); }
    Route *top() const { return m_routes.empty() ? nullptr : m_routes.back(); }
    Route *routeAt(int index) const { return m_routes.at(std::size_t(index)); }
    // The route whose page, dialog or sheet holds the widget (or is it); null if none.
    Route *routeOf(const QWidget *widget) const;

    // True while a page slides in or out.
    bool isTransitioning() const { return m_animation != nullptr; }
    // Ends a running slide at once, everything in its final place.
    void finishTransition();

    // The navigator above the widget (or the widget itself); null when none.
    static RootNavigator *of(const QWidget *widget);

signals:
    void routesChanged();
    // A slide ended (or was ended early).
    void transitionFinished();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    Route *openLocation(const QString &location);
    // Puts the route on top; a page slides in over `beneath` (kept in sight until it is
    // in place) when its transition has one. `done` runs once the route is in place.
    void stackRoute(Route *route, PageTransition transition, QWidget *beneath, std::function<void()> done);
    // Takes the route out of the stack; its widgets go to `leaving`, to be discarded
    // once out of sight. The caller finishes the route.
    void removeRoute(Route *route, std::vector<QPointer<QWidget>> &leaving);
    QWidget *topPage() const;
    void placeOverlay(Route *route);
    // Which frames show, in which order, with `extra` kept visible (a page sliding
    // over it or off it).
    void restack(QWidget *extra = nullptr);
    void slide(QWidget *page, PageTransition transition, bool incoming, std::function<void()> done);
    QPoint offsetFor(PageTransition transition) const;
    static void discard(std::vector<QPointer<QWidget>> &widgets);
    // Gives the focus back to what had it when the route came, if it is still in sight.
    void returnFocus(const Route *route);

    std::vector<Route *> m_routes; // owned (children)
    std::shared_ptr<const RouteTable> m_table;
    quint64 m_nextPageKey = 0;
    QPointer<QPropertyAnimation> m_animation;
    QPointer<QWidget> m_animatedPage;
    QPoint m_animationEnd;
    std::function<void()> m_animationDone;
};

} // namespace router
