// Pages the route table shows itself: the error page of a location that leads nowhere
// and the plain page that stands for a screen not built yet.
#pragma once

#include "packages/router/route_table.h"

#include <QString>
#include <QWidget>

// "Route " + the routing error + " not found", centred.
QWidget *routeErrorPage(const router::RouterState &state);
// The error page for a location whose parameter cannot be used.
QWidget *routeErrorPage(const QString &error);

// A plain page with its title (and a second line when given), named objectName.
QWidget *routePlaceholderPage(const QString &objectName, const QString &title, const QString &detail = {});
