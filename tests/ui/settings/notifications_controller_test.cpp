// The push switches and the language against the embedded messaging service: which
// topics each switch and language subscribes and unsubscribes, in which order, what is
// stored, and what a refused permission leaves alone.
#include "lib/core/preference_keys.h"
#include "lib/settings/controller/notifications_controller.h"
#include "packages/firebase_messaging/firebase_messaging.h"
#include "tests/ui/settings/settings_world.h"

#include <QTemporaryDir>

#include <vector>

using namespace settings_test;

namespace {

// Before each test the stored language and the three subscription flags are removed, so every test
// starts with nothing stored.
class NotificationsController : public ::testing::Test {
protected:
    static void SetUpTestSuite() { installSettingsBackEnd(); }
    void SetUp() override
    {
        window.show();
        for (const QString &key : {prefkeys::kLocale, prefkeys::kDailyAlar, prefkeys::kDailyKic, prefkeys::kNewPoemSub})
            run(prefs()->remove(key));
    }
    // An empty code removes the key, which means nothing is stored and the interface's language
    // applies.
    void setStoredLocale(const QString &code)
    {
        if (code.isEmpty())
            run(prefs()->remove(prefkeys::kLocale));
        else
            run(prefs()->setString(prefkeys::kLocale, code));
    }

    Window window;
};

// The exact calls of each daily subject, switched on and off, for each stored language
// (nothing stored: the interface's language, English here; codes compare exactly).
TEST_F(NotificationsController, EachSwitchAndLanguageSendsItsOrderedTopicCalls)
{
    // When a switch is on, the two other language variants are unsubscribed and then the chosen
    // one is subscribed. When it is off, all three are unsubscribed. Only "fr" and "en" pick a
    // suffixed topic; "ru", "no" and "FR" all fall back to the plain topic.
    const struct {
        QString locale;
        bool enabled;
        QStringList alar;
    } cases[] = {
        {QStringLiteral("fr"), true, {QStringLiteral("-dailyAlar"), QStringLiteral("-dailyAlarEn"), QStringLiteral("+dailyAlarFr")}},
        {QStringLiteral("en"), true, {QStringLiteral("-dailyAlar"), QStringLiteral("-dailyAlarFr"), QStringLiteral("+dailyAlarEn")}},
        {QStringLiteral("ru"), true, {QStringLiteral("-dailyAlarEn"), QStringLiteral("-dailyAlarFr"), QStringLiteral("+dailyAlar")}},
        {QStringLiteral("no"), true, {QStringLiteral("-dailyAlarEn"), QStringLiteral("-dailyAlarFr"), QStringLiteral("+dailyAlar")}},
        {QString(), true, {QStringLiteral("-dailyAlar"), QStringLiteral("-dailyAlarFr"), QStringLiteral("+dailyAlarEn")}},
        {QStringLiteral("FR"), true, {QStringLiteral("-dailyAlarEn"), QStringLiteral("-dailyAlarFr"), QStringLiteral("+dailyAlar")}},
        {QStringLiteral("fr"), false, {QStringLiteral("-dailyAlar"), QStringLiteral("-dailyAlarEn"), QStringLiteral("-dailyAlarFr")}},
        {QStringLiteral("en"), false, {QStringLiteral("-dailyAlar"), QStringLiteral("-dailyAlarEn"), QStringLiteral("-dailyAlarFr")}},
        {QStringLiteral("ru"), false, {QStringLiteral("-dailyAlar"), QStringLiteral("-dailyAlarEn"), QStringLiteral("-dailyAlarFr")}},
        {QStringLiteral("no"), false, {QStringLiteral("-dailyAlar"), QStringLiteral("-dailyAlarEn"), QStringLiteral("-dailyAlarFr")}},
        {QString(), false, {QStringLiteral("-dailyAlar"), QStringLiteral("-dailyAlarEn"), QStringLiteral("-dailyAlarFr")}},
        {QStringLiteral("FR"), false, {QStringLiteral("-dailyAlar"), QStringLiteral("-dailyAlarEn"), QStringLiteral("-dailyAlarFr")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale.toStdString() + (c.enabled ? " on" : " off"));
        setStoredLocale(c.locale);
        // The second subject's expected calls come from the first by renaming, e.g. "+dailyAlarFr"
        // becomes "+dailyKicFr".
        QStringList kic = c.alar;
        kic.replaceInStrings(QStringLiteral("dailyAlar"), QStringLiteral("dailyKic"));
        {
            // Each TopicCalls lives in its own block, so it records only the three calls of that
            // request.
            TopicCalls topics;
            run(requestPermission(c.enabled, notifications::kExpressionOfDay));
            ASSERT_TRUE(topics.waitFor(3)) << topics.calls.join(QLatin1Char(' ')).toStdString();
            EXPECT_EQ(topics.calls, c.alar);
            EXPECT_EQ(prefs()->getBool(prefkeys::kDailyAlar), c.enabled);
        }
        {
            TopicCalls topics;
            run(requestPermission(c.enabled, notifications::kProverbOfDay));
            ASSERT_TRUE(topics.waitFor(3)) << topics.calls.join(QLatin1Char(' ')).toStdString();
            EXPECT_EQ(topics.calls, kic);
            EXPECT_EQ(prefs()->getBool(prefkeys::kDailyKic), c.enabled);
        }
        // A language change applies the same rule, storing nothing.
        run(prefs()->remove(prefkeys::kDailyAlar));
        // The refresh takes an explicit code, so the case with nothing stored is skipped here.
        if (!c.locale.isEmpty()) {
            TopicCalls topics;
            run(refreshDailyExpression(c.enabled, c.locale));
            ASSERT_TRUE(topics.waitFor(3));
            EXPECT_EQ(topics.calls, c.alar);
            EXPECT_FALSE(prefs()->containsKey(prefkeys::kDailyAlar));
        }
        // The service holds the last word of each topic: at most one daily topic, the chosen one.
        const QStringList subscribed = run(backend::messaging::MessagingService::shared().topics());
        QStringList daily;
        for (const QString &topic : subscribed)
            if (topic.startsWith(QLatin1String("dailyAlar")))
                daily << topic;
        // mid(1) drops the sign from the last expected call: "+dailyAlarFr" gives "dailyAlarFr".
        // When the switch is off, no daily topic remains.
        EXPECT_EQ(daily, c.enabled ? QStringList{c.alar.last().mid(1)} : QStringList{});
    }
}

TEST_F(NotificationsController, TheNewPoemSwitchSubscribesItsOneTopicAndStoresTheFlag)
{
    // The sequence on, off, on shows that each request flips both the topic and the stored flag.
    for (const bool enabled : {true, false, true}) {
        SCOPED_TRACE(enabled);
        TopicCalls topics;
        run(requestPermission(enabled, notifications::kNewPoem));
        ASSERT_TRUE(topics.waitFor(1));
        EXPECT_EQ(topics.calls, QStringList{(enabled ? QStringLiteral("+") : QStringLiteral("-")) + QStringLiteral("newPoemAddedNotification")});
        EXPECT_EQ(prefs()->getBool(prefkeys::kNewPoemSub), enabled);
        EXPECT_EQ(run(backend::messaging::MessagingService::shared().topics()).contains(QStringLiteral("newPoemAddedNotification")), enabled);
    }
}

TEST_F(NotificationsController, ATypeWithoutSubjectDoesNothingAfterThePermission)
{
    TopicCalls topics;
    // Types 3 and 0 name no subject: no topic call is made and no flag is stored.
    run(requestPermission(true, 3));
    run(requestPermission(true, 0));
    EXPECT_TRUE(topics.waitFor(0));
    for (const QString &key : {prefkeys::kDailyAlar, prefkeys::kDailyKic, prefkeys::kNewPoemSub})
        EXPECT_FALSE(prefs()->containsKey(key)) << key.toStdString();
}

TEST_F(NotificationsController, ARefusedPermissionStoresNothingAndCallsNoTopic)
{
    TopicCalls topics;
    {
        // The denying stub records which messaging methods were asked for. Each type, even when
        // turning off, asks for the settings and then for the permission, and shows the denied
        // message.
        DenyingMessaging denied;
        for (const int type : {notifications::kExpressionOfDay, notifications::kProverbOfDay, notifications::kNewPoem}) {
            SCOPED_TRACE(type);
            denied.calls.clear();
            run(requestPermission(false, type));
            // Asked about, then asked for, and nothing else: turning off asks as well.
            EXPECT_EQ(denied.calls, (QStringList{QStringLiteral("getNotificationSettings"), QStringLiteral("requestPermission")}));
            EXPECT_EQ(window.snackText(), localization::tr(QStringLiteral("notificationsAccesDeniedGoToSettingAndChange")));
        }
    }
    // Checked after the denying stub is gone: no topic call reached the recorder and no flag was
    // stored.
    EXPECT_TRUE(topics.waitFor(0));
    for (const QString &key : {prefkeys::kDailyAlar, prefkeys::kDailyKic, prefkeys::kNewPoemSub})
        EXPECT_FALSE(prefs()->containsKey(key)) << key.toStdString();
}

// Calls sent one after the other without waiting take effect in the order sent: the
// last one of a topic decides, also for a service that has not read its state yet.
TEST(MessagingTopicOrder, TheLastCallOfATopicWins)
{
    // This plain TEST installs the back end itself. All tasks are created before any is run. Five
    // subscribe/unsubscribe pairs leave dailyKic out; subscribe, unsubscribe, subscribe leaves
    // dailyAlarFr in.
    installSettingsBackEnd();
    QTemporaryDir directory;
    backend::messaging::MessagingService fresh(directory.path());
    std::vector<QCoro::Task<>> calls;
    for (int i = 0; i < 5; ++i) {
        calls.push_back(fresh.subscribeToTopic(QStringLiteral("dailyKic")));
        calls.push_back(fresh.unsubscribeFromTopic(QStringLiteral("dailyKic")));
    }
    calls.push_back(fresh.subscribeToTopic(QStringLiteral("dailyAlarFr")));
    calls.push_back(fresh.unsubscribeFromTopic(QStringLiteral("dailyAlarFr")));
    calls.push_back(fresh.subscribeToTopic(QStringLiteral("dailyAlarFr")));
    for (QCoro::Task<> &call : calls)
        run(std::move(call));
    EXPECT_EQ(run(fresh.topics()), QStringList{QStringLiteral("dailyAlarFr")});
    // And what was stored is what a new service reads.
    backend::messaging::MessagingService again(directory.path());
    EXPECT_EQ(run(again.topics()), QStringList{QStringLiteral("dailyAlarFr")});

    // Through the channel, none awaited before the next is sent.
    auto &messaging = firebase_messaging::FirebaseMessaging::instance();
    std::vector<QCoro::Task<>> sent;
    // The same ordering holds through the messaging channel: the final unsubscribe leaves the
    // shared service without the topic.
    sent.push_back(messaging.subscribeToTopic(QStringLiteral("newPoemAddedNotification")));
    sent.push_back(messaging.unsubscribeFromTopic(QStringLiteral("newPoemAddedNotification")));
    sent.push_back(messaging.subscribeToTopic(QStringLiteral("newPoemAddedNotification")));
    sent.push_back(messaging.unsubscribeFromTopic(QStringLiteral("newPoemAddedNotification")));
    for (QCoro::Task<> &call : sent)
        run(std::move(call));
    EXPECT_FALSE(run(backend::messaging::MessagingService::shared().topics()).contains(QStringLiteral("newPoemAddedNotification")));
}

} // namespace
