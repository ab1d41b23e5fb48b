// The poems holder over the embedded store (the real document store plug-in on a test
// messenger): approved poems only, pages of 14 in the three orders with a cursor that
// neither skips nor repeats poems sharing a sort value, events taken one at a time, the
// liked mark and what a failed page leaves behind.
#include "backend/documents/document_store.h"
#include "backend/documents/document_value.h"
#include "engine/plugin_registry.h"
#include "lib/core/utils/globals.h"
#include "lib/poems/bloc/poem_bloc.h"
#include "plugins/cloud_firestore/cloud_firestore_plugin.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>

using backend::documents::Caller;
using backend::documents::DocumentStore;
using backend::documents::timestampValue;
using namespace poems;
using testing_support::run;
using testing_support::waitUntil;

namespace {

constexpr qint64 kStart = 1700000000000000LL; // microseconds
constexpr qint64 kMinute = 60LL * 1000 * 1000;

QVariantMap poemData(int n, bool approved, qint64 likes, qint64 at)
{
    return {{"title", QStringLiteral("Poem %1").arg(n, 2, 10, QLatin1Char('0'))},
            {"author", QStringLiteral("Author")},
            {"poemContent", QStringLiteral("line\\nline")},
            {"isApproved", approved},
            {"likes", likes},
            {"publisherName", QStringLiteral("Ana")},
            {"authorEmail", QStringLiteral("ana@x.org")},
            {"date", timestampValue(at)}};
}

// A holder whose error reports the test can count.
class ObservedPoemBloc : public PoemBloc {
public:
    using PoemBloc::PoemBloc;
    int errors = 0;

protected:
    void onError(std::exception_ptr) override { ++errors; }
};

class PoemsHolder : public ::testing::Test {
protected:
    PoemsHolder()
    {
        plugins::FirestorePlugin::registerWithStore(registry.registrarForPlugin(QStringLiteral("FirestorePlugin")), &store);
        DocumentStore::setCallerProvider([] { return std::optional<Caller>(Caller("u1", "ana@x.org", "Ana")); });
        Globals::installFavouritesLookup();
        Globals::userFavourites() = UserFavourites::empty();
    }
    ~PoemsHolder() override
    {
        DocumentStore::setCallerProvider({});
        Globals::userFavourites() = UserFavourites::empty();
    }

    void seed(QList<std::pair<QString, QVariantMap>> docs) { run(store.bulkInsert(std::move(docs))); }

    // n approved poems with equal likes and equal dates, plus pending ones between them.
    void seedEqual(int approved, int pending = 0)
    {
        QList<std::pair<QString, QVariantMap>> docs;
        for (int i = 0; i < approved; ++i)
            docs.append({QStringLiteral("poems/a%1").arg(i, 2, 10, QLatin1Char('0')), poemData(i, true, 3, kStart)});
        for (int i = 0; i < pending; ++i)
            docs.append({QStringLiteral("poems/b%1").arg(i, 2, 10, QLatin1Char('0')), poemData(100 + i, false, 3, kStart)});
        seed(std::move(docs));
    }

    void send(PoemEvent event) { holder.add(std::move(event)); }
    void settle() { ASSERT_TRUE(waitUntil([&] { return holder.runningHandlers() == 0; })); }
    void fetch(PoemEvent event)
    {
        send(std::move(event));
        settle();
    }
    const PoemSuccess *success() const { return std::get_if<PoemSuccess>(&holder.state()); }
    QStringList ids() const
    {
        QStringList list;
        if (const PoemSuccess *s = success())
            for (const auto &poem : s->poems)
                list << poem->id();
        return list;
    }

    QTemporaryDir dir;
    DocumentStore store{dir.filePath(QStringLiteral("documents.sqlite"))};
    engine::BinaryMessenger messenger;
    engine::BasicPluginRegistry registry{&messenger, nullptr};
    cloud_firestore::FirebaseFirestore firestore{&messenger};
    ObservedPoemBloc holder{firestore};
};

TEST_F(PoemsHolder, WithoutApprovedPoemsTheFirstFetchEndsTheList)
{
    seedEqual(0, 3);
    EXPECT_TRUE(std::holds_alternative<PoemInitial>(holder.state()));
    fetch(PoemFetch{});
    ASSERT_NE(success(), nullptr);
    EXPECT_TRUE(success()->poems.empty());
    EXPECT_FALSE(success()->hasMore);
    EXPECT_FALSE(success()->lastDoc.has_value());
}

TEST_F(PoemsHolder, ExactlyOnePageNeedsOneMoreEmptyReadToEnd)
{
    seedEqual(PoemBloc::kPageSize);
    fetch(PoemFetch{});
    ASSERT_NE(success(), nullptr);
    EXPECT_EQ(success()->poems.size(), 14u);
    EXPECT_TRUE(success()->hasMore);
    const PoemList first = success()->poems;
    const QString last = success()->lastDoc->id();

    fetch(PoemFetch{});
    ASSERT_NE(success(), nullptr);
    EXPECT_EQ(success()->poems, first);
    EXPECT_FALSE(success()->hasMore);
    ASSERT_TRUE(success()->lastDoc.has_value());
    EXPECT_EQ(success()->lastDoc->id(), last) << "an empty page keeps the last document";

    // The list has ended: a poem approved now is not read until the list starts over.
    seed({{QStringLiteral("poems/late"), poemData(99, true, 3, kStart + kMinute)}});
    fetch(PoemFetch{});
    EXPECT_EQ(success()->poems, first);
    send(ReinitializeBloc{});
    fetch(PoemFetch{});
    EXPECT_EQ(ids().first(), QStringLiteral("late"));
}

// 30 approved poems sharing one date and one like count, with pending poems among them:
// every order pages 14, 14 and 2 and shows each approved poem exactly once.
TEST_F(PoemsHolder, EqualSortValuesArePagedWithoutGapsOrRepeats)
{
    seedEqual(30, 6);
    const std::pair<const char *, PoemEvent> orders[] = {
        {"newest first", PoemFetch{}}, {"oldest first", PoemFetchByAscendingDate{}}, {"most liked", PoemFetchByLikes{}}};
    for (const auto &[name, event] : orders) {
        SCOPED_TRACE(name);
        fetch(ReinitializeBloc{});
        EXPECT_TRUE(std::holds_alternative<PoemLoading>(holder.state()));
        const std::size_t sizes[] = {14, 28, 30};
        for (std::size_t size : sizes) {
            fetch(event);
            ASSERT_NE(success(), nullptr);
            EXPECT_EQ(success()->poems.size(), size);
            EXPECT_EQ(success()->hasMore, size != 30);
        }
        const QStringList shown = ids();
        EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()).size(), 30);
        for (const QString &id : shown)
            EXPECT_TRUE(id.startsWith(QLatin1Char('a'))) << "pending poem shown: " << id.toStdString();
    }
}

TEST_F(PoemsHolder, EachEventReadsItsOwnOrder)
{
    // Dates rise with n; likes fall with n except for a tie.
    QList<std::pair<QString, QVariantMap>> docs;
    const qint64 likes[] = {5, 9, 9, 1, 7};
    for (int n = 0; n < 5; ++n)
        docs.append({QStringLiteral("poems/p%1").arg(n), poemData(n, true, likes[n], kStart + n * kMinute)});
    docs.append({QStringLiteral("poems/pending"), poemData(9, false, 100, kStart + 10 * kMinute)});
    seed(std::move(docs));

    fetch(PoemFetch{});
    EXPECT_EQ(ids(), (QStringList{"p4", "p3", "p2", "p1", "p0"}));
    fetch(ReinitializeBloc{});
    fetch(PoemFetchByAscendingDate{});
    EXPECT_EQ(ids(), (QStringList{"p0", "p1", "p2", "p3", "p4"}));
    fetch(ReinitializeBloc{});
    fetch(PoemFetchByLikes{});
    EXPECT_EQ(ids(), (QStringList{"p2", "p1", "p4", "p0", "p3"}));
    EXPECT_FALSE(success()->hasMore);
}

// Poems changed between two pages: an edit of one already shown does not bring it back,
// one withdrawn from approval is not shown, one approved in between comes in its place,
// and the state of the first page keeps its own list throughout.
TEST_F(PoemsHolder, PoemsChangedBetweenPagesAreNeitherRepeatedNorLost)
{
    QList<std::pair<QString, QVariantMap>> docs;
    for (int n = 0; n < 30; ++n)
        docs.append({QStringLiteral("poems/a%1").arg(n, 2, 10, QLatin1Char('0')), poemData(n, true, n % 2, kStart + n * kMinute)});
    docs.append({QStringLiteral("poems/b00"), poemData(50, false, 0, kStart + 3 * kMinute + kMinute / 2)});
    seed(std::move(docs));

    fetch(PoemFetch{});
    ASSERT_NE(success(), nullptr);
    const PoemSuccess first = *success();
    const QStringList firstIds = ids();
    ASSERT_EQ(firstIds.size(), 14);
    EXPECT_EQ(firstIds.first(), QStringLiteral("a29"));
    EXPECT_EQ(firstIds.last(), QStringLiteral("a16"));

    run(store.update(QStringLiteral("poems/a29"), {{"poemContent", QStringLiteral("edited")}, {"likes", qint64(7)}}, Caller::server()));
    run(store.update(QStringLiteral("poems/a16"), {{"likes", qint64(9)}}, Caller::server()));
    run(store.update(QStringLiteral("poems/a05"), {{"isApproved", false}}, Caller::server()));
    run(store.update(QStringLiteral("poems/a10"), {{"likes", qint64(40)}}, Caller::server()));
    run(store.update(QStringLiteral("poems/b00"), {{"isApproved", true}}, Caller::server()));
    while (success()->hasMore)
        fetch(PoemFetch{});

    QStringList wanted = firstIds;
    for (int n = 15; n >= 0; --n) {
        if (n == 5)
            continue;
        wanted << QStringLiteral("a%1").arg(n, 2, 10, QLatin1Char('0'));
        if (n == 4)
            wanted << QStringLiteral("b00");
    }
    EXPECT_EQ(ids(), wanted);
    ASSERT_EQ(first.poems.size(), 14u);
    for (std::size_t i = 0; i < first.poems.size(); ++i)
        EXPECT_EQ(first.poems[i]->id(), firstIds[int(i)]);
}

// The gathered list as states hold it: copies share their poems, and a page appended to
// one list never shows in another.
TEST(PoemListValue, CopiesKeepTheirOwnPoemsAsOthersGrow)
{
    cloud_firestore::FirebaseFirestore firestore(nullptr);
    const cloud_firestore::CollectionReference poems = firestore.collection(QStringLiteral("poems"));
    auto poem = [&](int n) {
        return std::make_shared<Poem>(QStringLiteral("T%1").arg(n), QStringLiteral("A"), std::nullopt, QStringLiteral("c"), std::nullopt,
                                      cloud_firestore::Timestamp(), poems.doc(QStringLiteral("p%1").arg(n)));
    };
    const auto p1 = poem(1), p2 = poem(2), p3 = poem(3), p4 = poem(4);
    PoemList a{p1, p2};
    const PoemList b = a;
    const PoemList::const_iterator firstOfA = a.begin();
    a.push_back(p3);
    EXPECT_EQ(b.size(), 2u);
    EXPECT_EQ(a, (PoemList{p1, p2, p3}));
    EXPECT_TRUE(a.startsWith(b));
    EXPECT_FALSE(b.startsWith(a));

    PoemList c = b; // ends before the shared poems end: grows on its own copy
    c.push_back(p4);
    EXPECT_EQ(c, (PoemList{p1, p2, p4}));
    EXPECT_EQ(a, (PoemList{p1, p2, p3}));
    EXPECT_FALSE(c.startsWith(a));
    EXPECT_FALSE(a == c);

    const PoemList::value_type &held = a.front();
    for (int n = 0; n < 2000; ++n)
        a.push_back(p4);
    EXPECT_EQ(held, p1) << "appending never moves the poems held";
    EXPECT_EQ(*firstOfA, p1);
    EXPECT_EQ(a.end() - a.begin(), 2003);
    EXPECT_EQ(b, (PoemList{p1, p2}));
    EXPECT_THROW(b.at(2), std::out_of_range);
    a.clear();
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(b.size(), 2u);
}

TEST_F(PoemsHolder, EventsSentTogetherAreTakenOneAtATimeInOrder)
{
    seedEqual(30);
    // Three fetches at once gather three different pages.
    send(PoemFetch{});
    send(PoemFetch{});
    send(PoemFetch{});
    EXPECT_EQ(holder.queuedEvents(), 2);
    settle();
    ASSERT_NE(success(), nullptr);
    QStringList shown = ids();
    EXPECT_EQ(shown.size(), 30);
    EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()).size(), 30);
    EXPECT_FALSE(success()->hasMore);

    // A reset between two fetches: the second fetch starts the new list from its first page.
    send(ReinitializeBloc{});
    send(PoemFetchByAscendingDate{});
    send(ReinitializeBloc{});
    send(PoemFetchByLikes{});
    settle();
    ASSERT_NE(success(), nullptr);
    EXPECT_EQ(success()->poems.size(), 14u);
    EXPECT_TRUE(success()->hasMore);
}

TEST_F(PoemsHolder, ResetEmptiesTheListOnceAndEmitsLoadingOnce)
{
    seedEqual(3);
    fetch(PoemFetch{});
    const PoemSuccess before = *success();
    int emitted = 0;
    holder.listen(&holder, [&](const PoemState &) { ++emitted; });
    fetch(ReinitializeBloc{});
    fetch(ReinitializeBloc{});
    EXPECT_EQ(emitted, 1);
    EXPECT_TRUE(std::holds_alternative<PoemLoading>(holder.state()));
    // The state emitted earlier keeps its own list.
    EXPECT_EQ(before.poems.size(), 3u);
    fetch(PoemFetch{});
    EXPECT_EQ(success()->poems.size(), 3u);
}

TEST_F(PoemsHolder, LikedMarkFollowsThePoemFavouritesInMemory)
{
    seedEqual(3);
    Globals::userFavourites().addFavourite(UserFavourites::Poems, QStringLiteral("a01"));
    fetch(PoemFetch{});
    ASSERT_NE(success(), nullptr);
    for (const auto &poem : success()->poems) {
        ASSERT_TRUE(poem->haveILikedThisPoem().has_value());
        EXPECT_EQ(*poem->haveILikedThisPoem(), poem->id() == QLatin1String("a01")) << poem->id().toStdString();
    }
}

TEST_F(PoemsHolder, UnreadablePoemStopsPagingAtItsPageWithoutANewState)
{
    QList<std::pair<QString, QVariantMap>> docs;
    for (int n = 0; n < 20; ++n)
        docs.append({QStringLiteral("poems/p%1").arg(n, 2, 10, QLatin1Char('0')), poemData(n, true, 0, kStart + n * kMinute)});
    QVariantMap broken = poemData(50, true, 0, kStart - kMinute);
    broken.insert("title", 12);
    docs.append({QStringLiteral("poems/broken"), broken}); // the oldest: on the second page
    seed(std::move(docs));

    fetch(PoemFetch{});
    ASSERT_NE(success(), nullptr);
    const PoemSuccess first = *success();
    EXPECT_EQ(first.poems.size(), 14u);
    EXPECT_EQ(holder.errors, 0);

    for (int attempt = 1; attempt <= 2; ++attempt) {
        fetch(PoemFetch{});
        EXPECT_EQ(holder.errors, attempt);
        ASSERT_NE(success(), nullptr);
        EXPECT_TRUE(*success() == first) << "the state stays as it was";
    }
    // Once the document is mended the same page is read again, with nothing lost.
    run(store.update(QStringLiteral("poems/broken"), {{"title", QStringLiteral("Mended")}}, Caller::server()));
    fetch(PoemFetch{});
    EXPECT_EQ(success()->poems.size(), 21u);
    EXPECT_EQ(ids().last(), QStringLiteral("broken"));
}

TEST_F(PoemsHolder, FirstPageThatFailsLeavesTheInitialState)
{
    seedEqual(2);
    QVariantMap broken = poemData(3, true, 0, kStart);
    broken.remove("author");
    seed({{QStringLiteral("poems/noauthor"), broken}});
    fetch(PoemFetch{});
    EXPECT_TRUE(std::holds_alternative<PoemInitial>(holder.state()));
    EXPECT_EQ(holder.errors, 1);

    // A poem without a date is outside the date order altogether, as the store orders.
    run(store.update(QStringLiteral("poems/noauthor"), {{"author", QStringLiteral("A")}, {"date", backend::documents::FieldValue::deleteField()}}, Caller::server()));
    fetch(PoemFetch{});
    EXPECT_EQ(ids(), (QStringList{"a01", "a00"}));
}

} // namespace
