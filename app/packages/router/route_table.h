// Paths to the pages they open. For now one route: the placeholder root page at "/".
#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

#include <functional>

namespace router {

class RouteTable {
public:
    using Builder = std::function<QWidget *()>;

    void add(const QString &path, Builder builder) { m_routes.insert(path, std::move(builder)); }
    bool contains(const QString &path) const { return m_routes.contains(path); }
    // Null for an unknown path.
    QWidget *build(const QString &path) const;

    // The application's routes.
    static RouteTable defaultRoutes();
    static inline const QString kInitialPath = QStringLiteral("/");

private:
    QMap<QString, Builder> m_routes;
};

// The page at "/" until the real root page exists.
QWidget *buildPlaceholderPage();

} // namespace router
