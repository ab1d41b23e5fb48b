// Paths to the pages they open. A table of routes matched in order: a path segment
// ":name" takes one non-empty segment of the location (percent-decoded) as the path
// parameter `name`; other segments must be equal. A route may redirect elsewhere; a
// location that no route matches gives the table's error page.
#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace router {

// How a page comes in (and, reversed, goes out) when it is pushed or popped.
enum class PageTransition {
    None,             // at once
    Platform,         // the desktop default: slides in from the right
    SlideLeftToRight, // slides in from one full width to the left
    BottomToUp,       // slides up from one full height below
};

// Every transition but None lasts this long, in and out.
inline constexpr int kTransitionDurationMs = 300;

// What a page knows about the location that opened it.
struct RouterState {
    QString uri;              // the location as asked for, query included
    QString matchedLocation;  // its path, without a trailing "/"
    QString fullPath;         // the pattern of the route that matched; empty on the error page
    QMap<QString, QString> pathParameters;
    QMap<QString, QString> queryParameters;
    QString pageKey;          // unique for each page the navigator opens
    QString error;            // set only on the error page

    // The path parameter of that name, empty when there is none.
    QString pathParameter(const QString &name) const { return pathParameters.value(name); }

    // The state of the page that holds the widget (or is it); null outside any page
    // opened by location.
    static const RouterState *of(const QWidget *widget);
};

// What a route builds for one location.
struct RoutePage {
    QWidget *child = nullptr;
    PageTransition transition = PageTransition::Platform;
    QString key; // the page key when the page is keyed by it; empty otherwise
};

struct GoRoute {
    QString path; // "/forum/:postId"
    std::function<RoutePage(const RouterState &)> pageBuilder;
    // Another location to open instead, or nothing to build this route.
    std::function<std::optional<QString>(const RouterState &)> redirect = {};
};

// A plain page of the platform's kind, unkeyed.
GoRoute plainRoute(QString path, std::function<QWidget *(const RouterState &)> builder);

class RouteTable {
public:
    using ErrorBuilder = std::function<QWidget *(const RouterState &)>;
    static constexpr int kDefaultRedirectLimit = 5;

    RouteTable() = default;
    RouteTable(std::vector<GoRoute> routes, ErrorBuilder errorBuilder, int redirectLimit = kDefaultRedirectLimit);

    const std::vector<GoRoute> &routes() const { return m_routes; }

    // The route that a location leads to after its redirects, with the state it is
    // built with; `route` is null (and `state.error` set) when there is none.
    struct Match {
        const GoRoute *route = nullptr;
        RouterState state;
        QStringList redirects; // the locations passed through, the first one asked for
    };
    Match match(const QString &location) const;

    // The page for a location: its route's page, or the error page. The state the
    // page was built with is written to `state` when given.
    RoutePage buildPage(const QString &location, const QString &pageKey = {}, RouterState *state = nullptr) const;

    // Matches one path pattern against one location path; the decoded parameters when
    // it matches. Exposed for tests.
    static std::optional<QMap<QString, QString>> matchPath(const QString &pattern, const QString &path);

    static inline const QString kInitialPath = QStringLiteral("/");

private:
    std::vector<GoRoute> m_routes;
    ErrorBuilder m_errorBuilder;
    int m_redirectLimit = kDefaultRedirectLimit;
};

} // namespace router
