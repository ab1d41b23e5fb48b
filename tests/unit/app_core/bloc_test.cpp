/*
 * Unit tests for the bloc package. They check that a cubit drops repeated states and ignores emits
 * after close. They check that a bloc starts a coroutine handler for each added event, and that a
 * handler's thrown error goes to onError. They check that a hydrated cubit writes its state as
 * JSON to a box file and reads it back when constructed. They check that a provider registry
 * builds each provided object only on first lookup. The bloc tests set the pace by opening Gate
 * objects and polling runningHandlers through waitUntil. The hydrated tests install the global
 * storage before making a cubit, and TearDown clears it.
 */
#include "packages/bloc/bloc.h"
#include "packages/bloc/hydrated_cubit.h"
#include "packages/bloc/provider_registry.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <variant>

namespace {

struct Counter {
    int value = 0;
    bool operator==(const Counter &) const = default;
};

// Emits only through set, so each call is one attempted state change.
class CounterCubit : public bloc::Cubit<Counter> {
public:
    CounterCubit() : Cubit(Counter{}) {}
    void set(int v) { emitState(Counter{v}); }
};

// Of 1,1,2,2,2,1,0 only the changes reach the listener: 1, 2, 1, 0. The final 0 is heard because
// the current state is 1 at that point, even though 0 was also the start state. After close,
// set(5) changes neither the state nor the listener's record.
TEST(Cubit, EmitsOnlyStatesUnequalToTheCurrentOne)
{
    CounterCubit cubit;
    QObject context;
    std::vector<int> heard;
    cubit.listen(&context, [&](const Counter &c) { heard.push_back(c.value); });
    for (int v : {1, 1, 2, 2, 2, 1, 0})
        cubit.set(v);
    EXPECT_EQ(heard, (std::vector<int>{1, 2, 1, 0}));
    EXPECT_EQ(cubit.state().value, 0);

    cubit.close();
    cubit.set(5);
    EXPECT_EQ(cubit.state().value, 0);
    EXPECT_EQ(heard.size(), 4u);
}

// A gate a handler waits on, opened by the test.
class Gate : public QObject {
    Q_OBJECT
public:
    void open() { Q_EMIT opened(); }
signals:
    void opened();
};

// Carries the Gate whose opened signal the handler waits for, so the test decides when each load
// finishes.
struct Load {
    QString name;
    Gate *gate;
};
struct Fail {};
using Event = std::variant<Load, Fail>;

struct Loaded {
    QStringList names;
    bool operator==(const Loaded &) const = default;
};

// Registers one handler per alternative of the Event variant, and errors counts the exceptions
// handed to onError.
class LoadBloc : public bloc::Bloc<Event, Loaded> {
public:
    LoadBloc()
        : Bloc(Loaded{})
    {
        on<Load>([this](Load e) { return onLoad(std::move(e)); });
        on<Fail>([this](Fail) { return onFail(); });
    }
    int errors = 0;

protected:
    void onError(std::exception_ptr) override { ++errors; }

private:
    // state() is read only after the gate opens, so each load appends to whatever
    // earlier-finishing handlers left. This is why names end up in opening order rather than add
    // order.
    QCoro::Task<> onLoad(Load e)
    {
        // Held as a QPointer, so a destroyed gate reads as null instead of dangling.
        QPointer<Gate> gate = e.gate;
        co_await qCoro(gate.data(), &Gate::opened);
        Loaded next = state();
        next.names << e.name;
        emitState(std::move(next));
    }
    QCoro::Task<> onFail()
    {
        // The zero-length sleep suspends first, so the exception is thrown from the running
        // coroutine and not during add.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        throw std::runtime_error("lookup failed");
    }
};

// Both loads are running at once. Opening second first makes its handler finish alone with names
// ["second"], and opening first afterwards appends to that, giving ["second", "first"].
TEST(Bloc, TakesEveryEventAtOnceAndHandlersRunConcurrently)
{
    LoadBloc bloc;
    Gate first, second;
    bloc.add(Load{QStringLiteral("first"), &first});
    bloc.add(Load{QStringLiteral("second"), &second});
    EXPECT_EQ(bloc.runningHandlers(), 2); // the second did not wait for the first

    second.open();
    ASSERT_TRUE(testing_support::waitUntil([&] { return bloc.runningHandlers() == 1; }));
    EXPECT_EQ(bloc.state().names, QStringList{QStringLiteral("second")});

    first.open();
    ASSERT_TRUE(testing_support::waitUntil([&] { return bloc.runningHandlers() == 0; }));
    EXPECT_EQ(bloc.state().names, (QStringList{QStringLiteral("second"), QStringLiteral("first")}));
}

// The failure is counted once, and a later load still completes and updates the state without
// adding another error.
TEST(Bloc, AFailingHandlerIsReportedAndLaterEventsStillRun)
{
    LoadBloc bloc;
    bloc.add(Fail{});
    ASSERT_TRUE(testing_support::waitUntil([&] { return bloc.runningHandlers() == 0; }));
    EXPECT_EQ(bloc.errors, 1);

    Gate gate;
    bloc.add(Load{QStringLiteral("after"), &gate});
    gate.open();
    ASSERT_TRUE(testing_support::waitUntil([&] { return bloc.runningHandlers() == 0; }));
    EXPECT_EQ(bloc.state().names, QStringList{QStringLiteral("after")});
    EXPECT_EQ(bloc.errors, 1);
}

// Round-trips through a single "themeInt" key. A missing or non-numeric value makes fromJson
// return nullopt.
struct Theme {
    int index = 0;
    static std::optional<Theme> fromJson(const QJsonObject &o)
    {
        // The check uses isDouble because QJsonValue keeps every JSON number as a double, so a
        // string such as "three" is rejected here.
        if (!o.value(QStringLiteral("themeInt")).isDouble())
            return std::nullopt;
        return Theme{o.value(QStringLiteral("themeInt")).toInt()};
    }
    QJsonObject toJson() const { return {{QStringLiteral("themeInt"), index}}; }
    bool operator==(const Theme &) const = default;
};

class PersistedThemeCubit : public bloc::HydratedCubit<Theme> {
public:
    // The key passed here is the top-level key that the test box contents use for this cubit's
    // state.
    PersistedThemeCubit() : HydratedCubit(QStringLiteral("PersistedThemeCubit"), Theme{}) {}
    void choose(int i) { emitState(Theme{i}); }
};

class HydratedCubitTest : public ::testing::Test {
protected:
    // Clears the global storage so no later test reuses a store that points into this test's
    // deleted temporary directory.
    void TearDown() override { bloc::HydratedStorage::setStorage(nullptr); }
    void openBox() { bloc::HydratedStorage::setStorage(bloc::HydratedStorage::open(dir.path())); }
    // The file the store reads and writes, which the corruption test overwrites directly.
    QString boxFile() const { return QDir(dir.path()).filePath(QStringLiteral("hydrated_box.json")); }
    QTemporaryDir dir;
};

TEST_F(HydratedCubitTest, APersistedStateIsRestoredAfterARestart)
{
    openBox();
    {
        PersistedThemeCubit cubit;
        EXPECT_EQ(cubit.state().index, 0);
        cubit.choose(3);
    }
    bloc::HydratedStorage::setStorage(nullptr); // the process ends
    openBox();
    PersistedThemeCubit restored;
    EXPECT_EQ(restored.state().index, 3);
}

// For each bad file, opening the store must not throw, and the cubit must start at index 0. Then
// choose(2) must survive a reopen, which shows the store writes again after reading bad data.
TEST_F(HydratedCubitTest, AnUnreadableBoxOrSavedStateStartsWithTheDefault)
{
    struct Case {
        const char *what;
        QByteArray content;
    };
    const Case cases[] = {
        {"not JSON", QByteArrayLiteral("{\"PersistedThemeCubit\": {\"themeInt\": 3")},
        {"binary garbage", QByteArray("\x00\xff\x13garbage", 10)},
        {"a JSON array", QByteArrayLiteral("[1, 2, 3]")},
        {"a state of the wrong shape", QByteArrayLiteral("{\"PersistedThemeCubit\": {\"themeInt\": \"three\"}}")},
        {"a state that is not an object", QByteArrayLiteral("{\"PersistedThemeCubit\": 3}")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Storage is dropped before the file is replaced, so the next openBox reads the content
        // written here.
        bloc::HydratedStorage::setStorage(nullptr);
        QFile::remove(boxFile());
        {
            QFile f(boxFile());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        ASSERT_NO_THROW(openBox());
        PersistedThemeCubit cubit;
        EXPECT_EQ(cubit.state().index, 0);
        // The store works again: the next state is kept.
        cubit.choose(2);
        bloc::HydratedStorage::setStorage(nullptr);
        openBox();
        EXPECT_EQ(PersistedThemeCubit().state().index, 2);
    }
}

// Counts its constructions, so the test can tell when the registry actually builds one.
class Holder : public QObject {
public:
    Holder() { ++made; }
    static inline int made = 0;
};
class OtherHolder : public QObject {};

// provide registers types without building anything (made stays 0). The first lookup builds one
// Holder, the second returns the same pointer without building again. An unused provider stays
// unbuilt, and an unprovided type yields null.
TEST(ProviderRegistry, AHolderIsMadeAtItsFirstLookupOnly)
{
    Holder::made = 0;
    bloc::ProviderRegistry registry;
    registry.provide<Holder>();
    registry.provide<OtherHolder>();
    EXPECT_EQ(Holder::made, 0);
    EXPECT_FALSE(registry.isCreated<Holder>());

    Holder *first = registry.lookup<Holder>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Holder::made, 1);
    EXPECT_EQ(registry.lookup<Holder>(), first);
    EXPECT_EQ(Holder::made, 1);
    EXPECT_FALSE(registry.isCreated<OtherHolder>());
    EXPECT_EQ(registry.lookup<QObject>(), nullptr); // not provided
}

} // namespace

#include "bloc_test.moc"
