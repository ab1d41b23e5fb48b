/*
 * Builds the application's route table: each GoRoute pairs a path pattern with a builder that
 * makes the page widget, and small helpers wrap the builder to pick the page transition or add the
 * administrator redirect. Pages are built only when a route's pageBuilder runs, not when the table
 * is made. Parameterised paths such as "/forum/:postId" are listed ahead of their bare forms. The
 * table is built once, lazily, from the application's root page services, and unmatched locations
 * get the error page.
 */
#include "lib/routes/routes.h"

#include "lib/admin_panel/admin_panel.h"
#include "lib/base/root_page_services.h"
#include "lib/bottom_navigation/tab_screen.h"
#include "lib/cleaning/cleanings_screen.h"
#include "lib/core/utils/globals.h"
#include "lib/dictionnaries/orlevant_dozazo/screens/orlevant_screen.h"
#include "lib/dictionnaries/tarkun_dozazo/screen/dozazo_screen.h"
#include "lib/dictionnaries/proverbs_dozazo/proverb_screen.h"
#include "lib/forum/screens/forum_screen.h"
#include "lib/home/screens/homepage.h"
#include "lib/object_scanner/screens/scan_page.h"
#include "lib/poems/poems_cards_screen/poems_screen.h"
#include "lib/routes/route_pages.h"
#include "packages/cloud_firestore/cloud_firestore.h"
#include "lib/settings/about.h"
#include "lib/settings/setting_screen.h"
#include "lib/text_translator/text_translator_screen.h"

using router::GoRoute;
using router::PageTransition;
using router::RoutePage;
using router::RouterState;

namespace {

using Builder = std::function<QWidget *(const RouterState &)>;

GoRoute slideLeftRoute(QString path, Builder builder)
{
    GoRoute route;
    route.path = std::move(path);
    // The builder is moved into the lambda, so each route owns its own copy; the page key comes
    // from the state at build time.
    route.pageBuilder = [builder = std::move(builder)](const RouterState &state) { return _transitionSlideLeftToRight(state, builder(state)); };
    return route;
}

GoRoute bottomUpRoute(QString path, Builder builder)
{
    GoRoute route;
    route.path = std::move(path);
    route.pageBuilder = [builder = std::move(builder)](const RouterState &state) { return _transitionBottomToUp(state, builder(state)); };
    return route;
}

GoRoute adminRoute(QString path, Builder builder)
{
    GoRoute route = router::plainRoute(std::move(path), std::move(builder));
    // Administration routes keep the plain route's page and only gain the redirect that sends
    // non-administrators to "/".
    route.redirect = adminOnlyRedirect;
    return route;
}

GoRoute keyedPlainRoute(QString path, Builder builder)
{
    GoRoute route;
    route.path = std::move(path);
    // Same platform transition as a plain route, but the RoutePage is built here and explicitly
    // keyed by state.pageKey.
    route.pageBuilder = [builder = std::move(builder)](const RouterState &state) {
        return RoutePage{builder(state), PageTransition::Platform, state.pageKey};
    };
    return route;
}

// The forum opened on one post; an id that is not one document id opens no post.
QWidget *forumPostPage(const RouterState &state)
{
    // For "/forum/abc" the parameter is "abc"; an id that fails the document-id check gets the
    // error page built from the whole URI, for example "Route /forum/abc not found".
    const QString postId = state.pathParameter(QStringLiteral("postId"));
    if (!cloud_firestore::isValidDocumentId(postId))
        return routeErrorPage(state.uri);
    return new ForumScreen(postId);
}

} // namespace

RoutePage _transitionSlideLeftToRight(const RouterState &state, QWidget *child)
{
    return RoutePage{child, PageTransition::SlideLeftToRight, state.pageKey};
}

RoutePage _transitionBottomToUp(const RouterState &state, QWidget *child)
{
    return RoutePage{child, PageTransition::BottomToUp, state.pageKey};
}

std::optional<QString> adminOnlyRedirect(const RouterState &)
{
    // An unknown role (isAdmin still empty) counts as not an administrator, so the administration
    // paths redirect to "/" until the role is known; returning nullopt means no redirect.
    if (Globals::isAdmin.value_or(false))
        return std::nullopt;
    return QStringLiteral("/");
}

std::shared_ptr<const router::RouteTable> buildRouteTable(RootPageServices rootPage)
{
    using router::plainRoute;
    // Entries are listed in the table's matching order: each parameterised dictionary or forum
    // path comes before the bare path it extends.
    std::vector<GoRoute> routes{
        plainRoute(QStringLiteral("/home"), [](const RouterState &) -> QWidget * { return new HomePage; }),
        plainRoute(QStringLiteral("/settings"), [](const RouterState &) -> QWidget * { return new SettingScreen; }),
        plainRoute(QStringLiteral("/tab"), [](const RouterState &) { return new TabScreen; }),
        plainRoute(QStringLiteral("/"), [rootPage](const RouterState &) { return new RootPage(rootPage); }),
        slideLeftRoute(QStringLiteral("/proverbs"), [](const RouterState &) -> QWidget * { return new ProverbPage; }),
        bottomUpRoute(QStringLiteral("/dictionary/:processedTextSearch"), [](const RouterState &s) -> QWidget * { return new DozazoPage(DozazoPage::searchTextFromPath(s.pathParameter(QStringLiteral("processedTextSearch")))); }),
        slideLeftRoute(QStringLiteral("/dictionary"), [](const RouterState &) -> QWidget * { return new DozazoPage; }),
        slideLeftRoute(QStringLiteral("/forum/:postId"), [](const RouterState &s) { return forumPostPage(s); }),
        slideLeftRoute(QStringLiteral("/forum"), [](const RouterState &) -> QWidget * { return new ForumScreen; }),
        slideLeftRoute(QStringLiteral("/expressions"), [](const RouterState &) -> QWidget * { return new OrlevantPage; }),
        plainRoute(QStringLiteral("/poems"), [](const RouterState &) -> QWidget * { return new Poems; }),
        plainRoute(QStringLiteral("/cleanings"), [](const RouterState &) -> QWidget * { return new Cleaning; }),
        adminRoute(QStringLiteral("/adminpanel"), [](const RouterState &) -> QWidget * { return new AdminPanel; }),
        adminRoute(QStringLiteral("/poemfullscreen"), [](const RouterState &) -> QWidget * { return new AdminPanel; }),
        plainRoute(QStringLiteral("/about"), [](const RouterState &) -> QWidget * { return new About; }),
        plainRoute(QStringLiteral("/texttranslator"), [](const RouterState &) -> QWidget * { return new TextTranslator; }),
        // The scanner page comes with its own ScanBloc, made for this page and closed with it.
        keyedPlainRoute(QStringLiteral("/scan"), [](const RouterState &) { return ScanPage::route(); }),
    };
    // The second argument builds the error page for any location no route matches.
    return std::make_shared<const router::RouteTable>(std::move(routes), [](const RouterState &state) { return routeErrorPage(state); });
}

const std::shared_ptr<const router::RouteTable> &routeTable()
{
    // A function-local static is initialised once, on the first call, and that initialisation is
    // thread-safe; applicationRootPageServices is called only then, and every later call returns
    // the same table.
    static const std::shared_ptr<const router::RouteTable> table = buildRouteTable(applicationRootPageServices());
    return table;
}
