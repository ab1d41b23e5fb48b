#include "packages/router/route_table.h"

#include <QLabel>
#include <QVBoxLayout>

namespace router {

QWidget *RouteTable::build(const QString &path) const
{
    const auto it = m_routes.constFind(path);
    return it == m_routes.cend() ? nullptr : (*it)();
}

RouteTable RouteTable::defaultRoutes()
{
    RouteTable table;
    table.add(kInitialPath, buildPlaceholderPage);
    return table;
}

QWidget *buildPlaceholderPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("placeholderPage"));
    auto *layout = new QVBoxLayout(page);
    layout->addStretch(1);
    auto *title = new QLabel(QStringLiteral("Lumivar"), page);
    title->setObjectName(QStringLiteral("placeholderTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 2.2);
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    layout->addStretch(1);
    return page;
}

} // namespace router
