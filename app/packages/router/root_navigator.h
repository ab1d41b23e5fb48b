// The root navigator: a stack of routes. Pages fill the navigator, dialogs and bottom
// sheets float above the page below them over a dimming barrier (a click on the
// barrier closes them). The first route stays: pop never removes it.
#pragma once

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <vector>

class QStackedWidget;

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
    const QString &name() const { return m_name; }
    QWidget *content() const { return m_content; }
    bool isFinished() const { return m_finished; }
    QVariant result() const { return m_result; }

    // The result the route was popped with (an invalid value when closed without one).
    static QCoro::Task<QVariant> popped(QPointer<Route> route);

signals:
    void finished(const QVariant &result);

private:
    friend class RootNavigator;
    void finish(const QVariant &result);

    RouteKind m_kind;
    QString m_name;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_frame; // the barrier of a dialog or sheet
    bool m_finished = false;
    QVariant m_result;
};

class RootNavigator : public QWidget {
    Q_OBJECT
public:
    explicit RootNavigator(QWidget *parent = nullptr);
    ~RootNavigator() override;

    // The navigator owns the content from here on; the route lives until it is popped.
    Route *push(RouteKind kind, QWidget *content, const QString &name = {});
    Route *pushPage(QWidget *page, const QString &name = {}) { return push(RouteKind::Page, page, name); }
    Route *showDialog(QWidget *dialog, const QString &name = {}) { return push(RouteKind::Dialog, dialog, name); }
    Route *showBottomSheet(QWidget *sheet, const QString &name = {}) { return push(RouteKind::BottomSheet, sheet, name); }

    bool canPop() const { return m_routes.size() > 1; }
    // Pops the top route with the result; false (and nothing done) when it cannot.
    bool pop(const QVariant &result = {});
    // Pops the given route and all above it (a dialog closing itself); false if not here.
    bool popRoute(Route *route, const QVariant &result = {});

    int depth() const { return int(m_routes.size()); }
    Route *top() const { return m_routes.empty() ? nullptr : m_routes.back(); }
    Route *routeAt(int index) const { return m_routes.at(std::size_t(index)); }

signals:
    void routesChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeOverlay(Route *route);
    void showTopPage();

    QStackedWidget *m_pages;
    std::vector<Route *> m_routes; // owned (children)
};

} // namespace router
