// Loading the signed-in user's data over recording channels: the administrator flag
// from the "role" claim, the favourites, the forum badge and "lastVisit", the one retry
// when a connection comes back, and nothing of one account left for another.
#include "engine/engine.h"
#include "engine/plugin_registry.h"
#include "lib/authentication/user_repository.h"
#include "lib/bottom_navigation/tab_bloc.h"
#include "lib/core/preference_keys.h"
#include "lib/core/utils/globals.h"
#include "lib/main/main.h"
#include "lib/models/favourites_lookup.h"
#include "packages/preferences/shared_preferences.h"
#include "plugins/shared_preferences/shared_preferences_plugin.h"
#include "tests/support/test_support.h"
#include "tests/unit/authentication/fake_channels.h"

#include <gtest/gtest.h>

using auth_test::FakeChannels;
using auth_test::userMap;
using testing_support::run;
using testing_support::waitUntil;

namespace {

// Fixed local times. kNow carries 250 ms so that the fraction of a written visit is non-zero.
const QDateTime kVisit(QDate(2026, 3, 1), QTime(10, 0, 0), Qt::LocalTime);
const QDateTime kNow(QDate(2026, 3, 2), QTime(9, 30, 15, 250), Qt::LocalTime);

// Converts the millisecond count to microseconds, so anything finer than a millisecond is lost.
// For example, kNow's 250 ms becomes a fraction of 250000 microseconds.
qint64 us(const QDateTime &t)
{
    return t.toMSecsSinceEpoch() * 1000;
}

// Built once per process. It registers the preferences plugin on a static registry, waits for the
// instance, and places it in the locator so the code under test and the tests share one object.
preferences::SharedPreferences *prefs()
{
    static preferences::SharedPreferences *instance = [] {
        static engine::BasicPluginRegistry registry(engine::Engine::instance()->messenger(), nullptr);
        plugins::SharedPreferencesPlugin::registerWithRegistrar(registry.registrarForPlugin(QStringLiteral("SharedPreferencesPlugin")));
        preferences::SharedPreferences *p = run(preferences::SharedPreferences::getInstance());
        locator.registerSingleton<preferences::SharedPreferences>(p);
        return p;
    }();
    return instance;
}

// Returns nullopt when no visit is stored under the key.
std::optional<QString> storedVisit()
{
    return prefs()->getString(prefkeys::kLastVisit);
}

// Each test starts with no stored visit, a clock pinned to kNow, user "u1" signed in and the forum
// marker exactly at kVisit.
class UserInfo : public ::testing::Test {
protected:
    UserInfo()
    {
        run(prefs()->remove(prefkeys::kLastVisit));
        Globals::clearUserData();
        setLastVisitClock([] { return kNow; });
        fake.user = userMap(QStringLiteral("u1"), QStringLiteral("aslan@example.org"), QStringLiteral("Aslan"));
        fake.forumMarkerUs = us(kVisit);
    }
    ~UserInfo() override
    {
        // Undoes the clock and favourites-lookup overrides so that later tests use the defaults
        // again.
        setLastVisitClock({});
        models::setFavouritesLookup({});
        Globals::clearUserData();
        // Let a pending retry's listener go before the fake channels do.
        fake.reportConnectivity({QStringLiteral("wifi")});
        // Waits at most 500 ms and does not check the result, so a listener that is still present
        // does not fail the test.
        waitUntil([this] { return fake.connectivityListeners() == 0; }, std::chrono::milliseconds(500));
    }

    FakeChannels fake;
};

// With nobody signed in, the load must report success, touch no global, ask for no token and start
// no connectivity listener.
TEST_F(UserInfo, NobodySignedInGivesTrueAndLeavesEverything)
{
    fake.user.clear();
    Globals::isAdmin = true;
    Globals::userFavourites().addFavourite(UserFavourites::Proverbs, QStringLiteral("p1"));
    Globals::showBadge().setValue(true);
    EXPECT_TRUE(run(getUserInfo()));
    EXPECT_FALSE(Globals::signedInUser);
    EXPECT_TRUE(Globals::isAdmin.value_or(false));
    EXPECT_TRUE(Globals::userFavourites().contains(UserFavourites::Proverbs, QStringLiteral("p1")));
    EXPECT_TRUE(Globals::showBadge().value());
    EXPECT_EQ(fake.count(channels::kFirebaseAuth, QStringLiteral("getIdTokenResult")), 0);
    EXPECT_EQ(fake.connectivityListeners(), 0);
}

// Only the exact string "admin" under "role" counts. Other values, a different case, or an "admin"
// key all give false.
TEST_F(UserInfo, TheAdministratorFlagFollowsTheRoleClaim)
{
    struct Row {
        QVariantMap claims;
        bool admin;
    };
    const Row rows[] = {
        {{}, false},
        {{{QStringLiteral("role"), QStringLiteral("admin")}}, true},
        {{{QStringLiteral("role"), QStringLiteral("user")}}, false},
        {{{QStringLiteral("role"), QStringLiteral("Admin")}}, false},
        {{{QStringLiteral("admin"), true}}, false},
    };
    for (const Row &row : rows) {
        fake.claims = row.claims;
        EXPECT_TRUE(run(getUserInfo()));
        ASSERT_TRUE(Globals::isAdmin.has_value());
        EXPECT_EQ(*Globals::isAdmin, row.admin) << QVariant(row.claims).toString().toStdString();
    }
    // The token is asked for without forcing a refresh.
    EXPECT_EQ(fake.last(channels::kFirebaseAuth, QStringLiteral("getIdTokenResult"))->arguments.value(QStringLiteral("forceRefresh")),
              QVariant(false));
}

// Favourites are read from the store path built from the user's email, then answered through the
// lookup installed here.
TEST_F(UserInfo, TheUserAndFavouritesGoIntoGlobalsAndTheEntriesReadThem)
{
    fake.favourites.insert(QStringLiteral("tarkun"), QStringList{QStringLiteral("7"), QStringLiteral("9")});
    fake.favourites.insert(QStringLiteral("proverbs"), QStringList{QStringLiteral("p3")});
    Globals::installFavouritesLookup();
    // The fixture cleared the globals, so the lookup finds nothing before the load.
    EXPECT_FALSE(models::isInFavourites(models::TarkunFavourite, QStringLiteral("7")));

    EXPECT_TRUE(run(getUserInfo()));
    ASSERT_TRUE(Globals::signedInUser);
    EXPECT_EQ(Globals::signedInUser->uid, QStringLiteral("u1"));
    EXPECT_EQ(Globals::signedInUser->email, QStringLiteral("aslan@example.org"));
    EXPECT_EQ(Globals::signedInUser->displayName, QStringLiteral("Aslan"));
    EXPECT_EQ(Globals::userFavourites().allIds(UserFavourites::TarkunWords), (QStringList{QStringLiteral("7"), QStringLiteral("9")}));
    const auth_test::Call *query = fake.last(channels::kFirestore, QStringLiteral("Query#get"));
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->arguments.value(QStringLiteral("query")).toMap().value(QStringLiteral("path")).toString(),
              QStringLiteral("users/aslan@example.org/favourites"));

    EXPECT_TRUE(models::isInFavourites(models::TarkunFavourite, QStringLiteral("9")));
    EXPECT_TRUE(models::isInFavourites(models::ProverbFavourite, QStringLiteral("p3")));
    EXPECT_FALSE(models::isInFavourites(models::DunhaverFavourite, QStringLiteral("7")));
    // A change in memory is seen at once by the entries.
    Globals::userFavourites().removeFavourite(UserFavourites::TarkunWords, QStringLiteral("9"));
    EXPECT_FALSE(models::isInFavourites(models::TarkunFavourite, QStringLiteral("9")));
}

// A badge is shown only when the marker is strictly after the stored visit. For example, a stored
// fraction of one microsecond equals us(kVisit)+1, so a marker at +1 gives no badge and +2 gives
// one. When no visit is stored, the forum is not read and the visit is still written. A missing
// marker or an unreachable store makes the check throw and leaves the stored visit as it was.
TEST_F(UserInfo, TheForumBadgeAndLastVisit)
{
    const QString visit = lastVisitText(kVisit);
    enum class Outcome { NoBadge, Badge, Fails };
    struct Row {
        const char *what;
        std::optional<QString> stored;
        std::optional<qint64> markerUs;
        bool storeDown;
        Outcome outcome;
        bool visitWritten;
    };
    const Row rows[] = {
        {"first start", std::nullopt, us(kVisit) + 1, false, Outcome::NoBadge, true},
        {"first start, store down", std::nullopt, us(kVisit) + 1, true, Outcome::NoBadge, true},
        {"change at the visit", visit, us(kVisit), false, Outcome::NoBadge, true},
        {"change one microsecond later", visit, us(kVisit) + 1, false, Outcome::Badge, true},
        {"change a second before", visit, us(kVisit) - 1000000, false, Outcome::NoBadge, true},
        {"change a day later", visit, us(kVisit) + 86400LL * 1000000, false, Outcome::Badge, true},
        {"stored with microseconds, change at it", QStringLiteral("2026-03-01T10:00:00.000001"), us(kVisit) + 1, false, Outcome::NoBadge, true},
        {"stored with microseconds, change after it", QStringLiteral("2026-03-01T10:00:00.000001"), us(kVisit) + 2, false, Outcome::Badge, true},
        {"stored without fraction", QStringLiteral("2026-03-01T10:00:00"), us(kVisit) + 1, false, Outcome::Badge, true},
        {"no marker: the check fails, the visit stays", visit, std::nullopt, false, Outcome::Fails, false},
        {"store down: the check fails, the visit stays", visit, us(kVisit) + 1, true, Outcome::Fails, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        if (row.stored)
            run(prefs()->setString(prefkeys::kLastVisit, *row.stored));
        else
            run(prefs()->remove(prefkeys::kLastVisit));
        fake.forumMarkerUs = row.markerUs;
        fake.firestoreFailure = row.storeDown ? QStringLiteral("unavailable") : QString();
        fake.calls.clear();

        // Any std::exception is swallowed, so a failing check leaves badge empty.
        std::optional<bool> badge;
        try {
            badge = run(checkLastVisit());
        } catch (const std::exception &) {
        }
        switch (row.outcome) {
        case Outcome::NoBadge:
            EXPECT_EQ(badge, std::optional<bool>(false));
            break;
        case Outcome::Badge:
            EXPECT_EQ(badge, std::optional<bool>(true));
            break;
        case Outcome::Fails:
            EXPECT_FALSE(badge.has_value());
            break;
        }
        // The clock is pinned to kNow, so a written visit is always the text of kNow.
        EXPECT_EQ(storedVisit(), row.visitWritten ? std::optional<QString>(lastVisitText(kNow)) : row.stored);
        // A first start does not ask the forum at all.
        if (!row.stored) {
            EXPECT_EQ(fake.count(channels::kFirestore, QStringLiteral("DocumentReference#get")), 0);
        } else {
            const auth_test::Call *read = fake.last(channels::kFirestore, QStringLiteral("DocumentReference#get"));
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(read->arguments.value(QStringLiteral("path")), QVariant(QStringLiteral("lastlyAddedQuestions/chechen")));
        }
    }
}

// The text carries six fraction digits and no zone. Parsing accepts a shorter fraction and a space
// instead of 'T' without seconds. It rejects a bare date, an empty string, month 13 and words.
TEST(LastVisitText, LocalIsoWithoutZoneAndItsParse)
{
    EXPECT_EQ(lastVisitText(kNow), QStringLiteral("2026-03-02T09:30:15.250000"));
    EXPECT_EQ(parseLastVisit(lastVisitText(kNow)), std::optional<qint64>(us(kNow)));
    struct Row {
        const char *text;
        bool valid;
    };
    const Row rows[] = {{"2026-03-02T09:30:15.25", true}, {"2026-03-02 09:30", true}, {"2026-03-02", false},
                        {"", false},  {"2026-13-02T09:30:15", false}, {"yesterday", false}};
    for (const Row &row : rows)
        EXPECT_EQ(parseLastVisit(QLatin1String(row.text)).has_value(), row.valid) << row.text;
    // ".25" reads as 250 ms, the same instant as kNow.
    EXPECT_EQ(parseLastVisit(QStringLiteral("2026-03-02T09:30:15.25")), std::optional<qint64>(us(kNow)));
}

// The stored visit is kVisit and the marker 5 microseconds later. A failed marker read must
// neither show the badge nor write the visit, so the next successful load still shows it.
TEST_F(UserInfo, ABadgeIsShownFromTheLoadAndAFailedCheckKeepsIt)
{
    run(prefs()->setString(prefkeys::kLastVisit, lastVisitText(kVisit)));
    fake.forumMarkerUs = us(kVisit) + 5;
    // The marker cannot be read: the load fails, the visit is not counted...
    fake.failMethod.insert(QStringLiteral("DocumentReference#get"), QStringLiteral("unavailable"));
    EXPECT_FALSE(run(getUserInfo()));
    EXPECT_FALSE(Globals::showBadge().value());
    // ...so the next start still shows the badge.
    fake.failMethod.clear();
    EXPECT_TRUE(run(getUserInfo()));
    EXPECT_TRUE(Globals::showBadge().value());
    EXPECT_EQ(storedVisit(), std::optional<QString>(lastVisitText(kNow)));
}

// The load fails at the favourites read, after the user and the administrator flag are already
// set. One connectivity listener must then wait for a single retry.
TEST_F(UserInfo, AFailureKeepsEarlierStepsAndRetriesOnceWhenAConnectionReturns)
{
    fake.claims.insert(QStringLiteral("role"), QStringLiteral("admin"));
    fake.favourites.insert(QStringLiteral("dunhaver"), QStringList{QStringLiteral("d1")});
    fake.firestoreFailure = QStringLiteral("unavailable");

    EXPECT_FALSE(run(getUserInfo()));
    // The user and the administrator flag came before the failing favourites.
    ASSERT_TRUE(Globals::signedInUser);
    EXPECT_EQ(Globals::isAdmin, std::optional<bool>(true));
    EXPECT_TRUE(Globals::userFavourites() == UserFavourites::empty());
    ASSERT_TRUE(waitUntil([this] { return fake.connectivityListeners() == 1; }));
    EXPECT_TRUE(isUserInfoRetryPending());
    const int tokensBefore = fake.count(channels::kFirebaseAuth, QStringLiteral("getIdTokenResult"));

    // The first report (on listening) and any report without a connection change nothing.
    fake.reportConnectivity({QStringLiteral("none")});
    QCoreApplication::processEvents();
    EXPECT_EQ(fake.count(channels::kFirebaseAuth, QStringLiteral("getIdTokenResult")), tokensBefore);
    EXPECT_TRUE(isUserInfoRetryPending());

    // The network is back: one retry loads everything.
    fake.firestoreFailure.clear();
    fake.forumMarkerUs = us(kNow);
    // A report that includes a connection starts exactly one retry: one more token request and a
    // second Query#get. The first Query#get was recorded even though it threw.
    fake.reportConnectivity({QStringLiteral("none"), QStringLiteral("wifi")});
    ASSERT_TRUE(waitUntil([] { return Globals::userFavourites().contains(UserFavourites::DunhaverWords, QStringLiteral("d1")); }));
    // The listener goes away once the retry has run.
    ASSERT_TRUE(waitUntil([this] { return fake.connectivityListeners() == 0; }));
    EXPECT_FALSE(isUserInfoRetryPending());
    EXPECT_EQ(fake.count(channels::kFirebaseAuth, QStringLiteral("getIdTokenResult")), tokensBefore + 1);
    EXPECT_EQ(fake.count(channels::kFirestore, QStringLiteral("Query#get")), 2);

    // Later reports find nobody listening: no second load.
    fake.reportConnectivity({QStringLiteral("ethernet")});
    QCoreApplication::processEvents();
    EXPECT_EQ(fake.count(channels::kFirebaseAuth, QStringLiteral("getIdTokenResult")), tokensBefore + 1);
}

// The retry also fails at the token. After that, no listener remains and a further report starts
// nothing.
TEST_F(UserInfo, AFailedRetryIsNotRepeated)
{
    fake.failMethod.insert(QStringLiteral("getIdTokenResult"), QStringLiteral("network-request-failed"));
    EXPECT_FALSE(run(getUserInfo()));
    ASSERT_TRUE(waitUntil([this] { return fake.connectivityListeners() == 1; }));
    fake.reportConnectivity({QStringLiteral("wifi")});
    // A count of 2 means the first load plus one retry.
    ASSERT_TRUE(waitUntil([this] { return fake.count(channels::kFirebaseAuth, QStringLiteral("getIdTokenResult")) == 2; }));
    ASSERT_TRUE(waitUntil([this] { return fake.connectivityListeners() == 0; }));
    EXPECT_FALSE(isUserInfoRetryPending());
    fake.reportConnectivity({QStringLiteral("wifi")});
    QCoreApplication::processEvents();
    EXPECT_EQ(fake.count(channels::kFirebaseAuth, QStringLiteral("getIdTokenResult")), 2);
}

// Removing the stream handler leaves nothing to listen to. The failure is still reported as false,
// and no retry is pending.
TEST_F(UserInfo, WithoutAConnectivityServiceAFailureIsStillFalse)
{
    engine::EventChannel(QString(channels::kConnectivityStatus)).setStreamHandler(nullptr);
    fake.firestoreFailure = QStringLiteral("unavailable");
    EXPECT_FALSE(run(getUserInfo()));
    EXPECT_FALSE(isUserInfoRetryPending());
}

// Signs out before the connection returns. The retry must then write nothing, and a token count
// still at 1 shows it asked for no token.
TEST_F(UserInfo, ARetryWritesNothingOnceTheUserSignedOut)
{
    fake.claims.insert(QStringLiteral("role"), QStringLiteral("admin"));
    fake.favourites.insert(QStringLiteral("tarkun"), QStringList{QStringLiteral("t1")});
    fake.failMethod.insert(QStringLiteral("getIdTokenResult"), QStringLiteral("network-request-failed"));
    EXPECT_FALSE(run(getUserInfo()));
    ASSERT_TRUE(waitUntil([this] { return fake.connectivityListeners() == 1; }));

    Auth auth;
    run(auth.signOut());
    fake.failMethod.clear();
    fake.reportConnectivity({QStringLiteral("wifi")});
    ASSERT_TRUE(waitUntil([this] { return fake.connectivityListeners() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(Globals::signedInUser);
    EXPECT_FALSE(Globals::isAdmin.value_or(false));
    EXPECT_TRUE(Globals::userFavourites() == UserFavourites::empty());
    EXPECT_EQ(fake.count(channels::kFirebaseAuth, QStringLiteral("getIdTokenResult")), 1);
}

// The first load gives admin, favourites and a badge. A second account whose token request fails
// must end with its own uid and every other piece of data back at empty.
TEST_F(UserInfo, AnotherAccountStartsFromNothing)
{
    fake.claims.insert(QStringLiteral("role"), QStringLiteral("admin"));
    fake.favourites.insert(QStringLiteral("tarkun"), QStringList{QStringLiteral("t1")});
    run(prefs()->setString(prefkeys::kLastVisit, lastVisitText(kVisit)));
    fake.forumMarkerUs = us(kVisit) + 1;
    EXPECT_TRUE(run(getUserInfo()));
    EXPECT_TRUE(Globals::showBadge().value());

    // Another account whose token cannot be had: nothing of the first one remains.
    fake.user = userMap(QStringLiteral("u2"), QStringLiteral("malika@example.org"));
    fake.failMethod.insert(QStringLiteral("getIdTokenResult"), QStringLiteral("network-request-failed"));
    EXPECT_FALSE(run(getUserInfo()));
    ASSERT_TRUE(Globals::signedInUser);
    EXPECT_EQ(Globals::signedInUser->uid, QStringLiteral("u2"));
    EXPECT_FALSE(Globals::isAdmin.value_or(false));
    EXPECT_TRUE(Globals::userFavourites() == UserFavourites::empty());
    EXPECT_FALSE(Globals::showBadge().value());
}

} // namespace
