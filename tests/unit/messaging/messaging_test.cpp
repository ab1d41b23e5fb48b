#include "backend/messaging/messaging_service.h"
#include "backend/messaging/push_channel.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "engine/plugin_registry.h"
#include "plugins/channel_names.h"
#include "plugins/firebase_messaging/firebase_messaging_plugin.h"
#include "tests/support/push_tool.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

using backend::messaging::MessagingError;
using backend::messaging::MessagingService;
using testing_support::PushResult;
using testing_support::push;
using testing_support::run;

namespace {

QString errorCode(const std::function<void()> &f)
{
    try {
        f();
    } catch (const MessagingError &e) {
        return e.code();
    } catch (const engine::PlatformException &e) {
        return e.code();
    }
    return QStringLiteral("(no error)");
}

class RunningProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        plugins::FirebaseMessagingPlugin::registerWithRegistrar(m_registry.registrarForPlugin(QStringLiteral("FirebaseMessagingPlugin")));
        m_subscription = engine::EventChannel(channels::kMessagingOpened, &m_messenger).listen({}, [this](const QVariant &m) { m_opened << m.toMap(); });
    }
    QVariant call(const QString &method, const QVariant &args = {})
    {
        return run(engine::MethodChannel(channels::kMessaging, &m_messenger).invokeMethod(method, args));
    }

    engine::BinaryMessenger m_messenger;
    engine::BasicPluginRegistry m_registry{&m_messenger, nullptr};
    std::unique_ptr<engine::EventSubscription> m_subscription;
    QList<QVariantMap> m_opened;
};

TEST_F(RunningProgram, APushReachesTheOpenedMessagesStream)
{
    call(QStringLiteral("subscribeToTopic"), QVariantMap{{QStringLiteral("topic"), QStringLiteral("chechen")}});

    const PushResult delivered = push({QStringLiteral("topic=chechen"), QStringLiteral("type=3"), QStringLiteral("questionId=Q1"),
                                       QStringLiteral("title=Новый вопрос"), QStringLiteral("body=Хьо мичахь ву?")});
    EXPECT_EQ(delivered.exitCode, 0) << delivered.output.toStdString();
    ASSERT_TRUE(testing_support::waitUntil([&] { return m_opened.size() == 1; }));
    const QVariantMap message = m_opened.first();
    EXPECT_EQ(message.value(QStringLiteral("data")).toMap(),
              (QVariantMap{{QStringLiteral("type"), QStringLiteral("3")}, {QStringLiteral("questionId"), QStringLiteral("Q1")}}));
    EXPECT_EQ(message.value(QStringLiteral("from")).toString(), QStringLiteral("/topics/chechen"));
    EXPECT_EQ(message.value(QStringLiteral("notification")).toMap().value(QStringLiteral("title")).toString(), QStringLiteral("Новый вопрос"));

    // A direct message needs no topic; a topic this device does not follow is refused.
    EXPECT_EQ(push({QStringLiteral("type=1")}).exitCode, 0);
    const PushResult refused = push({QStringLiteral("topic=dailyKic"), QStringLiteral("type=1")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.output.contains(QStringLiteral("not-subscribed"))) << refused.output.toStdString();
    const PushResult malformed = push({QStringLiteral("type")});
    EXPECT_EQ(malformed.exitCode, 2);
    ASSERT_TRUE(testing_support::waitUntil([&] { return m_opened.size() == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_opened.size(), 2);
    EXPECT_EQ(m_opened.last().value(QStringLiteral("data")).toMap().value(QStringLiteral("type")).toString(), QStringLiteral("1"));

    // The program serves one request line per connection and answers a malformed one.
    QLocalSocket socket;
    socket.connectToServer(backend::messaging::pushServerName(testing_support::dataDirectory()));
    ASSERT_TRUE(socket.waitForConnected(2000));
    socket.write("{\"data\":{\"type\":2}}\n");
    QByteArray answer;
    ASSERT_TRUE(testing_support::waitUntil([&] {
        answer += socket.readAll();
        return answer.contains('\n');
    }));
    EXPECT_TRUE(answer.startsWith("error invalid-argument")) << answer.toStdString();
    EXPECT_EQ(m_opened.size(), 2);
}

TEST_F(RunningProgram, PermissionAndTopicsThroughTheChannel)
{
    EXPECT_EQ(call(QStringLiteral("requestPermission")).toMap().value(QStringLiteral("authorizationStatus")).toString(), QStringLiteral("authorized"));
    EXPECT_EQ(call(QStringLiteral("getNotificationSettings")).toMap().value(QStringLiteral("authorizationStatus")).toString(), QStringLiteral("authorized"));
    EXPECT_EQ(errorCode([&] { call(QStringLiteral("subscribeToTopic"), QVariantMap{{QStringLiteral("topic"), QStringLiteral("a b")}}); }),
              QStringLiteral("invalid-argument"));
    EXPECT_EQ(errorCode([&] { call(QStringLiteral("subscribeToTopic")); }), QStringLiteral("invalid-argument"));
    EXPECT_FALSE(call(QStringLiteral("getInitialMessage")).isValid());
}

class Messaging : public ::testing::Test {
protected:
    QTemporaryDir m_data;
};

TEST_F(Messaging, WithNoProgramRunningTheMessageLaunchesTheNextStartOnce)
{
    const PushResult queued = push({QStringLiteral("--data-dir"), m_data.path(), QStringLiteral("type=2")});
    ASSERT_EQ(queued.exitCode, 0) << queued.output.toStdString();

    MessagingService service(m_data.path());
    const auto first = run(service.takeInitialMessage());
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->value(QStringLiteral("data")).toMap().value(QStringLiteral("type")).toString(), QStringLiteral("2"));
    EXPECT_FALSE(run(service.takeInitialMessage()).has_value());
    EXPECT_FALSE(run(MessagingService(m_data.path()).takeInitialMessage()).has_value());

    // A launching message for a topic this device does not follow is not handed out.
    push({QStringLiteral("--data-dir"), m_data.path(), QStringLiteral("topic=newPoemAddedNotification"), QStringLiteral("type=1")});
    EXPECT_FALSE(run(MessagingService(m_data.path()).takeInitialMessage()).has_value());
}

TEST_F(Messaging, PermissionAndTopicsSurviveARestart)
{
    {
        MessagingService service(m_data.path());
        EXPECT_EQ(run(service.authorizationStatus()), QStringLiteral("notDetermined"));
        EXPECT_EQ(run(service.requestPermission()), QStringLiteral("authorized"));
        run(service.subscribeToTopic(QStringLiteral("dailyAlarFr")));
        run(service.subscribeToTopic(QStringLiteral("chechen")));
        run(service.subscribeToTopic(QStringLiteral("chechen")));
        run(service.unsubscribeFromTopic(QStringLiteral("dailyAlarFr")));
        run(service.unsubscribeFromTopic(QStringLiteral("dailyKic"))); // not subscribed: nothing to do
    }
    MessagingService reopened(m_data.path());
    EXPECT_EQ(run(reopened.authorizationStatus()), QStringLiteral("authorized"));
    EXPECT_EQ(run(reopened.topics()), QStringList{QStringLiteral("chechen")});
}

TEST(MessagingRequests, AreCheckedBeforeDelivery)
{
    struct Case {
        const char *name;
        QVariantMap request;
        bool valid;
    };
    const Case cases[] = {
        {"data only", {{QStringLiteral("data"), QVariantMap{{QStringLiteral("type"), QStringLiteral("1")}}}}, true},
        {"empty", {}, true},
        {"notification", {{QStringLiteral("notification"), QVariantMap{{QStringLiteral("title"), QStringLiteral("t")}}}}, true},
        {"topic", {{QStringLiteral("topic"), QStringLiteral("dailyAlarEn")}}, true},
        {"bad topic", {{QStringLiteral("topic"), QStringLiteral("../x")}}, false},
        {"empty topic", {{QStringLiteral("topic"), QString()}}, false},
        {"data not a map", {{QStringLiteral("data"), QStringLiteral("type=1")}}, false},
        {"data value not a text", {{QStringLiteral("data"), QVariantMap{{QStringLiteral("type"), 1}}}}, false},
        {"title not a text", {{QStringLiteral("notification"), QVariantMap{{QStringLiteral("title"), QVariantList{}}}}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorCode([&] { MessagingService::messageFromRequest(c.request); }) == QStringLiteral("(no error)"), c.valid);
    }
    const QVariantMap request = backend::messaging::requestFromArguments(
        {QStringLiteral("topic=chechen"), QStringLiteral("title=T"), QStringLiteral("questionId=a=b"), QStringLiteral("type=")});
    EXPECT_EQ(request.value(QStringLiteral("topic")).toString(), QStringLiteral("chechen"));
    EXPECT_EQ(request.value(QStringLiteral("data")).toMap(),
              (QVariantMap{{QStringLiteral("questionId"), QStringLiteral("a=b")}, {QStringLiteral("type"), QString()}}));
    EXPECT_EQ(request.value(QStringLiteral("notification")).toMap().value(QStringLiteral("title")).toString(), QStringLiteral("T"));
    EXPECT_EQ(errorCode([] { backend::messaging::requestFromArguments({QStringLiteral("=x")}); }), QStringLiteral("invalid-argument"));
}

} // namespace
