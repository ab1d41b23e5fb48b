/*
 * Exercises the messaging backend from several sides: a running program reached over its method
 * channel and opened-messages event channel, the push tool delivering through the program's local
 * socket, messages queued for the next start, permission and topics kept in the data folder, and
 * the checks on requests. Delivery runs from the push tool or a raw socket line into
 * MessagingService, which emits messageOpened; in RunningProgram the plugin forwards that to the
 * kMessagingOpened stream, whose listener appends to m_opened. errorCode turns a thrown
 * MessagingError or PlatformException into its code string, so refusals can be compared as text.
 * PushSocket tests talk to MessagingService directly and send from a second thread, because the
 * sender blocks while the program's socket is served on the test thread's event loop.
 */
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
#include <QLocalServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "backend/accounts/tokens.h"

#include <sys/stat.h>
#include <unistd.h>

using backend::messaging::MessagingError;
using backend::messaging::MessagingService;
using testing_support::PushResult;
using testing_support::push;
using testing_support::run;

namespace {

// Runs f and returns the code of a MessagingError or PlatformException it throws, or "(no error)"
// when f returns. Any other exception passes through.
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

// Registering the plugin connects the messaging method channel and the opened stream to
// m_messenger. m_messenger is declared before m_registry, which takes its address, so it is built
// first.
class RunningProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        plugins::FirebaseMessagingPlugin::registerWithRegistrar(m_registry.registrarForPlugin(QStringLiteral("FirebaseMessagingPlugin")));
        m_subscription = engine::EventChannel(channels::kMessagingOpened, &m_messenger).listen({}, [this](const QVariant &m) { m_opened << m.toMap(); });
    }
    // Invokes on the kMessaging channel and waits. A refusal arrives as a thrown exception, which
    // errorCode reads.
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
    // Subscribing first is what lets the topic=chechen push through. The dailyKic push below is
    // refused because it was never subscribed.
    call(QStringLiteral("subscribeToTopic"), QVariantMap{{QStringLiteral("topic"), QStringLiteral("chechen")}});

    // "--open" has the message opened at once rather than shown as a notification.
    const PushResult delivered = push({QStringLiteral("--open"), QStringLiteral("topic=chechen"), QStringLiteral("type=3"), QStringLiteral("questionId=Q1"),
                                       QStringLiteral("title=Новый вопрос"), QStringLiteral("body=Хьо мичахь ву?")});
    EXPECT_EQ(delivered.exitCode, 0) << delivered.output.toStdString();
    ASSERT_TRUE(testing_support::waitUntil([&] { return m_opened.size() == 1; }));
    const QVariantMap message = m_opened.first();
    // The arguments other than topic, title and body land in data as text, so type is "3", not the
    // number 3.
    EXPECT_EQ(message.value(QStringLiteral("data")).toMap(),
              (QVariantMap{{QStringLiteral("type"), QStringLiteral("3")}, {QStringLiteral("questionId"), QStringLiteral("Q1")}}));
    EXPECT_EQ(message.value(QStringLiteral("from")).toString(), QStringLiteral("/topics/chechen"));
    EXPECT_EQ(message.value(QStringLiteral("notification")).toMap().value(QStringLiteral("title")).toString(), QStringLiteral("Новый вопрос"));

    // A direct message needs no topic; a topic this device does not follow is refused.
    EXPECT_EQ(push({QStringLiteral("--open"), QStringLiteral("type=1")}).exitCode, 0);
    const PushResult refused = push({QStringLiteral("--open"), QStringLiteral("topic=dailyKic"), QStringLiteral("type=1")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.output.contains(QStringLiteral("not-subscribed"))) << refused.output.toStdString();
    // "type" with no "=" is malformed: exit code 2, and nothing is delivered.
    const PushResult malformed = push({QStringLiteral("type")});
    EXPECT_EQ(malformed.exitCode, 2);
    // Two openings are expected: the first push and the direct type=1. The refused and malformed
    // pushes add none, and processEvents lets any late delivery arrive before the count is checked
    // again.
    ASSERT_TRUE(testing_support::waitUntil([&] { return m_opened.size() == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_opened.size(), 2);
    EXPECT_EQ(m_opened.last().value(QStringLiteral("data")).toMap().value(QStringLiteral("type")).toString(), QStringLiteral("1"));

    // The program serves one request line per connection and answers a malformed one.
    QLocalSocket socket;
    socket.connectToServer(backend::messaging::pushSocketPath(testing_support::dataDirectory()));
    ASSERT_TRUE(socket.waitForConnected(2000));
    // type is a number here, not text, so the program answers "error invalid-argument" on this
    // connection and opens nothing; the count stays at 2.
    socket.write("{\"open\":true,\"data\":{\"type\":2}}\n");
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
    // A topic containing a space is refused as invalid-argument, as is a subscribe with no
    // arguments at all.
    EXPECT_EQ(errorCode([&] { call(QStringLiteral("subscribeToTopic"), QVariantMap{{QStringLiteral("topic"), QStringLiteral("a b")}}); }),
              QStringLiteral("invalid-argument"));
    EXPECT_EQ(errorCode([&] { call(QStringLiteral("subscribeToTopic")); }), QStringLiteral("invalid-argument"));
    // No message launched this program, so getInitialMessage gives an invalid QVariant.
    EXPECT_FALSE(call(QStringLiteral("getInitialMessage")).isValid());
}

class Messaging : public ::testing::Test {
protected:
    QTemporaryDir m_data;
};

TEST_F(Messaging, WithNoProgramRunningTheMessageLaunchesTheNextStartOnce)
{
    // No program listens on this data folder, so the tool queues the message there and still exits
    // with 0.
    const PushResult queued = push({QStringLiteral("--data-dir"), m_data.path(), QStringLiteral("type=2")});
    ASSERT_EQ(queued.exitCode, 0) << queued.output.toStdString();

    MessagingService service(m_data.path());
    // The first take hands the message out. A second take on the same service, and one on a new
    // service over the same folder, both get nothing, so taking it removes it.
    const auto first = run(service.takeInitialMessage());
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->value(QStringLiteral("data")).toMap().value(QStringLiteral("type")).toString(), QStringLiteral("2"));
    EXPECT_FALSE(run(service.takeInitialMessage()).has_value());
    EXPECT_FALSE(run(MessagingService(m_data.path()).takeInitialMessage()).has_value());

    // A launching message for a topic this device does not follow is not handed out.
    push({QStringLiteral("--data-dir"), m_data.path(), QStringLiteral("topic=newPoemAddedNotification"), QStringLiteral("type=1")});
    // This folder has no subscriptions, so a queued message for a topic must not be handed out,
    // whatever the push above returned.
    EXPECT_FALSE(run(MessagingService(m_data.path()).takeInitialMessage()).has_value());
}

TEST_F(Messaging, PermissionAndTopicsSurviveARestart)
{
    {
        MessagingService service(m_data.path());
        // Permission starts as notDetermined, and requestPermission moves it to authorized.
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
    // Only chechen remains: dailyAlarFr was unsubscribed, and the repeated chechen subscription
    // kept one entry.
    EXPECT_EQ(run(reopened.topics()), QStringList{QStringLiteral("chechen")});
}

// Two services over one data folder stand for two processes: each change is made to what
// the file holds at that moment, so neither undoes the other's.
TEST_F(Messaging, TwoServicesOverOneFolderKeepEachOthersTopics)
{
    MessagingService first(m_data.path());
    MessagingService second(m_data.path());
    // Both services read the empty state before any change, so a later change from either must
    // start from what the file holds then, not from what that service read earlier.
    EXPECT_TRUE(run(first.topics()).isEmpty());
    EXPECT_TRUE(run(second.topics()).isEmpty());
    run(first.subscribeToTopic(QStringLiteral("chechen")));
    run(first.requestPermission());
    run(second.subscribeToTopic(QStringLiteral("dailyKicFr")));
    // An unsubscribe of a topic never subscribed must not drop dailyKicFr, which second added
    // after first last changed anything.
    run(first.unsubscribeFromTopic(QStringLiteral("nothing")));
    MessagingService reopened(m_data.path());
    EXPECT_EQ(run(reopened.topics()), (QStringList{QStringLiteral("chechen"), QStringLiteral("dailyKicFr")}));
    EXPECT_EQ(run(reopened.authorizationStatus()), QStringLiteral("authorized"));
    // first never subscribed dailyKicFr itself yet reports it, so topics reflects the folder, not
    // only first's own changes.
    EXPECT_EQ(run(first.topics()), (QStringList{QStringLiteral("chechen"), QStringLiteral("dailyKicFr")}));
}

TEST(MessagingRequests, AreCheckedBeforeDelivery)
{
    // valid means messageFromRequest returns without throwing.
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
        // A request counts as valid only when errorCode reports "(no error)". An invalid one may
        // throw either error type.
        EXPECT_EQ(errorCode([&] { MessagingService::messageFromRequest(c.request); }) == QStringLiteral("(no error)"), c.valid);
    }
    // Each argument is split at its first "=": topic and title go to their own fields and the rest
    // into data. So "questionId=a=b" keeps "a=b", and "type=" gives an empty text.
    const QVariantMap request = backend::messaging::requestFromArguments(
        {QStringLiteral("topic=chechen"), QStringLiteral("title=T"), QStringLiteral("questionId=a=b"), QStringLiteral("type=")});
    EXPECT_EQ(request.value(QStringLiteral("topic")).toString(), QStringLiteral("chechen"));
    EXPECT_EQ(request.value(QStringLiteral("data")).toMap(),
              (QVariantMap{{QStringLiteral("questionId"), QStringLiteral("a=b")}, {QStringLiteral("type"), QString()}}));
    EXPECT_EQ(request.value(QStringLiteral("notification")).toMap().value(QStringLiteral("title")).toString(), QStringLiteral("T"));
    // An argument with an empty key is refused.
    EXPECT_EQ(errorCode([] { backend::messaging::requestFromArguments({QStringLiteral("=x")}); }), QStringLiteral("invalid-argument"));
}

} // namespace

namespace {

using backend::messaging::SendResult;

// The name the push socket had in the shared temporary folder, which anyone could take.
QString oldPredictableName(const QString &dataDirectory)
{
    // The user id and the first 24 hex digits of the SHA-256 of the data folder's canonical path.
    // The same inputs always give the same name, so another user can compute it and listen under
    // it first.
    return QStringLiteral("lumivar-push-%1-%2").arg(::getuid()).arg(backend::accounts::sha256Hex(QDir(dataDirectory).canonicalPath()).left(24));
}

// lstat gives a link's own mode, not its target's, and only the permission bits are kept. If lstat
// fails, st stays zeroed and the result is 0.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

bool isRealFolder(const QString &path)
{
    struct stat st {};
    // True only for a real directory (lstat does not follow a link) owned by the current user.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// One request line, ended by a newline, that opens a message whose type is the text "2". It is the
// valid form of the number-typed line refused above.
const QByteArray kOpenForum = "{\"open\":true,\"data\":{\"type\":\"2\"}}\n";

class PushSocket : public ::testing::Test {
protected:
    void SetUp() override
    {
        QObject::connect(&m_service, &MessagingService::messageOpened, [this](const QVariantMap &m) { m_opened << m; });
    }
    QString data() const { return m_data.path(); }
    QString folder() const { return QDir(m_data.path()).filePath(QStringLiteral("push")); }
    // Sends as the push tool does, while the event loop serves the program's socket.
    SendResult send(const QByteArray &line, MessagingService::PeerUid peer = {})
    {
        SendResult result;
        bool done = false;
        QThread *thread = QThread::create([&] {
            result = backend::messaging::sendPushRequest(data(), line, peer);
            done = true;
        });
        thread->start();
        testing_support::waitUntil([&] { return thread->isFinished(); }, std::chrono::seconds(10));
        thread->wait();
        delete thread;
        EXPECT_TRUE(done);
        return result;
    }

    QTemporaryDir m_data;
    // Declared after m_data, so the data folder exists when the service is built over it.
    MessagingService m_service{m_data.path()};
    QList<QVariantMap> m_opened;
};

TEST_F(PushSocket, LivesInAPrivateFolderOfTheDataFolder)
{
    ASSERT_TRUE(m_service.startPushServer());
    // The socket is push.sock inside <data>/push.
    EXPECT_EQ(m_service.pushSocket(), QDir(folder()).filePath(QStringLiteral("push.sock")));
    EXPECT_TRUE(isRealFolder(folder()));
    // 0700: read, write and search for the owner only.
    EXPECT_EQ(modeOf(folder()), 0700u);
    EXPECT_EQ(send(kOpenForum).text, QStringLiteral("ok"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return m_opened.size() == 1; }));
}

TEST_F(PushSocket, ASquatterOfTheOldSharedNameHearsNothing)
{
    // Another user took the old name in the shared temporary folder before the program started.
    QLocalServer squatter;
    // Clears any leftover socket file of that name, so the squatter's listen can succeed.
    QLocalServer::removeServer(oldPredictableName(data()));
    ASSERT_TRUE(squatter.listen(oldPredictableName(data())));
    ASSERT_TRUE(m_service.startPushServer());
    // The program and the tool use the socket in the push folder. The squatter gets no connection,
    // even after pending events are processed.
    EXPECT_EQ(send(kOpenForum).kind, SendResult::Kind::Answered);
    ASSERT_TRUE(testing_support::waitUntil([&] { return m_opened.size() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(squatter.hasPendingConnections());
}

TEST_F(PushSocket, ASquatterInThePushFolderLosesItAndTheProgramHasItsOwn)
{
    struct Case {
        const char *name;
        std::function<void(const QString &folder, const QString &elsewhere)> squat;
    };
    // Each case puts something other than a real folder where the push folder goes: a link to
    // another folder, or a plain file.
    const Case cases[] = {
        {"a link to a folder of someone else's", [](const QString &folder, const QString &elsewhere) { ASSERT_TRUE(QFile::link(elsewhere, folder)); }},
        {"a file in its place",
         [](const QString &folder, const QString &) {
             QFile file(folder);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir data, elsewhere;
        const QString folder = QDir(data.path()).filePath(QStringLiteral("push"));
        // The squat happens before the service exists, so startPushServer finds it already in
        // place.
        c.squat(folder, elsewhere.path());
        MessagingService service(data.path());
        int opened = 0;
        QObject::connect(&service, &MessagingService::messageOpened, [&] { ++opened; });
        ASSERT_TRUE(service.startPushServer());
        EXPECT_TRUE(isRealFolder(folder));
        EXPECT_EQ(modeOf(folder), 0700u);
        EXPECT_TRUE(QDir(elsewhere.path()).isEmpty()) << "nothing was made in the squatter's folder";
        // What was there is kept aside, not deleted.
        EXPECT_EQ(QDir(data.path()).entryList({QStringLiteral("push.squatted-*")}, QDir::AllEntries | QDir::System).size(), 1);
        SendResult sent;
        // Sent from another thread for the same reason as in send().
        QThread *thread = QThread::create([&] { sent = backend::messaging::sendPushRequest(data.path(), kOpenForum); });
        thread->start();
        testing_support::waitUntil([&] { return thread->isFinished(); }, std::chrono::seconds(10));
        thread->wait();
        delete thread;
        EXPECT_EQ(sent.text, QStringLiteral("ok"));
        EXPECT_TRUE(testing_support::waitUntil([&] { return opened == 1; }));
    }
}

TEST_F(PushSocket, AListenerOfAnotherUserInThePushFolderIsReplaced)
{
    // nullopt means the folder was made private with no error.
    ASSERT_EQ(backend::messaging::ensurePrivateSocketFolder(folder()), std::nullopt);
    QLocalServer squatter;
    // The squatter listens at the exact socket path before the program starts.
    ASSERT_TRUE(squatter.listen(m_service.pushSocket()));
    // The program's check says the listener there runs as someone else.
    m_service.setPeerUid([](qintptr) { return std::optional<uid_t>(::getuid() + 1); });
    ASSERT_TRUE(m_service.startPushServer());
    // Back to the default check after start, so the send below is judged by the real peer check.
    m_service.setPeerUid({});
    // The program's look at who listened there is all the squatter gets.
    ASSERT_TRUE(testing_support::waitUntil([&] { return squatter.hasPendingConnections(); }));
    delete squatter.nextPendingConnection();
    // After the takeover, the send reaches the program, answers "ok" and opens one message. The
    // squatter gets no further connection.
    EXPECT_EQ(send(kOpenForum).text, QStringLiteral("ok"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return m_opened.size() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(squatter.hasPendingConnections());
}

TEST_F(PushSocket, AnotherProgramOfThisUserKeepsItsSocket)
{
    ASSERT_TRUE(m_service.startPushServer());
    MessagingService second(data());
    int secondOpened = 0;
    QObject::connect(&second, &MessagingService::messageOpened, [&] { ++secondOpened; });
    // The socket already has a listener of the same user, so the second service does not start and
    // leaves it alone. The send reaches the first service only.
    EXPECT_FALSE(second.startPushServer());
    EXPECT_EQ(send(kOpenForum).text, QStringLiteral("ok"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return m_opened.size() == 1; }));
    EXPECT_EQ(secondOpened, 0);
}

TEST_F(PushSocket, NothingIsSentToAListenerOfAnotherUser)
{
    ASSERT_TRUE(m_service.startPushServer());
    // The tool's peer check says the listener runs as someone else, or cannot tell.
    const SendResult refused = send(kOpenForum, [](qintptr) { return std::optional<uid_t>(::getuid() + 1); });
    EXPECT_EQ(refused.kind, SendResult::Kind::OtherUser);
    EXPECT_TRUE(refused.text.contains(QStringLiteral("another user"))) << refused.text.toStdString();
    EXPECT_TRUE(refused.text.contains(QStringLiteral("nothing was sent"))) << refused.text.toStdString();
    // An empty optional, where the check cannot tell, is treated as another user too.
    const SendResult unknown = send(kOpenForum, [](qintptr) { return std::optional<uid_t>(); });
    EXPECT_EQ(unknown.kind, SendResult::Kind::OtherUser);
    QTest::qWait(200);
    EXPECT_TRUE(m_opened.isEmpty()) << "the program was sent nothing";
    // The real check lets the same user through.
    const SendResult sent = send(kOpenForum);
    EXPECT_EQ(sent.kind, SendResult::Kind::Answered);
    EXPECT_EQ(sent.text, QStringLiteral("ok"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return m_opened.size() == 1; }));
}

TEST_F(PushSocket, TheProgramRefusesASenderOfAnotherUser)
{
    ASSERT_TRUE(m_service.startPushServer());
    // The program's own check sees the sender as another user. The sender gets Failed, and nothing
    // is opened.
    m_service.setPeerUid([](qintptr) { return std::optional<uid_t>(::getuid() + 1); });
    const SendResult sent = send(kOpenForum);
    EXPECT_EQ(sent.kind, SendResult::Kind::Failed) << sent.text.toStdString();
    QTest::qWait(200);
    EXPECT_TRUE(m_opened.isEmpty());
}

TEST_F(PushSocket, TheToolSaysWhenNoProgramListens)
{
    // No server was started, so the send reports NoListener.
    const SendResult none = send("{}\n");
    EXPECT_EQ(none.kind, SendResult::Kind::NoListener);
    EXPECT_TRUE(none.text.contains(QStringLiteral("no program is listening"))) << none.text.toStdString();
    // The tool then queues the message for the next start, which creates the file at
    // pendingLaunchMessagePath.
    const PushResult queued = push({QStringLiteral("--data-dir"), data(), QStringLiteral("type=2")});
    EXPECT_EQ(queued.exitCode, 0);
    EXPECT_TRUE(queued.output.contains(QStringLiteral("no program is listening"))) << queued.output.toStdString();
    EXPECT_TRUE(queued.output.contains(QStringLiteral("next start"))) << queued.output.toStdString();
    EXPECT_TRUE(QFile::exists(backend::messaging::pendingLaunchMessagePath(data())));
}

TEST_F(PushSocket, TheToolRefusesAFolderThatIsNotPrivate)
{
    // A folder left open to others is closed again.
    ASSERT_EQ(backend::messaging::ensurePrivateSocketFolder(folder()), std::nullopt);
    // 0x7777 sets every permission flag QFileDevice has, opening the folder to group and others.
    // ensurePrivateSocketFolder brings it back to 0700 and reports no error.
    ASSERT_TRUE(QFile::setPermissions(folder(), QFileDevice::Permissions(0x7777)));
    EXPECT_EQ(backend::messaging::ensurePrivateSocketFolder(folder()), std::nullopt);
    EXPECT_EQ(modeOf(folder()), 0700u);
    // A link in its place: the tool sends nothing through it and writes nothing.
    QTemporaryDir elsewhere;
    QLocalServer listener;
    ASSERT_TRUE(listener.listen(QDir(elsewhere.path()).filePath(QStringLiteral("push.sock"))));
    ASSERT_TRUE(QDir(folder()).removeRecursively());
    ASSERT_TRUE(QFile::link(elsewhere.path(), folder()));
    // A link is not made private in place, so an error is reported. The tool then exits with 1,
    // makes no connection to the listener behind the link and queues nothing.
    EXPECT_NE(backend::messaging::ensurePrivateSocketFolder(folder()), std::nullopt);
    const PushResult unsafe = push({QStringLiteral("--data-dir"), data(), QStringLiteral("--open"), QStringLiteral("type=2")});
    EXPECT_EQ(unsafe.exitCode, 1);
    EXPECT_TRUE(unsafe.output.contains(QStringLiteral("not a folder of its own"))) << unsafe.output.toStdString();
    QCoreApplication::processEvents();
    EXPECT_FALSE(listener.hasPendingConnections());
    EXPECT_FALSE(QFile::exists(backend::messaging::pendingLaunchMessagePath(data())));
}

TEST_F(PushSocket, APathTooLongForASocketIsSaidAtBothEnds)
{
    // A 120-character folder name makes the socket path longer than a Unix socket address can
    // hold. The server does not start, and the tool reports Unsafe and asks for a shorter path.
    const QString deep = QDir(data()).filePath(QString(120, QLatin1Char('d')));
    ASSERT_TRUE(QDir().mkpath(deep));
    MessagingService service(deep);
    EXPECT_FALSE(service.startPushServer());
    const SendResult sent = backend::messaging::sendPushRequest(deep, kOpenForum);
    EXPECT_EQ(sent.kind, SendResult::Kind::Unsafe);
    EXPECT_TRUE(sent.text.contains(QStringLiteral("shorter path"))) << sent.text.toStdString();
}

TEST_F(Messaging, AShownMessageReachesTheOpenedStreamWhenClicked)
{
    MessagingService service(m_data.path());
    QList<QVariantMap> shown, opened;
    // The presenter stands for a notification service: returning true means the message was shown.
    service.setPresenter([&](const QVariantMap &message) {
        shown << message;
        return true;
    });
    QObject::connect(&service, &MessagingService::messageOpened, [&](const QVariantMap &m) { opened << m; });
    const QVariantMap request{{QStringLiteral("data"), QVariantMap{{QStringLiteral("type"), QStringLiteral("2")}}},
                              {QStringLiteral("notification"), QVariantMap{{QStringLiteral("title"), QStringLiteral("Форум")}}}};
    // A presenter that accepts the message makes handleRequest answer "shown", and nothing is
    // opened yet.
    EXPECT_EQ(run(service.handleRequest(request)), QStringLiteral("shown"));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(opened.isEmpty()) << "shown, not opened yet";
    // The click.
    run(service.deliver(shown.first()));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().value(QStringLiteral("data")).toMap().value(QStringLiteral("type")).toString(), QStringLiteral("2"));
    // A topic this device does not follow is not shown either.
    QVariantMap onTopic = request;
    onTopic.insert(QStringLiteral("topic"), QStringLiteral("dailyKic"));
    // The topic check refuses before the presenter is reached, so shown stays at 1.
    EXPECT_EQ(errorCode([&] { run(service.handleRequest(onTopic)); }), QStringLiteral("not-subscribed"));
    EXPECT_EQ(shown.size(), 1);
    // Nowhere to show it: refused, with the way out named.
    service.setPresenter([](const QVariantMap &) { return false; });
    // A presenter that returns false makes handleRequest fail with "unavailable".
    EXPECT_EQ(errorCode([&] { run(service.handleRequest(request)); }), QStringLiteral("unavailable"));
}

} // namespace
