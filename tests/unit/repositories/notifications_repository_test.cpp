// Notification permission over a fake messaging channel, and local notifications shown
// through the real plug-in.
#include "engine/engine.h"
#include "engine/plugin_registry.h"
#include "lib/core/repositories/notifications_repository.h"
#include "plugins/local_notifications/local_notifications_plugin.h"
#include "tests/support/test_support.h"
#include "tests/unit/repositories/repository_test_support.h"

#include <gtest/gtest.h>

using firebase_messaging::RemoteMessage;
using firebase_messaging::RemoteNotification;
using testing_support::run;

namespace {

// One row of the permission table: the authorization status the fake messaging channel reports,
// and whether the repository should count it as enabled.
struct StatusCase {
    const char *status;
    bool enabled;
};

class PermissionTest : public ::testing::TestWithParam<StatusCase> {
protected:
    // Every call on the messaging channel is answered by this handler, which records the method
    // name in `methods` and replies with a settings map whose authorizationStatus is the current
    // row's status. So the check and the request both see the same status.
    PermissionTest()
    {
        engine::MethodChannel(QString(channels::kMessaging)).setMethodCallHandler([this](engine::MethodCall call) -> QCoro::Task<QVariant> {
            methods << call.method;
            QVariantMap settings;
            settings.insert(QStringLiteral("authorizationStatus"), QString::fromLatin1(GetParam().status));
            co_return settings;
        });
    }
    QStringList methods;
};

// Only "authorized" counts, so "provisional" must give false just like "denied". The recorded list
// pins one channel call per API call, in order: getNotificationSettings for the check, then
// requestPermission for the request.
TEST_P(PermissionTest, OnlyAuthorisedCounts)
{
    EXPECT_EQ(run(NotificationApi::areNotificationsEnabled()), GetParam().enabled);
    EXPECT_EQ(run(NotificationApi::requestNotificationsPermission()), GetParam().enabled);
    EXPECT_EQ(methods, QStringList({QStringLiteral("getNotificationSettings"), QStringLiteral("requestPermission")}));
}

// The name generator turns each status into the test's suffix, so a failure reads like
// Statuses/PermissionTest.OnlyAuthorisedCounts/provisional.
INSTANTIATE_TEST_SUITE_P(Statuses, PermissionTest,
                         ::testing::Values(StatusCase{"authorized", true}, StatusCase{"provisional", false}, StatusCase{"denied", false},
                                           StatusCase{"notDetermined", false}),
                         [](const auto &info) { return std::string(info.param.status); });

class ShowTest : public ::testing::Test {
protected:
    // The real local notifications plug-in is registered on the engine's messenger, so
    // showNotification reaches it. The test then reads back shown(), which is keyed by
    // notification id.
    ShowTest() { plugins::LocalNotificationsPlugin::registerWithRegistrar(registry.registrarForPlugin(QStringLiteral("LocalNotificationsPlugin"))); }
    engine::BasicPluginRegistry registry{engine::Engine::instance()->messenger(), nullptr};
};

TEST_F(ShowTest, ShowsTheMessageAsNotificationOne)
{
    // The notification's title and body must arrive unchanged under id 1.
    RemoteMessage message;
    message.notification = RemoteNotification{QStringLiteral("Керла хаам"), QStringLiteral("Салам")};
    run(NotificationApi::showNotification(message));
    ASSERT_TRUE(plugins::LocalNotificationsPlugin::shown().contains(1));
    EXPECT_EQ(plugins::LocalNotificationsPlugin::shown().value(1).title, QStringLiteral("Керла хаам"));
    EXPECT_EQ(plugins::LocalNotificationsPlugin::shown().value(1).body, QStringLiteral("Салам"));
}

// Two inputs must be refused with std::invalid_argument: a message with no notification at all,
// and one whose notification has a title but no body.
TEST_F(ShowTest, MessageWithoutNotificationOrBodyFails)
{
    RemoteMessage bare;
    EXPECT_THROW(run(NotificationApi::showNotification(bare)), std::invalid_argument);
    RemoteMessage noBody;
    noBody.notification = RemoteNotification{QStringLiteral("t"), std::nullopt};
    EXPECT_THROW(run(NotificationApi::showNotification(noBody)), std::invalid_argument);
}

} // namespace
