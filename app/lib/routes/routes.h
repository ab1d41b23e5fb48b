// The application's route table: every screen is opened by its path. The table starts
// at "/" (the root page); the two administration paths open only for administrators.
#pragma once

#include "lib/base/root_page.h"
#include "packages/router/route_table.h"

#include <memory>

// The two custom page kinds: keyed by the page key, sliding in from one full width to
// the left, or up from one full height below.
router::RoutePage _transitionSlideLeftToRight(const router::RouterState &state, QWidget *child);
router::RoutePage _transitionBottomToUp(const router::RouterState &state, QWidget *child);

// Anyone but an administrator goes to "/".
std::optional<QString> adminOnlyRedirect(const router::RouterState &state);

// The 17 routes in their matching order and the error page; the root page asks
// rootPage for sign-in and the splash's loading.
std::shared_ptr<const router::RouteTable> buildRouteTable(RootPageServices rootPage);

// The application's table, made once at first use with the application's services.
const std::shared_ptr<const router::RouteTable> &routeTable();
