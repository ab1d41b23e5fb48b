// Delivered push messages as desktop notifications, on a session bus of the test's own
// with a notification service that records what it shows and sends the user's click
// back: the message sent with the push tool is shown with its title and body, and only
// a click on it (not a dismissal, not another notification's click) reaches the opened
// messages stream that the home page follows.
#include "backend/messaging/messaging_service.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "engine/plugin_registry.h"
#include "plugins/channel_names.h"
#include "plugins/firebase_messaging/desktop_notifications.h"
#include "plugins/firebase_messaging/firebase_messaging_plugin.h"
#include "tests/support/push_tool.h"
#include "tests/support/test_support.h"
#include "tests/unit/messaging/fake_notification_service.h"

#include <gtest/gtest.h>

#include <QTest>

using testing_support::FakeNotificationService;
using testing_support::PrivateSessionBus;
using testing_support::push;
using testing_support::PushResult;

namespace {

// Started before any test reaches the session bus, so that no test talks to the desktop
// it runs on.
std::unique_ptr<PrivateSessionBus> &sessionBus()
{
    static std::unique_ptr<PrivateSessionBus> bus;
    return bus;
}

class SessionBusEnvironment : public ::testing::Environment {
public:
    void SetUp() override { sessionBus() = std::make_unique<PrivateSessionBus>(); }
    void TearDown() override { sessionBus().reset(); }
};

[[maybe_unused]] const ::testing::Environment *const kSessionBus = ::testing::AddGlobalTestEnvironment(new SessionBusEnvironment);

QString busAddress()
{
    return sessionBus() ? sessionBus()->address() : QString();
}

class Notifications : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(busAddress().isEmpty()) << "dbus-daemon could not start (scripts/install-deps installs it)";
        plugins::FirebaseMessagingPlugin::registerWithRegistrar(m_registry.registrarForPlugin(QStringLiteral("FirebaseMessagingPlugin")));
        m_subscription = engine::EventChannel(channels::kMessagingOpened, &m_messenger).listen({}, [this](const QVariant &m) { m_opened << m.toMap(); });
    }
    QVariant call(const QString &method, const QVariant &args = {})
    {
        return testing_support::run(engine::MethodChannel(channels::kMessaging, &m_messenger).invokeMethod(method, args));
    }

    engine::BinaryMessenger m_messenger;
    engine::BasicPluginRegistry m_registry{&m_messenger, nullptr};
    std::unique_ptr<engine::EventSubscription> m_subscription;
    QList<QVariantMap> m_opened;
};

TEST_F(Notifications, APushIsShownAndItsClickOpensIt)
{
    FakeNotificationService service(busAddress());
    ASSERT_TRUE(service.registered());
    call(QStringLiteral("subscribeToTopic"), QVariantMap{{QStringLiteral("topic"), QStringLiteral("chechen")}});

    const PushResult shown = push({QStringLiteral("topic=chechen"), QStringLiteral("type=3"), QStringLiteral("questionId=Q9"),
                                   QStringLiteral("title=Новый вопрос"), QStringLiteral("body=<b>Хьо</b> & со")});
    EXPECT_EQ(shown.exitCode, 0) << shown.output.toStdString();
    EXPECT_TRUE(shown.output.contains(QStringLiteral("shown as a notification"))) << shown.output.toStdString();
    ASSERT_EQ(service.shown().size(), 1);
    const testing_support::ShownNotification note = service.shown().first();
    EXPECT_EQ(note.appName, QStringLiteral("Lumivar"));
    EXPECT_EQ(note.summary, QStringLiteral("Новый вопрос"));
    EXPECT_EQ(note.body, QStringLiteral("<b>Хьо</b> & со")) << "a service without body markup gets the text as written";
    EXPECT_TRUE(note.actions.contains(QStringLiteral("default")));
    QTest::qWait(100);
    EXPECT_TRUE(m_opened.isEmpty()) << "shown is not opened";

    // Another program's notification clicked: nothing opens.
    service.click(note.id + 50);
    QTest::qWait(200);
    EXPECT_TRUE(m_opened.isEmpty());

    service.click(note.id);
    ASSERT_TRUE(testing_support::waitUntil([&] { return m_opened.size() == 1; }));
    const QVariantMap data = m_opened.first().value(QStringLiteral("data")).toMap();
    EXPECT_EQ(data.value(QStringLiteral("type")).toString(), QStringLiteral("3"));
    EXPECT_EQ(data.value(QStringLiteral("questionId")).toString(), QStringLiteral("Q9"));
    EXPECT_EQ(m_opened.first().value(QStringLiteral("from")).toString(), QStringLiteral("/topics/chechen"));

    // A second click on the same notification opens it once only.
    service.click(note.id);
    QTest::qWait(200);
    EXPECT_EQ(m_opened.size(), 1);

    // A dismissed notification is not opened by a late click.
    ASSERT_EQ(push({QStringLiteral("type=1")}).exitCode, 0);
    ASSERT_EQ(service.shown().size(), 2);
    service.dismiss(service.shown().at(1).id);
    QTest::qWait(100);
    service.click(service.shown().at(1).id);
    QTest::qWait(200);
    EXPECT_EQ(m_opened.size(), 1);

    // A topic this device does not follow is neither shown nor opened.
    const PushResult refused = push({QStringLiteral("topic=dailyKic"), QStringLiteral("type=1")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.output.contains(QStringLiteral("not-subscribed"))) << refused.output.toStdString();
    EXPECT_EQ(service.shown().size(), 2);
}

TEST_F(Notifications, WithoutTheServiceTheToolNamesTheWayOut)
{
    // No notification service on the bus and no tray offscreen.
    const PushResult unshown = push({QStringLiteral("type=1"), QStringLiteral("title=T")});
    EXPECT_EQ(unshown.exitCode, 1);
    EXPECT_TRUE(unshown.output.contains(QStringLiteral("--open"))) << unshown.output.toStdString();
    QTest::qWait(100);
    EXPECT_TRUE(m_opened.isEmpty());
    EXPECT_EQ(push({QStringLiteral("--open"), QStringLiteral("type=1")}).exitCode, 0);
    EXPECT_TRUE(testing_support::waitUntil([&] { return m_opened.size() == 1; }));
}

TEST(DesktopNotifications, AServiceThatReadsMarkupGetsTheTextEscaped)
{
    ASSERT_FALSE(busAddress().isEmpty());
    FakeNotificationService service(busAddress(), {QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup")});
    ASSERT_TRUE(service.registered());
    const QString name = QStringLiteral("notifications-client");
    QList<QVariantMap> opened;
    {
        plugins::DesktopNotifications notifications(QDBusConnection::connectToBus(busAddress(), name), [&](const QVariantMap &m) { opened << m; });
        const QVariantMap message{{QStringLiteral("data"), QVariantMap{{QStringLiteral("type"), QStringLiteral("2")}}},
                                  {QStringLiteral("notification"), QVariantMap{{QStringLiteral("body"), QStringLiteral("<a href=\"x\">x</a> & y")}}}};
        ASSERT_TRUE(notifications.show(message));
        ASSERT_EQ(service.shown().size(), 1);
        EXPECT_EQ(service.shown().first().summary, QStringLiteral("Lumivar")) << "a message without a title is shown under the program's name";
        EXPECT_EQ(service.shown().first().body, QStringLiteral("&lt;a href=&quot;x&quot;&gt;x&lt;/a&gt; &amp; y"));
        service.click(service.shown().first().id);
        ASSERT_TRUE(testing_support::waitUntil([&] { return opened.size() == 1; }));
        EXPECT_EQ(opened.first().value(QStringLiteral("data")).toMap().value(QStringLiteral("type")).toString(), QStringLiteral("2"));
    }
    QDBusConnection::disconnectFromBus(name);
}

} // namespace
