// The callable functions client: each call's name, region and payload over a recording
// channel, which calls wait, the order of one user's favourites calls, and failures
// shown from the real embedded functions.
#include "backend/documents/document_store.h"
#include "engine/engine.h"
#include "engine/plugin_registry.h"
#include "lib/core/repositories/cloud_functions_repository.h"
#include "plugins/cloud_functions/cloud_functions_plugin.h"
#include "tests/support/test_support.h"
#include "tests/unit/repositories/repository_test_support.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <qcoro/qcorosignal.h>

using repositories_test::RecordingSnackBarHost;
using testing_support::run;
using testing_support::waitUntil;

namespace {

// A function's gate: each open() lets the calls waiting then go on, once its timer of
// no time fires. Awaited through a signal of its own, which has no private tag as
// QTimer::timeout has.
class FunctionGate : public QObject {
    Q_OBJECT
public:
    // Single-shot with no interval, so start() queues one timeout for the next pass of the event
    // loop. Opening again before it fires restarts the timer rather than adding a second timeout,
    // so every call waiting at that moment is released together.
    explicit FunctionGate(QObject *parent)
        : QObject(parent)
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(0);
        // timeout is forwarded to opened, the one signal that every waiting call awaits.
        connect(&m_timer, &QTimer::timeout, this, &FunctionGate::opened);
    }
    void open() { m_timer.start(); }
signals:
    void opened();

private:
    QTimer m_timer;
};

// One call as the channel handler received it, recorded before any gate is awaited.
struct FunctionCall {
    QString name;
    QString region;
    QVariantMap payload;
};

// Stands in for the functions: records each call as it arrives and answers it, at once
// or once the test opens the function's gate.
class FakeFunctions {
public:
    // Installs the handler for the functions channel. answer is a coroutine, so a held call is
    // answered only when its gate opens.
    FakeFunctions()
    {
        engine::MethodChannel(QString(channels::kCloudFunctions)).setMethodCallHandler([this](engine::MethodCall call) {
            return answer(std::move(call));
        });
    }

    // A call still held at the end goes on and ends: a coroutine waiting on a gate that is
    // gone would never be resumed, and its frame would be left behind.
    ~FakeFunctions()
    {
        for (FunctionGate *gate : std::as_const(m_gates))
            gate->open();
        // Waits until every recorded call has been answered. answered is increased before the
        // failure check, so failed calls count too.
        waitUntil([this] { return answered == calls.size(); });
    }

    // Calls of this function wait until open(name).
    void hold(const QString &name)
    {
        // Gates are owned by m_owner and live as long as this object.
        m_gates.insert(name, new FunctionGate(&m_owner));
    }
    // Requires an earlier hold of the same name; for any other name, value() returns a null
    // pointer.
    void open(const QString &name) { m_gates.value(name)->open(); }

    // calls grows when a call arrives and answered grows when it is released. The difference
    // between them is the number of calls still held at a gate.
    QList<FunctionCall> calls;
    int answered = 0;
    QHash<QString, QVariant> answers;
    // A name listed here makes its call throw a "failed-precondition" error with this message,
    // whatever answers holds for it.
    QHash<QString, QString> failures; // name -> message of a "failed-precondition" error

private:
    QCoro::Task<QVariant> answer(engine::MethodCall call)
    {
        // The call is recorded before the gate is awaited, so a held call already shows in calls.
        const QString name = call.argument(QStringLiteral("name")).toString();
        calls.append({name, call.argument(QStringLiteral("region")).toString(), call.argument(QStringLiteral("data")).toMap()});
        if (FunctionGate *gate = m_gates.value(name))
            co_await qCoro(gate, &FunctionGate::opened);
        ++answered;
        if (failures.contains(name))
            throw engine::PlatformException(QStringLiteral("failed-precondition"), failures.value(name));
        // A name with no entry in answers gets an invalid QVariant as its answer.
        co_return answers.value(name);
    }

    QObject m_owner;
    QHash<QString, FunctionGate *> m_gates;
};

class FunctionsTest : public ::testing::Test {
protected:
    QStringList names() const
    {
        QStringList n;
        for (const FunctionCall &c : fake.calls)
            n << c.name;
        return n;
    }

    // fake is built before the repository is used, so its channel handler is in place for every
    // call. snackBars collects the error texts the repository shows.
    FakeFunctions fake;
    RecordingSnackBarHost snackBars;
    CloudFunctionsRepository &repository = CloudFunctionsRepository::instance();
};

// Wraps the value as qint64 so that payload checks can match the number's type as well as its
// value.
QVariant i64(qint64 v)
{
    return QVariant::fromValue(v);
}

// waits says whether the operation's task stays unfinished until its function answers.
struct PayloadCase {
    const char *name;
    std::function<QCoro::Task<>(CloudFunctionsRepository &)> operation;
    const char *function;
    QVariantMap payload;
    bool waits;
};

// Turns revokeToken's Task<bool> into Task<> so all rows share one operation type. The bool result
// is dropped.
QCoro::Task<> ignore(QCoro::Task<bool> task)
{
    co_await std::move(task);
}

std::vector<PayloadCase> payloadCases()
{
    // typeOfFavourite is expected as qint64 3, although the calls below pass the plain number 3.
    const QVariantMap favourite{{QStringLiteral("userEmail"), QStringLiteral("ana@x.org")}, {QStringLiteral("typeOfFavourite"), i64(3)},
                                {QStringLiteral("id"), QStringLiteral("42")}};
    return {
        {"Save", [](auto &r) { return r.saveUserFavouriteData(QStringLiteral("ana@x.org"), 3, QStringLiteral("42")); }, "saveUserFavourite", favourite, true},
        {"Remove", [](auto &r) { return r.unSaveUserFavouriteData(QStringLiteral("ana@x.org"), 3, QStringLiteral("42")); }, "unSaveUserFavourite", favourite, false},
        {"PoemLike", [](auto &r) { return r.incrementLikesOfPoem(QStringLiteral("m1")); }, "onIncrementPoemLikes", {{QStringLiteral("poemId"), QStringLiteral("m1")}}, false},
        {"PoemUnlike", [](auto &r) { return r.decrementLikesOfPoem(QStringLiteral("m1")); }, "onDecrementPoemLikes", {{QStringLiteral("poemId"), QStringLiteral("m1")}}, false},
        {"Locale", [](auto &r) { return r.updateUserLocale(QStringLiteral("ana@x.org"), QStringLiteral("ce")); }, "updateUserLocale",
         {{QStringLiteral("userEmail"), QStringLiteral("ana@x.org")}, {QStringLiteral("locale"), QStringLiteral("ce")}}, false},
        {"Revoke", [](auto &r) { return ignore(r.revokeToken(QStringLiteral("rt-1"))); }, "revokeToken", {{QStringLiteral("refresh_token"), QStringLiteral("rt-1")}}, true},
        {"DeletePost", [](auto &r) { return r.deletePostCall(QStringLiteral("p1")); }, "deletePost", {{QStringLiteral("postId"), QStringLiteral("p1")}}, false},
        {"DeleteComment", [](auto &r) { return r.deleteCommentCall(QStringLiteral("p1"), QStringLiteral("c1")); }, "deleteComment",
         {{QStringLiteral("postId"), QStringLiteral("p1")}, {QStringLiteral("commentId"), QStringLiteral("c1")}}, false},
        {"DeleteReply", [](auto &r) { return r.deleteSubCommentCall(QStringLiteral("p1"), QStringLiteral("c1"), QStringLiteral("r1")); }, "deleteSubComment",
         {{QStringLiteral("postId"), QStringLiteral("p1")}, {QStringLiteral("commentId"), QStringLiteral("c1")}, {QStringLiteral("subCommentId"), QStringLiteral("r1")}},
         false},
    };
}

class PayloadTest : public FunctionsTest, public ::testing::WithParamInterface<PayloadCase> {};

// Every row's function is held first. Whether the task is ready right after the call then shows
// whether the operation waits for an answer. Saving a favourite and revoking a token wait; the
// other operations only start their call.
TEST_P(PayloadTest, SendsItsPayloadAndWaitsOnlyWhenItShould)
{
    const PayloadCase &c = GetParam();
    const QString function = QString::fromLatin1(c.function);
    fake.hold(function);
    // revokeToken shows an error unless its answer is the boolean true, and that error would break
    // the snackbar check at the end.
    fake.answers.insert(QStringLiteral("revokeToken"), true);

    QCoro::Task<> task = c.operation(repository);
    ASSERT_TRUE(waitUntil([&] { return fake.calls.size() == 1; }));
    EXPECT_EQ(fake.calls[0].name, function);
    EXPECT_EQ(fake.calls[0].region, QStringLiteral("europe-central2"));
    EXPECT_EQ(fake.calls[0].payload, c.payload);
    // QVariant equality can match numbers of different types, so the type of typeOfFavourite is
    // compared separately.
    EXPECT_EQ(fake.calls[0].payload.value(QStringLiteral("typeOfFavourite")).typeId(), c.payload.value(QStringLiteral("typeOfFavourite")).typeId());
    // A call that waits is still running while its function has not answered.
    EXPECT_EQ(task.isReady(), !c.waits);

    fake.open(function);
    run(std::move(task));
    // A call that was only started is answered too before its function goes away.
    EXPECT_TRUE(waitUntil([&] { return fake.answered == 1; }));
    EXPECT_TRUE(snackBars.errors.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Calls, PayloadTest, ::testing::ValuesIn(payloadCases()), [](const auto &info) { return std::string(info.param.name); });

// The removal for the same user and entry is queued behind the held save. Its task ends at once,
// yet it reaches the fake only after the save is answered.
TEST_F(FunctionsTest, RemovalMadeDuringASaveReachesTheBackEndAfterIt)
{
    fake.hold(QStringLiteral("saveUserFavourite"));
    QCoro::Task<> save = repository.saveUserFavouriteData(QStringLiteral("ana@x.org"), 1, QStringLiteral("7"));
    QCoro::Task<> removal = repository.unSaveUserFavouriteData(QStringLiteral("ana@x.org"), 1, QStringLiteral("7"));
    EXPECT_TRUE(removal.isReady());
    // Another user's calls do not wait behind Ana's.
    run(repository.unSaveUserFavouriteData(QStringLiteral("zara@x.org"), 1, QStringLiteral("7")));
    ASSERT_TRUE(waitUntil([&] { return fake.calls.size() == 2; }));
    EXPECT_EQ(names(), QStringList({QStringLiteral("saveUserFavourite"), QStringLiteral("unSaveUserFavourite")}));
    EXPECT_EQ(fake.calls[1].payload.value(QStringLiteral("userEmail")).toString(), QStringLiteral("zara@x.org"));

    // Opening the gate lets the save answer, and the queued removal then goes out as the third
    // call.
    fake.open(QStringLiteral("saveUserFavourite"));
    run(std::move(save));
    ASSERT_TRUE(waitUntil([&] { return fake.calls.size() == 3; }));
    EXPECT_EQ(fake.calls[2].name, QStringLiteral("unSaveUserFavourite"));
    EXPECT_EQ(fake.calls[2].payload.value(QStringLiteral("userEmail")).toString(), QStringLiteral("ana@x.org"));
}

// Four quick toggles on one entry. Both saves wait and fail, while the removals are only queued.
// The order shows that each removal still goes out after a failed save.
TEST_F(FunctionsTest, QuickTogglesKeepTheirOrderAndAFailedSaveDoesNotStopTheLine)
{
    fake.hold(QStringLiteral("saveUserFavourite"));
    fake.failures.insert(QStringLiteral("saveUserFavourite"), QStringLiteral("favourites are full"));
    QCoro::Task<> first = repository.saveUserFavouriteData(QStringLiteral("ana@x.org"), 4, QStringLiteral("p"));
    // run returns at once here, because a removal only starts its call; the removal is actually
    // sent after the first save answers.
    run(repository.unSaveUserFavouriteData(QStringLiteral("ana@x.org"), 4, QStringLiteral("p")));
    QCoro::Task<> second = repository.saveUserFavouriteData(QStringLiteral("ana@x.org"), 4, QStringLiteral("p"));
    run(repository.unSaveUserFavouriteData(QStringLiteral("ana@x.org"), 4, QStringLiteral("p")));
    fake.open(QStringLiteral("saveUserFavourite"));
    run(std::move(first));
    // The first save fails, then the removal behind it goes out, then the second save, which waits
    // at the gate again. That makes three calls.
    ASSERT_TRUE(waitUntil([&] { return fake.calls.size() == 3; }));
    // One open() releases only the calls waiting at that moment, so the second save needs a second
    // open.
    fake.open(QStringLiteral("saveUserFavourite"));
    run(std::move(second));
    ASSERT_TRUE(waitUntil([&] { return fake.calls.size() == 4; }));
    EXPECT_EQ(names(), QStringList({QStringLiteral("saveUserFavourite"), QStringLiteral("unSaveUserFavourite"), QStringLiteral("saveUserFavourite"),
                                    QStringLiteral("unSaveUserFavourite")}));
    // Each failed save shows the message once, and the removals show nothing.
    EXPECT_EQ(snackBars.errors, QStringList({QStringLiteral("favourites are full"), QStringLiteral("favourites are full")}));
}

// Three quick taps on a poem's like button: the likes join the signed-in user's line of
// favourites calls, so the six calls reach the back end in the order they were started
// although none is awaited.
TEST_F(FunctionsTest, PoemLikesKeepTheirPlaceAmongTheFavouritesCalls)
{
    // A signed-in user is set for this test and reset at its end.
    Globals::signedInUser = SignedInUser{QStringLiteral("u1"), QStringLiteral("Ana"), QStringLiteral("ana@x.org"), QString()};
    fake.hold(QStringLiteral("saveUserFavourite"));
    const QString id = QStringLiteral("poem1");
    for (int tap = 0; tap < 3; ++tap) {
        const bool like = tap % 2 == 0;
        // Liking and unliking only start their call, so the task is ready straight away.
        QCoro::Task<> count = like ? repository.incrementLikesOfPoem(id) : repository.decrementLikesOfPoem(id);
        EXPECT_TRUE(count.isReady());
        if (like)
            engine::startDetached(repository.saveUserFavouriteData(QStringLiteral("ana@x.org"), 5, id), QStringLiteral("save"));
        else
            run(repository.unSaveUserFavouriteData(QStringLiteral("ana@x.org"), 5, id));
    }
    // The first save holds the line.
    ASSERT_TRUE(waitUntil([&] { return fake.calls.size() == 2; }));
    // One more pass of the event loop shows that nothing slips past the held save: only the first
    // like and the first save are recorded.
    QCoreApplication::processEvents();
    EXPECT_EQ(fake.calls.size(), 2);
    // One open() releases the first save. Everything queued behind it then goes out, up to the
    // third tap's save, which is held again.
    fake.open(QStringLiteral("saveUserFavourite"));
    ASSERT_TRUE(waitUntil([&] { return fake.calls.size() == 6; }));
    // Releases the last save so that all six calls are answered before the test ends.
    fake.open(QStringLiteral("saveUserFavourite"));
    EXPECT_EQ(names(), QStringList({QStringLiteral("onIncrementPoemLikes"), QStringLiteral("saveUserFavourite"), QStringLiteral("onDecrementPoemLikes"),
                                    QStringLiteral("unSaveUserFavourite"), QStringLiteral("onIncrementPoemLikes"), QStringLiteral("saveUserFavourite")}));
    EXPECT_EQ(fake.calls[2].payload, (QVariantMap{{QStringLiteral("poemId"), id}}));
    ASSERT_TRUE(waitUntil([&] { return fake.answered == 6; }));
    Globals::signedInUser.reset();
}

// Only the save waits for its answer, so only its failure is shown. The removal and the post
// deletion fail without a message.
TEST_F(FunctionsTest, FailuresOfCallsThatWaitAreShownAndOthersAreNot)
{
    fake.failures.insert(QStringLiteral("saveUserFavourite"), QStringLiteral("no such entry"));
    fake.failures.insert(QStringLiteral("unSaveUserFavourite"), QStringLiteral("not saved"));
    fake.failures.insert(QStringLiteral("deletePost"), QStringLiteral("not yours"));
    run(repository.saveUserFavouriteData(QStringLiteral("ana@x.org"), 2, QStringLiteral("9")));
    run(repository.unSaveUserFavouriteData(QStringLiteral("ana@x.org"), 2, QStringLiteral("9")));
    run(repository.deletePostCall(QStringLiteral("p1")));
    ASSERT_TRUE(waitUntil([&] { return fake.calls.size() == 3; }));
    // Pending events are processed once, so any late snackbar from the calls that were not awaited
    // is recorded before the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(snackBars.errors, QStringList{QStringLiteral("no such entry")});
}

// showsError says whether exactly one snackbar text is expected.
struct RevokeCase {
    const char *name;
    QVariant answer;
    const char *failure; // "" for none
    bool result;
    bool showsError;
};

class RevokeTest : public FunctionsTest, public ::testing::WithParamInterface<RevokeCase> {};

TEST_P(RevokeTest, GivesTheAnswerOrFalse)
{
    const RevokeCase &c = GetParam();
    fake.answers.insert(QStringLiteral("revokeToken"), c.answer);
    if (*c.failure)
        fake.failures.insert(QStringLiteral("revokeToken"), QString::fromLatin1(c.failure));
    EXPECT_EQ(run(repository.revokeToken(QStringLiteral("rt"))), c.result);
    ASSERT_EQ(snackBars.errors.size(), c.showsError ? 1 : 0);
    if (*c.failure) {
        EXPECT_EQ(snackBars.errors[0], QString::fromLatin1(c.failure));
    }
}

// Only a real boolean true gives true. The text "true" and no answer give false and show an error.
// A failure gives false and shows its message even when the answer would be true.
INSTANTIATE_TEST_SUITE_P(Answers, RevokeTest,
                         ::testing::Values(RevokeCase{"True", true, "", true, false}, RevokeCase{"False", false, "", false, false},
                                           RevokeCase{"Text", QStringLiteral("true"), "", false, true}, RevokeCase{"Nothing", QVariant(), "", false, true},
                                           RevokeCase{"Failed", true, "token unknown", false, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// The gate is never opened while the save runs, so the repository's own time limit ends the call
// and shows DEADLINE_EXCEEDED.
TEST_F(FunctionsTest, SaveThatNeverAnswersTimesOutAndShowsIt)
{
    fake.hold(QStringLiteral("saveUserFavourite"));
    run(repository.saveUserFavouriteData(QStringLiteral("ana@x.org"), 1, QStringLiteral("1")));
    EXPECT_EQ(snackBars.errors, QStringList{QStringLiteral("DEADLINE_EXCEEDED")});
    // The line goes on after the time-out.
    run(repository.unSaveUserFavouriteData(QStringLiteral("ana@x.org"), 1, QStringLiteral("1")));
    EXPECT_TRUE(waitUntil([&] { return fake.calls.size() == 2; }));
    // Opening the gate lets the held call end before the fake is destroyed.
    fake.open(QStringLiteral("saveUserFavourite"));
}

// The embedded functions refuse a caller nobody signed in; the waiting call shows their text.
TEST(FunctionsBackEndTest, RefusalOfTheBackEndIsShown)
{
    // Registers the real functions plugin on the engine's messenger. No caller provider is set, so
    // calls reach it with nobody signed in.
    engine::BasicPluginRegistry registry(engine::Engine::instance()->messenger(), nullptr);
    plugins::CloudFunctionsPlugin::registerWithRegistrar(registry.registrarForPlugin(QStringLiteral("CloudFunctionsPlugin")));
    RecordingSnackBarHost snackBars;
    run(CloudFunctionsRepository::instance().saveUserFavouriteData(QStringLiteral("ana@x.org"), 1, QStringLiteral("1")));
    ASSERT_EQ(snackBars.errors.size(), 1);
    EXPECT_FALSE(snackBars.errors[0].isEmpty());
    // revokeToken is refused too for such a caller, giving false and a second snackbar.
    EXPECT_FALSE(run(CloudFunctionsRepository::instance().revokeToken(QStringLiteral("rt"))));
    EXPECT_EQ(snackBars.errors.size(), 2);
}

// Against the embedded functions: saving, removing at once, then saving another entry
// (which waits behind the removal) leaves only the other entry saved.
TEST(FunctionsBackEndTest, SaveThenQuickRemovalEndsRemoved)
{
    using backend::documents::Caller;
    using backend::documents::DocumentStore;
    engine::BasicPluginRegistry registry(engine::Engine::instance()->messenger(), nullptr);
    plugins::CloudFunctionsPlugin::registerWithRegistrar(registry.registrarForPlugin(QStringLiteral("CloudFunctionsPlugin")));
    // Every call returns the same signed-in caller until the provider is cleared below.
    DocumentStore::setCallerProvider([] { return std::optional<Caller>(Caller(QStringLiteral("u1"), QStringLiteral("ana@x.org"), QStringLiteral("Ana"))); });
    RecordingSnackBarHost snackBars;
    CloudFunctionsRepository &repository = CloudFunctionsRepository::instance();

    QCoro::Task<> save = repository.saveUserFavouriteData(QStringLiteral("ana@x.org"), 1, QStringLiteral("7"));
    // The removal is queued behind the save, and run returns once it has been started.
    run(repository.unSaveUserFavouriteData(QStringLiteral("ana@x.org"), 1, QStringLiteral("7")));
    run(std::move(save));
    // This save waits behind the removal, so by the time it returns, the removal of entry 7 has
    // been applied.
    run(repository.saveUserFavouriteData(QStringLiteral("ana@x.org"), 1, QStringLiteral("8")));
    DocumentStore::setCallerProvider({});

    // The provider has been cleared, so the document is read as the server caller.
    const auto tarkun = run(DocumentStore::shared().get(QStringLiteral("users/ana@x.org/favourites/tarkun"), Caller::server()));
    // Only entry 8 remains, because entry 7 was saved and then removed.
    EXPECT_EQ(tarkun.data.value(QStringLiteral("ids")).toList(), QVariantList{QStringLiteral("8")});
    EXPECT_TRUE(snackBars.errors.isEmpty()) << snackBars.errors.join(QStringLiteral("; ")).toStdString();
}

} // namespace

#include "cloud_functions_repository_test.moc"
