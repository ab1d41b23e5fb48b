// Pages the route table shows itself: the error page of a location that leads nowhere
// or whose parameter cannot be used.
#pragma once

#include "packages/router/route_table.h"

#include <QString>
#include <QWidget>

// "Route " + the routing error + " not found", centred.
QWidget *routeErrorPage(const router::RouterState &state);
// The error page for a location whose parameter cannot be used.
QWidget *routeErrorPage(const QString &error);

