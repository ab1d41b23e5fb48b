// The tab shell's state holder: which of the four tab pages is selected; and the
// loading of the signed-in user's network data (user, administrator flag, favourites,
// forum badge) into Globals, with one retry when connectivity returns.
#pragma once

#include "lib/core/models/user_favourites.h"
#include "packages/bloc/bloc.h"
#include "packages/firebase_auth/firebase_auth.h"

#include <QDateTime>
#include <QString>

#include <functional>

#include <variant>
#include <vector>

// The four pages of the shell. The shell makes a new widget of the page each time it
// is shown (tab_pages.h).
enum class TabPage { HomePage, ForumScreen, Favourites, SettingScreen };

// The pages in rail order, made once at first use.
const std::vector<TabPage> &pages();

struct SetTab {
    int index = 0; // 0 to 3
    bool operator==(const SetTab &) const = default;
};

using TabEvent = std::variant<SetTab>;

struct TabState {
    int index = 0;
    TabPage page = TabPage::HomePage;
    bool operator==(const TabState &) const = default;
};

class TabBloc : public bloc::Bloc<TabEvent, TabState> {
    Q_OBJECT
public:
    explicit TabBloc(QObject *parent = nullptr);

private:
    QCoro::Task<> onSetTab(SetTab event);
};

// Loads the signed-in user's data into Globals. True when nobody is signed in (nothing
// is loaded or reset) or when everything loaded; false after any failure, which arms
// one retry for when a connection comes back.
QCoro::Task<bool> getUserInfo();

// The administrator flag from the ID token's "role" claim, then the favourites, then
// the forum badge, each awaited. Results of earlier steps stay when a later one fails;
// the failure propagates. Nothing is written once another account is signed in.
QCoro::Task<> _loadNetworkDependentUserInfo(firebase_auth::User user);
// Listens to connectivity changes; at the first report with a real connection it stops
// listening and loads the user's data once more, ignoring a failure.
void _retryOnConnectivity(firebase_auth::User user);
// Whether a retry is armed and still waiting for a connection.
bool isUserInfoRetryPending();

QCoro::Task<UserFavourites> retrieveUserFavourites();
// Whether the forum changed after the stored "lastVisit". A first start (nothing
// stored) gives false. "lastVisit" is updated only once the forum's marker was read,
// so a failed check keeps the old visit and the badge shows on the next try.
QCoro::Task<bool> checkLastVisit();
// Stores the clock's local date and time under "lastVisit" (ISO-8601 without a zone).
QCoro::Task<> _updateLastVisit();

// The clock behind "lastVisit"; null restores the system's local clock.
void setLastVisitClock(std::function<QDateTime()> clock);
// "lastVisit" text for a local time, and its parse in microseconds since the epoch
// (nothing when the text is not a local ISO-8601 date-time).
QString lastVisitText(const QDateTime &local);
std::optional<qint64> parseLastVisit(const QString &text);
