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

// Whether a route's parameter is one document id, by the document store's own rule
// (backend::documents::documentIdProblem): an id the store would refuse opens no page.
bool isValidDocumentId(const QString &id);
