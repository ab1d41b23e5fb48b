/*
 * Turns a location string into a route and its RouterState. The location is split into path and
 * query, and the path is matched segment by segment against each route's pattern. A match may
 * redirect to another location, which starts the matching over. buildPage then runs the matched
 * route's page builder, or the error builder when matching ends without a route, and hands back
 * the state it used.
 */
#include "packages/router/route_table.h"

#include <QUrl>
#include <QUrlQuery>

namespace router {
namespace {

// The path of a location without its query and fragment.
struct SplitLocation {
    QString path;
    QString query;
};

// The fragment is cut before the query is looked for, so a "?" after "#" is not a query. Example:
// "/forum/12/?tab=a#top" gives path "/forum/12" and query "tab=a".
SplitLocation splitLocation(const QString &location)
{
    QString rest = location;
    const qsizetype hash = rest.indexOf(u'#');
    if (hash >= 0)
        rest.truncate(hash);
    const qsizetype question = rest.indexOf(u'?');
    SplitLocation split;
    split.path = question >= 0 ? rest.left(question) : rest;
    split.query = question >= 0 ? rest.mid(question + 1) : QString();
    // "/forum/" and "/forum" are the same place; "/" stays.
    while (split.path.size() > 1 && split.path.endsWith(u'/'))
        split.path.chop(1);
    return split;
}

// "/a/b" -> {"a", "b"}; "/" -> {}. Empty segments ("//") are kept, so they match nothing.
QStringList segmentsOf(const QString &path)
{
    if (path == QLatin1String("/"))
        return {};
    // The piece before the leading "/" is dropped below. So a pattern is expected to start with
    // "/", as matchPath requires of paths; a pattern without it loses its first real segment.
    QStringList segments = path.split(u'/');
    segments.removeFirst(); // before the leading "/"
    return segments;
}

// Percent-decodes one path segment; a "%" not followed by two hex digits stays as it is.
QString decodeSegment(const QString &segment)
{
    // Decoding works on the UTF-8 bytes, so "%C3%A9" becomes one character; bytes that do not form
    // valid UTF-8 are replaced when converted back.
    const QByteArray raw = segment.toUtf8();
    QByteArray bytes;
    bytes.reserve(raw.size());
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == '%' && i + 2 < raw.size() && hex(raw[i + 1]) >= 0 && hex(raw[i + 2]) >= 0) {
            bytes.append(char(hex(raw[i + 1]) * 16 + hex(raw[i + 2])));
            i += 2;
        } else {
            bytes.append(raw[i]);
        }
    }
    return QString::fromUtf8(bytes);
}

QMap<QString, QString> queryParametersOf(const QString &query)
{
    QMap<QString, QString> parameters;
    const QUrlQuery parsed(query);
    // With a key given twice the last value wins, since each insert overwrites the one before.
    for (const auto &[key, value] : parsed.queryItems(QUrl::FullyDecoded))
        parameters.insert(key, value);
    return parameters;
}

} // namespace

GoRoute plainRoute(QString path, std::function<QWidget *(const RouterState &)> builder)
{
    GoRoute route;
    route.path = std::move(path);
    // The plain builder is wrapped so the route's pages get the platform transition and an empty
    // key.
    route.pageBuilder = [builder = std::move(builder)](const RouterState &state) {
        return RoutePage{builder(state), PageTransition::Platform, QString()};
    };
    return route;
}

RouteTable::RouteTable(std::vector<GoRoute> routes, ErrorBuilder errorBuilder, int redirectLimit)
    : m_routes(std::move(routes))
    , m_errorBuilder(std::move(errorBuilder))
    , m_redirectLimit(redirectLimit)
{
}

std::optional<QMap<QString, QString>> RouteTable::matchPath(const QString &pattern, const QString &path)
{
    if (!path.startsWith(u'/'))
        return std::nullopt;
    const QStringList wanted = segmentsOf(pattern);
    const QStringList given = segmentsOf(path);
    // Segment counts must agree, so "/forum/:postId" never matches "/forum" or "/forum/1/edit";
    // "/" against "/" matches with no parameters.
    if (wanted.size() != given.size())
        return std::nullopt;
    QMap<QString, QString> parameters;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        const QString &w = wanted.at(i);
        const QString &g = given.at(i);
        // An empty given segment fails even against a parameter. Example: "/forum/:postId" against
        // "/forum/a%20b" gives postId = "a b".
        if (g.isEmpty())
            return std::nullopt;
        if (w.startsWith(u':'))
            parameters.insert(w.mid(1), decodeSegment(g));
        else if (w != g)
            return std::nullopt;
    }
    return parameters;
}

RouteTable::Match RouteTable::match(const QString &location) const
{
    Match result;
    QString current = location;
    result.redirects << current;
    for (;;) {
        const SplitLocation split = splitLocation(current);
        // The state is rebuilt on every pass, so the result describes the last location reached,
        // not the one first asked for.
        result.route = nullptr;
        result.state = RouterState{};
        result.state.uri = current;
        result.state.matchedLocation = split.path;
        result.state.queryParameters = queryParametersOf(split.query);
        // Routes are tried in table order and the first match wins.
        for (const GoRoute &route : m_routes) {
            if (auto parameters = matchPath(route.path, split.path)) {
                result.route = &route;
                result.state.fullPath = route.path;
                result.state.pathParameters = *parameters;
                break;
            }
        }
        if (!result.route) {
            result.state.error = current;
            return result;
        }
        const std::optional<QString> next = result.route->redirect ? result.route->redirect(result.state) : std::nullopt;
        if (!next || *next == current)
            return result;
        // The list starts with the asked location and grows by one per redirect. With the default
        // limit of 5, once it holds six entries the next redirect is refused, so at most five are
        // followed. A location already passed is refused at once.
        if (result.redirects.contains(*next) || result.redirects.size() > m_redirectLimit) {
            result.route = nullptr;
            result.state.fullPath.clear();
            result.state.pathParameters.clear();
            result.state.error = QStringLiteral("redirect loop %1 => %2").arg(result.redirects.join(QStringLiteral(" => ")), *next);
            return result;
        }
        result.redirects << *next;
        current = *next;
    }
}

RoutePage RouteTable::buildPage(const QString &location, const QString &pageKey, RouterState *state) const
{
    Match m = match(location);
    // The key is set before the builder runs, so the page can read it from its state.
    m.state.pageKey = pageKey;
    RoutePage page;
    // With neither a matching builder nor an error builder, the page comes back with a null child.
    if (m.route && m.route->pageBuilder)
        page = m.route->pageBuilder(m.state);
    else if (m_errorBuilder)
        page = RoutePage{m_errorBuilder(m.state), PageTransition::Platform, QString()};
    if (state)
        *state = m.state;
    return page;
}

} // namespace router
