/*
 * Holds the selected tab in a bloc that maps SetTab indices onto the fixed page list, and loads
 * the signed-in user's network data into Globals. getUserInfo records the user first.
 * _loadNetworkDependentUserInfo then fetches the token's role, the favourites and the forum-change
 * check in turn, and drops each result if another account signed in meanwhile. A failure arms a
 * single connectivity-triggered retry, held in a function-local static subscription.
 * checkLastVisit compares the forum's change marker with a stored local time, kept as microsecond
 * text in the preferences from the locator.
 */
#include "lib/bottom_navigation/tab_bloc.h"

#include "engine/event_channel.h"
#include "engine/task_helpers.h"
#include "lib/core/preference_keys.h"
#include "lib/core/repositories/firestore_repository.h"
#include "lib/core/utils/globals.h"
#include "lib/core/utils/preferences_store.h"
#include "packages/preferences/shared_preferences.h"
#include "plugins/channel_names.h"

#include <QCoreApplication>
#include <QDebug>
#include <QRegularExpression>

#include <memory>
#include <stdexcept>

const std::vector<TabPage> &pages()
{
    // Built once on the first call; its order is the rail's order, so a tab index is a position in
    // this list.
    static const std::vector<TabPage> list{TabPage::HomePage, TabPage::ForumScreen, TabPage::Favourites,
                                           TabPage::SettingScreen};
    return list;
}

TabBloc::TabBloc(QObject *parent)
    : Bloc(TabState{0, pages().front()}, parent)
{
    on<SetTab>([this](SetTab event) { return onSetTab(event); });
}

QCoro::Task<> TabBloc::onSetTab(SetTab event)
{
    // Only the rail's four destinations send this; anything else is a programming fault.
    if (event.index < 0 || event.index >= int(pages().size()))
        throw std::out_of_range("SetTab: no tab at index " + std::to_string(event.index));
    emitState(TabState{event.index, pages()[std::size_t(event.index)]});
    co_return;
}

namespace {

std::function<QDateTime()> &lastVisitClock()
{
    // Empty until setLastVisitClock installs a clock; localNow then falls back to the system's
    // local time.
    static std::function<QDateTime()> clock;
    return clock;
}

QDateTime localNow()
{
    return lastVisitClock() ? lastVisitClock()() : QDateTime::currentDateTime();
}

// The one armed retry: its connectivity subscription, dropped at the first report
// with a connection.
std::unique_ptr<engine::EventSubscription> &retrySubscription()
{
    // Holds at most one armed retry; replacing or resetting it ends the earlier listening.
    static std::unique_ptr<engine::EventSubscription> subscription;
    // Dropped while the application and its channels still exist.
    static const bool dropAtQuit = [] {
        // Connected once, on the first call, and only if an application object exists at that
        // moment.
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, [] { subscription.reset(); });
        return true;
    }();
    (void)dropAtQuit;
    return subscription;
}

bool stillSignedIn(const firebase_auth::User &user)
{
    // False once the user signed out or someone else signed in, which makes each later step stop
    // without writing.
    return Globals::signedInUser && Globals::signedInUser->uid == user.uid;
}

bool hasConnection(const QVariant &report)
{
    // A report is a list of connection kinds, and any entry other than "none" counts; e.g.
    // ["none"] or an empty list means offline, while ["none", "wifi"] means online.
    for (const QVariant &kind : report.toList()) {
        if (kind.toString() != QLatin1String("none"))
            return true;
    }
    return false;
}

QCoro::Task<> retryUserInfo(firebase_auth::User user)
{
    // The account may have changed while we waited for a connection.
    if (!stillSignedIn(user))
        co_return;
    try {
        // A failure here is only logged; no further retry is armed.
        co_await _loadNetworkDependentUserInfo(user);
    } catch (const std::exception &e) {
        qInfo() << "user data retry failed:" << e.what();
    }
}

preferences::SharedPreferences *prefs()
{
    return locator.get<preferences::SharedPreferences>();
}

} // namespace

void setLastVisitClock(std::function<QDateTime()> clock)
{
    lastVisitClock() = std::move(clock);
}

// QDateTime keeps milliseconds at most, so the last three of the six digits are always zero; e.g.
// 09:30:15.250 is written as 09:30:15.250000 after the date.
QString lastVisitText(const QDateTime &local)
{
    // Six fraction digits (microseconds), the usual form of such texts.
    return local.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("000");
}

std::optional<qint64> parseLastVisit(const QString &text)
{
    // Accepts a date, a T or a space, hours and minutes with optional seconds, and an optional
    // fraction of one to nine digits after a dot or comma; any zone suffix makes the match fail.
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})[T ](\\d{2}:\\d{2}(?::\\d{2})?)(?:[.,](\\d{1,9}))?$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date = QDate::fromString(m.captured(1), Qt::ISODate);
    QString timeText = m.captured(2);
    // Seconds may be missing; "09:30" becomes "09:30:00" so the ISO parse accepts it.
    if (timeText.size() == 5)
        timeText += QStringLiteral(":00");
    const QTime time = QTime::fromString(timeText, Qt::ISODate);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime local(date, time, Qt::LocalTime);
    if (!local.isValid())
        return std::nullopt;
    // The fraction is padded or cut to six digits: "5" gives 500000 µs, and "123456789" gives
    // 123456, so the nanoseconds are dropped.
    const QString fraction = (m.captured(3) + QStringLiteral("000000")).left(6);
    // The time part was parsed without its fraction and has zero milliseconds, so the microseconds
    // are added once here.
    return local.toMSecsSinceEpoch() * 1000 + fraction.toLongLong();
}

QCoro::Task<bool> getUserInfo()
{
    const std::optional<firebase_auth::User> user = co_await firebase_auth::FirebaseAuth::instance()->reloadCurrentUser();
    // With no current user nothing is loaded or cleared, and the call counts as a success.
    if (!user)
        co_return true;
    // Nothing of a previous account is kept for another one.
    Globals::forgetOtherUser(user->uid);
    SignedInUser signedIn;
    signedIn.uid = user->uid;
    signedIn.displayName = user->displayName.value_or(QString());
    signedIn.email = user->email;
    // The user is recorded before any network step, so it stays set even when loading fails.
    Globals::signedInUser = signedIn;
    try {
        co_await _loadNetworkDependentUserInfo(*user);
        co_return true;
    } catch (const std::exception &e) {
        qInfo() << "loading the user data failed:" << e.what();
    }
    // Reached only after a failure; the caller gets false while the retry waits for a connection.
    _retryOnConnectivity(*user);
    co_return false;
}

QCoro::Task<> _loadNetworkDependentUserInfo(firebase_auth::User user)
{
    const firebase_auth::IdTokenResult token = co_await user.getIdTokenResult(false);
    // Checked after each await: a sign-out or account switch during the wait drops this result and
    // every later one.
    if (!stillSignedIn(user))
        co_return;
    Globals::isAdmin = token.claims.value(QStringLiteral("role")).toString() == QLatin1String("admin");

    UserFavourites favourites = co_await retrieveUserFavourites();
    if (!stillSignedIn(user))
        co_return;
    Globals::userFavourites() = std::move(favourites);

    const bool changed = co_await checkLastVisit();
    if (!stillSignedIn(user))
        co_return;
    Globals::showBadge().setValue(changed);
}

void _retryOnConnectivity(firebase_auth::User user)
{
    // A newer failure replaces an older retry: only the latest user's data is wanted.
    retrySubscription().reset();
    // Shared by the copies of the lambda, so only the first connected report starts a retry, even
    // if more arrive before the queued reset runs.
    auto fired = std::make_shared<bool>(false);
    auto onReport = [user, fired](const QVariant &report) {
        if (*fired || !hasConnection(report))
            return;
        *fired = true;
        // Dropping the subscription from inside its own delivery is left to the event loop.
        QMetaObject::invokeMethod(qApp, [] { retrySubscription().reset(); }, Qt::QueuedConnection);
        engine::startDetached(retryUserInfo(user), "user data retry");
    };
    try {
        retrySubscription() = engine::EventChannel(channels::kConnectivityStatus).listen(QVariant(), std::move(onReport));
    } catch (const std::exception &e) {
        // Without a connectivity service there is nothing to wait for.
        qWarning() << "no retry of the user data:" << e.what();
    }
}

bool isUserInfoRetryPending()
{
    // True only between arming and the queued reset that follows the first connected report; false
    // when no connectivity channel could be opened.
    return retrySubscription() && retrySubscription()->isActive();
}

QCoro::Task<UserFavourites> retrieveUserFavourites()
{
    UserFavourites favourites = co_await FirestoreRepository::instance().getUserFavourites();
    co_return favourites;
}

QCoro::Task<bool> checkLastVisit()
{
    const std::optional<QString> stored = prefs()->getString(prefkeys::kLastVisit);
    const std::optional<qint64> storedUs = stored ? parseLastVisit(*stored) : std::nullopt;
    // With nothing stored, or text that parseLastVisit rejects, the visit is recorded now and no
    // badge is shown.
    if (!storedUs) {
        // First start (or an unreadable value): no badge, and from now on a visit.
        co_await _updateLastVisit();
        co_return false;
    }
    // If reading the marker throws, the code below is skipped, so the stored visit stays as it
    // was.
    const cloud_firestore::Timestamp marker = co_await FirestoreRepository::instance().getLastChangesInForum();
    // Only a check that succeeded counts as a visit.
    co_await _updateLastVisit();
    // The badge shows only when the forum changed strictly after the stored visit; both values are
    // microseconds since the epoch.
    co_return marker.microsecondsSinceEpoch() > *storedUs;
}

QCoro::Task<> _updateLastVisit()
{
    const QString now = lastVisitText(localNow());
    co_await prefs()->setString(prefkeys::kLastVisit, now);
}
