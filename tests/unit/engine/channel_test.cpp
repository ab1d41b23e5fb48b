/*
 * Tests the engine's method and event channels over one in-process BinaryMessenger. A handler set
 * on one channel object answers calls made through another object built with the same name and
 * messenger. The method tests check that nested values survive the round trip and that a reply
 * never arrives inside the call. They also check how missing handlers, unimplemented methods,
 * handler errors and arguments that are not plain data turn into MissingPluginException or
 * PlatformException. The event test follows a stream from the first event to cancellation, and the
 * last test shows that a detached task's failure does not end the program.
 */
#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "engine/task_helpers.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QThread>
#include <qcoro/qcorotimer.h>
#include <QtConcurrent/QtConcurrentRun>

using engine::BinaryMessenger;
using engine::EventChannel;
using engine::MethodCall;
using engine::MethodChannel;
using engine::MissingPluginException;
using engine::PlatformException;
using testing_support::run;
using testing_support::waitUntil;

namespace {

// Serves as the handler for every method test. The names "fail", "crash" and "unknown" each take
// one error path. Any other method is answered with its name and its arguments, so the caller can
// compare what went out with what came back.
QCoro::Task<QVariant> echo(MethodCall call)
{
    if (call.method == QLatin1String("fail"))
        throw PlatformException(QStringLiteral("denied"), QStringLiteral("not for you"), QVariantMap{{QStringLiteral("why"), 42}});
    if (call.method == QLatin1String("crash"))
        throw std::runtime_error("handler broke");
    if (call.method == QLatin1String("unknown"))
        throw engine::NotImplemented();
    co_return QVariantMap{{QStringLiteral("method"), call.method}, {QStringLiteral("args"), call.arguments}};
}

// A coroutine keeps its parameters in its frame (a capturing lambda would not).
QCoro::Task<> callAndMark(const MethodChannel &channel, bool *done)
{
    // The flag is set only once the reply has been awaited, so it shows when the reply actually
    // arrived.
    co_await channel.invokeMethod(QStringLiteral("x"));
    *done = true;
}

// Sleeps for a millisecond before it throws, so the exception is raised after startDetached has
// already returned and can only be caught inside the detached task.
QCoro::Task<int> failLater(bool *ran)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    *ran = true;
    throw std::runtime_error("boom");
}

} // namespace

TEST(MethodChannel, RoundTripOfNestedValues)
{
    BinaryMessenger messenger;
    // The temporary channel object is gone after this statement, yet the handler stays registered
    // on the messenger under "test/echo".
    MethodChannel("test/echo", &messenger).setMethodCallHandler(echo);
    // A map holding a list that holds a map with non-ASCII text, plus a bool, to check both
    // nesting and string encoding.
    const QVariantMap args{{QStringLiteral("list"), QVariantList{1, QVariantMap{{QStringLiteral("deep"), QStringLiteral("ёй")}}}},
                           {QStringLiteral("flag"), true}};
    const QVariantMap reply = run(MethodChannel("test/echo", &messenger).invokeMethod(QStringLiteral("go"), args)).toMap();
    EXPECT_EQ(reply.value(QStringLiteral("method")).toString(), QStringLiteral("go"));
    const QVariantMap back = reply.value(QStringLiteral("args")).toMap();
    EXPECT_TRUE(back.value(QStringLiteral("flag")).toBool());
    EXPECT_EQ(back.value(QStringLiteral("list")).toList().at(1).toMap().value(QStringLiteral("deep")).toString(), QStringLiteral("ёй"));
}

TEST(MethodChannel, ReplyNeverArrivesInsideTheCall)
{
    BinaryMessenger messenger;
    MethodChannel channel("test/echo", &messenger);
    channel.setMethodCallHandler(echo);
    bool done = false;
    // Starting the task runs it until it first suspends; done is still false here, which shows the
    // reply was not delivered synchronously.
    auto task = callAndMark(channel, &done);
    EXPECT_FALSE(done);
    EXPECT_TRUE(waitUntil([&] { return done; }));
}

TEST(MethodChannel, MissingAndFailingHandlersGiveDistinctErrors)
{
    BinaryMessenger messenger;
    MethodChannel("test/echo", &messenger).setMethodCallHandler(echo);

    try {
        // Nothing is registered under "test/nobody", and the exception names both the channel and
        // the method.
        run(MethodChannel("test/nobody", &messenger).invokeMethod(QStringLiteral("go")));
        FAIL() << "expected a missing plug-in";
    } catch (const MissingPluginException &e) {
        EXPECT_EQ(e.channel(), QStringLiteral("test/nobody"));
        EXPECT_EQ(e.method(), QStringLiteral("go"));
    }
    EXPECT_THROW(run(MethodChannel("test/echo", &messenger).invokeMethod(QStringLiteral("unknown"))), MissingPluginException);

    try {
        run(MethodChannel("test/echo", &messenger).invokeMethod(QStringLiteral("fail")));
        FAIL() << "expected a platform error";
    } catch (const PlatformException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("denied"));
        EXPECT_EQ(e.message(), QStringLiteral("not for you"));
        EXPECT_EQ(e.details().toMap().value(QStringLiteral("why")).toInt(), 42);
    }
    try {
        // A std::runtime_error from the handler reaches the caller with code "error" and its
        // what() text as the message.
        run(MethodChannel("test/echo", &messenger).invokeMethod(QStringLiteral("crash")));
        FAIL() << "expected a platform error";
    } catch (const PlatformException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("error"));
        EXPECT_EQ(e.message(), QStringLiteral("handler broke"));
    }
}

TEST(MethodChannel, ArgumentsThatAreNotPlainDataAreRefusedBeforeSending)
{
    BinaryMessenger messenger;
    int calls = 0;
    MethodChannel("test/count", &messenger).setMethodCallHandler([&](MethodCall) -> QCoro::Task<QVariant> {
        ++calls;
        co_return {};
    });
    // A raw pointer cannot be encoded, so the call fails on the caller's side and the handler
    // never runs: calls stays 0.
    EXPECT_THROW(run(MethodChannel("test/count", &messenger).invokeMethod(QStringLiteral("x"), QVariant::fromValue<void *>(&calls))),
                 PlatformException);
    EXPECT_EQ(calls, 0);
}

TEST(EventChannel, DeliversOnTheUiThreadUntilCancelled)
{
    BinaryMessenger messenger;
    // The sink is kept so that the test can push more events, an error and a late event after the
    // first one.
    std::shared_ptr<engine::EventSink> sink;
    int cancels = 0;
    EventChannel("test/stream", &messenger)
        .setStreamHandler(std::make_shared<engine::LambdaStreamHandler>(
            [&](const QVariant &args, const std::shared_ptr<engine::EventSink> &s) {
                sink = s;
                s->success(args);
            },
            [&](const std::shared_ptr<engine::EventSink> &) { ++cancels; }));

    QVariantList received;
    QList<QThread *> threads;
    QString errorCode;
    auto subscription = EventChannel("test/stream", &messenger)
                            .listen(QStringLiteral("hello"),
                                    [&](const QVariant &v) {
                                        received << v;
                                        threads << QThread::currentThread();
                                    },
                                    [&](const PlatformException &e) { errorCode = e.code(); });
    EXPECT_TRUE(received.isEmpty()) << "events are delivered after the call returns";
    ASSERT_TRUE(waitUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received.at(0).toString(), QStringLiteral("hello"));

    // Events sent from another thread still arrive on the UI thread.
    QtConcurrent::run([sink] { sink->success(QVariantMap{{QStringLiteral("n"), 2}}); }).waitForFinished();
    ASSERT_TRUE(waitUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(threads.at(1), QThread::currentThread());
    // An error goes to the second callback, carrying the code given here.
    sink->error(QStringLiteral("oops"));
    ASSERT_TRUE(waitUntil([&] { return !errorCode.isEmpty(); }));
    EXPECT_EQ(errorCode, QStringLiteral("oops"));

    sink->success(3); // queued, then cancelled before delivery: never seen
    // Dropping the subscription calls the cancel handler exactly once, and the queued 3 is
    // discarded. received stays at 2 even after events are processed, and the sink reports itself
    // inactive.
    subscription.reset();
    EXPECT_EQ(cancels, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(received.size(), 2);
    EXPECT_FALSE(sink->isActive());
}

TEST(EventChannel, ListeningWithoutAHandlerIsAMissingPlugin)
{
    BinaryMessenger messenger;
    // With no stream handler registered, listen throws at once, without waiting for a reply.
    EXPECT_THROW(EventChannel("test/none", &messenger).listen({}, [](const QVariant &) {}), MissingPluginException);
}

TEST(TaskHelpers, DetachedFailureIsCaughtNotLost)
{
    bool ran = false;
    // startDetached takes the failing task. The exception thrown after the sleep must be handled
    // inside it rather than escape and terminate the process.
    engine::startDetached(failLater(&ran), QStringLiteral("test task"));
    EXPECT_TRUE(waitUntil([&] { return ran; }));
    QCoreApplication::processEvents(); // reaching here without termination is the point
}
