// The document store over a fresh file: writes, transforms, queries and paging,
// batches and transactions, listeners.
#include "backend/documents/document_database.h"
#include "backend/documents/document_store.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QCborMap>
#include <QCborValue>
#include <QDateTime>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <sqlite3.h>

using namespace backend::documents;
using testing_support::run;
using testing_support::waitUntil;

namespace {

// Each test gets a fresh store in its own temporary directory. All writes and reads use the server
// caller, so these tests exercise storage rather than the access rules.
class StoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Declared after dir so dir exists when the path is built, and is destroyed before dir removes
    // the file's directory.
    std::unique_ptr<DocumentStore> store = std::make_unique<DocumentStore>(dir.filePath(QStringLiteral("documents.sqlite")));
    const Caller server = Caller::server();

    // Returns only the fields; tests that need exists or updateTime call get directly.
    QVariantMap data(const QString &path) { return run(store->get(path, server)).data; }
    // A plain set, which replaces the whole document.
    void put(const QString &path, QVariantMap values) { run(store->set(path, std::move(values), server)); }
};

// Returns the DocumentError code, or "none" when f finishes without one, so a test can also assert
// that no error happened.
QString codeOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const DocumentError &e) {
        return e.code();
    }
    return QStringLiteral("none");
}

// A 64-bit integer variant, the kind integers are read back as.
QVariant i64(qint64 v) { return QVariant::fromValue(v); }

} // namespace

TEST_F(StoreTest, SetGetMergeUpdateDelete)
{
    const QString path = QStringLiteral("users/a@x.org/favourites/tarkun");
    EXPECT_FALSE(run(store->get(path, server)).exists);
    put(path, {{QStringLiteral("ids"), QVariantList{QStringLiteral("1")}}, {QStringLiteral("m"), QVariantMap{{QStringLiteral("a"), 1}}}});
    DocumentSnapshot d = run(store->get(path, server));
    EXPECT_TRUE(d.exists);
    EXPECT_EQ(d.id, QStringLiteral("tarkun"));
    // updateTime is in microseconds since the epoch (ServerTimestampIsTheCommitTime compares it
    // against the clock times 1000).
    EXPECT_GT(d.updateTime, 0);

    QVariantMap merge{{QStringLiteral("m"), QVariantMap{{QStringLiteral("b"), 2}}}, {QStringLiteral("n"), true}};
    // The trailing true asks for a merge: the nested map m gains b and keeps a, and ids, which the
    // merge does not name, stays.
    run(store->set(path, merge, server, true));
    QVariantMap expected{{QStringLiteral("ids"), QVariantList{QStringLiteral("1")}},
                         {QStringLiteral("m"), QVariantMap{{QStringLiteral("a"), i64(1)}, {QStringLiteral("b"), i64(2)}}},
                         {QStringLiteral("n"), true}};
    EXPECT_EQ(data(path), expected);

    // A dotted key in update addresses a nested field, so m.a changes a inside m instead of adding
    // a top-level field named "m.a".
    run(store->update(path, {{QStringLiteral("m.a"), 5}}, server));
    EXPECT_EQ(data(path).value(QStringLiteral("m")).toMap().value(QStringLiteral("a")).toLongLong(), 5);

    // A plain set replaces the whole document.
    put(path, {{QStringLiteral("only"), QStringLiteral("this")}});
    EXPECT_EQ(data(path), (QVariantMap{{QStringLiteral("only"), QStringLiteral("this")}}));

    run(store->remove(path, server));
    EXPECT_FALSE(run(store->get(path, server)).exists);
    // update of a removed document fails with not-found, whereas set would create it.
    EXPECT_EQ(codeOf([&] { run(store->update(path, {{QStringLiteral("x"), 1}}, server)); }), QStringLiteral("not-found"));
}

TEST_F(StoreTest, ValuesKeepTheirKinds)
{
    // One field of each kind: a byte array with a zero byte in it, an invalid variant and a
    // timestamp with microsecond precision.
    const QVariantMap values{{QStringLiteral("int"), i64(3)},
                             {QStringLiteral("double"), 3.0},
                             {QStringLiteral("text"), QStringLiteral("Ӏаьржа")},
                             {QStringLiteral("bytes"), QByteArray("\x00\x01", 2)},
                             {QStringLiteral("null"), QVariant()},
                             {QStringLiteral("flag"), false},
                             {QStringLiteral("time"), timestampValue(1765800000123456LL)}};
    put(QStringLiteral("c/d"), values);
    const QVariantMap read = data(QStringLiteral("c/d"));
    // int and double stay distinct kinds after the round trip, so 3 and 3.0 are not merged into
    // one kind.
    EXPECT_EQ(read.value(QStringLiteral("int")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(read.value(QStringLiteral("double")).typeId(), QMetaType::Double);
    EXPECT_EQ(read.value(QStringLiteral("text")).toString(), QStringLiteral("Ӏаьржа"));
    EXPECT_EQ(read.value(QStringLiteral("bytes")).toByteArray(), QByteArray("\x00\x01", 2));
    EXPECT_TRUE(read.contains(QStringLiteral("null")));
    // The null field keeps its key, and its value must be invalid or null.
    EXPECT_FALSE(read.value(QStringLiteral("null")).isValid() && !read.value(QStringLiteral("null")).isNull());
    EXPECT_EQ(read.value(QStringLiteral("flag")).typeId(), QMetaType::Bool);
    // All six sub-second digits of the timestamp survive.
    EXPECT_EQ(timestampMicros(read.value(QStringLiteral("time"))), 1765800000123456LL);
}

// Same kinds and values all the way down (QVariant's own == takes 3 and 3.0 as equal).
::testing::AssertionResult sameKinds(const QVariant &a, const QVariant &b, const QString &at = QStringLiteral("/"))
{
    // Compares type ids first, then recurses into maps and lists, carrying a path such as
    // /map/inner/ to name the first difference. Only leaves are compared with QVariant's own ==,
    // after their kinds have already matched.
    if (a.typeId() != b.typeId())
        return ::testing::AssertionFailure() << at.toStdString() << ": " << a.typeName() << " vs " << b.typeName();
    if (a.typeId() == QMetaType::QVariantMap) {
        const QVariantMap x = a.toMap(), y = b.toMap();
        // Key lists come back sorted, so a missing or extra key fails before any value is
        // compared.
        if (x.keys() != y.keys())
            return ::testing::AssertionFailure() << at.toStdString() << ": other keys";
        for (auto it = x.cbegin(); it != x.cend(); ++it) {
            if (auto r = sameKinds(it.value(), y.value(it.key()), at + it.key() + QLatin1Char('/')); !r)
                return r;
        }
        return ::testing::AssertionSuccess();
    }
    if (a.typeId() == QMetaType::QVariantList) {
        const QVariantList x = a.toList(), y = b.toList();
        if (x.size() != y.size())
            return ::testing::AssertionFailure() << at.toStdString() << ": other lengths";
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (auto r = sameKinds(x[i], y[i], at + QString::number(i) + QLatin1Char('/')); !r)
                return r;
        }
        return ::testing::AssertionSuccess();
    }
    if (a != b)
        return ::testing::AssertionFailure() << at.toStdString() << ": other values";
    return ::testing::AssertionSuccess();
}

// Stored data is read straight from its bytes as the general CBOR reading would give it,
// for every kind a document holds and for the rare ones that go the general way.
TEST(StoredData, ReadsAsTheGeneralReadingGivesIt)
{
    // Covers both 64-bit limits, an empty string next to empty bytes, an invalid variant next to a
    // nullptr variant, nested empty and non-empty lists and maps, and an empty key.
    const QVariantMap every{{QStringLiteral("int"), i64(3)},
                            {QStringLiteral("negative"), i64(-7)},
                            {QStringLiteral("min"), i64(std::numeric_limits<qint64>::min())},
                            {QStringLiteral("max"), i64(std::numeric_limits<qint64>::max())},
                            {QStringLiteral("double"), 3.0},
                            {QStringLiteral("fraction"), -0.125},
                            {QStringLiteral("text"), QStringLiteral("Ӏаьржа лам")},
                            {QStringLiteral("empty"), QString(QLatin1String(""))},
                            {QStringLiteral("bytes"), QByteArray("\x00\x01", 2)},
                            {QStringLiteral("noBytes"), QByteArray("")},
                            {QStringLiteral("undefined"), QVariant()},
                            {QStringLiteral("null"), QVariant::fromValue(nullptr)},
                            {QStringLiteral("yes"), true},
                            {QStringLiteral("no"), false},
                            {QStringLiteral("time"), timestampValue(1765800000123456LL)},
                            {QStringLiteral("list"), QVariantList{i64(1), QStringLiteral("a"), QVariantList{}, QVariantMap{{QStringLiteral("k"), 2.5}}}},
                            {QStringLiteral("map"), QVariantMap{{QStringLiteral("inner"), QVariantMap{{QStringLiteral("deep"), QVariantList{true}}}}}},
                            {QString(), QStringLiteral("empty key")}};
    // QCborValue encodes a QDateTime and a QUrl as tagged values; these are the rare kinds that
    // decodeStored reads the general way.
    const QVariantMap rare{{QStringLiteral("when"), QDateTime::fromMSecsSinceEpoch(1765800000123LL, Qt::UTC)},
                           {QStringLiteral("where"), QUrl(QStringLiteral("https://x.org/a"))},
                           {QStringLiteral("n"), i64(1)}};
    const QVariantMap cases[] = {every, rare, QVariantMap{}};
    for (const QVariantMap &data : cases) {
        // The reference is QCborValue's own decoding of the same bytes, and decodeStored must
        // agree with it kind for kind; the empty map is checked as well.
        const QByteArray cbor = QCborValue::fromVariant(data).toCbor();
        EXPECT_TRUE(sameKinds(decodeStored(cbor), QCborValue::fromCbor(cbor).toVariant().toMap()));
    }
    // A map keyed by numbers, and cut bytes, go the general way too.
    QCborMap numbered;
    // A map whose key is a number instead of text; decodeStored must give the same result as the
    // general reading.
    numbered.insert(1, QStringLiteral("one"));
    const QByteArray keyed = QCborValue(numbered).toCbor();
    EXPECT_TRUE(sameKinds(decodeStored(keyed), QCborValue::fromCbor(keyed).toVariant().toMap()));
    // The first 40 bytes of a full encoding. Cut input must give whatever partial result
    // QCborValue::fromCbor gives for the same bytes.
    const QByteArray cut = QCborValue::fromVariant(every).toCbor().left(40);
    EXPECT_TRUE(sameKinds(decodeStored(cut), QCborValue::fromCbor(cut).toVariant().toMap()));
}

// Describes one transform: the stored value before, the sentinel sent through update, and the
// expected result.
struct TransformCase {
    const char *name;
    QVariantMap before;
    QString field;
    QVariant transform;
    QVariant expected; // invalid: the field is gone
};

void PrintTo(const TransformCase &c, std::ostream *os) { *os << c.name; }

// Each row runs against a fresh store with only t/doc written.
class TransformTest : public StoreTest, public ::testing::WithParamInterface<TransformCase> {};

TEST_P(TransformTest, ResolvesAgainstTheStoredValue)
{
    const TransformCase &c = GetParam();
    // The before state is written with a plain set, the transform goes through update, and the
    // result is read back with server rights.
    put(QStringLiteral("t/doc"), c.before);
    run(store->update(QStringLiteral("t/doc"), {{c.field, c.transform}}, server));
    const QVariantMap after = data(QStringLiteral("t/doc"));
    if (!c.expected.isValid()) {
        EXPECT_FALSE(after.contains(c.field));
    } else {
        // valuesEqual lets numbers of different kinds compare equal, so a second check requires a
        // double exactly when a double is expected: 1 + 0.5 must become 1.5 as a double, while 4 +
        // 1 stays an integer.
        EXPECT_TRUE(valuesEqual(after.value(c.field), c.expected)) << after.value(c.field).toString().toStdString();
        EXPECT_EQ(after.value(c.field).typeId() == QMetaType::Double, c.expected.typeId() == QMetaType::Double);
    }
}

// Increment treats a missing field or a text field as zero (results 3 and 2), and a decrement may
// go below zero. arrayUnion appends only elements not yet present, arrayRemove drops every copy,
// and deleteField removes the key.
INSTANTIATE_TEST_SUITE_P(
    Transforms, TransformTest,
    ::testing::Values(
        TransformCase{"IncrementInteger", {{QStringLiteral("likes"), i64(4)}}, QStringLiteral("likes"), FieldValue::increment(qint64(1)), i64(5)},
        TransformCase{"DecrementBelowZero", {{QStringLiteral("likes"), i64(0)}}, QStringLiteral("likes"), FieldValue::increment(qint64(-1)), i64(-1)},
        TransformCase{"IncrementMissing", {}, QStringLiteral("likes"), FieldValue::increment(qint64(3)), i64(3)},
        TransformCase{"IncrementText", {{QStringLiteral("likes"), QStringLiteral("x")}}, QStringLiteral("likes"), FieldValue::increment(qint64(2)), i64(2)},
        TransformCase{"IncrementByDouble", {{QStringLiteral("v"), i64(1)}}, QStringLiteral("v"), FieldValue::increment(0.5), 1.5},
        TransformCase{"UnionAddsOnlyNew", {{QStringLiteral("ids"), QVariantList{QStringLiteral("a")}}}, QStringLiteral("ids"),
                      FieldValue::arrayUnion({QStringLiteral("a"), QStringLiteral("b")}), QVariantList{QStringLiteral("a"), QStringLiteral("b")}},
        TransformCase{"UnionOnMissing", {}, QStringLiteral("ids"), FieldValue::arrayUnion({QStringLiteral("a")}), QVariantList{QStringLiteral("a")}},
        TransformCase{"RemoveEveryCopy", {{QStringLiteral("ids"), QVariantList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")}}},
                      QStringLiteral("ids"), FieldValue::arrayRemove({QStringLiteral("a")}), QVariantList{QStringLiteral("b")}},
        TransformCase{"DeleteField", {{QStringLiteral("x"), 1}}, QStringLiteral("x"), FieldValue::deleteField(), QVariant()}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(StoreTest, ServerTimestampIsTheCommitTime)
{
    // Microseconds, to match updateTime; taken before the write, so the stored time may not be
    // earlier.
    const qint64 before = QDateTime::currentMSecsSinceEpoch() * 1000;
    put(QStringLiteral("t/a"), {{QStringLiteral("at"), FieldValue::serverTimestamp()}});
    const DocumentSnapshot d = run(store->get(QStringLiteral("t/a"), server));
    EXPECT_TRUE(isTimestamp(d.data.value(QStringLiteral("at"))));
    // The resolved sentinel and the document's update time are the same value.
    EXPECT_EQ(timestampMicros(d.data.value(QStringLiteral("at"))), d.updateTime);
    EXPECT_GE(d.updateTime, before);
}

TEST_F(StoreTest, ADocumentOverOneMebibyteIsRefused)
{
    // 409600 ASCII characters fit under the limit. Adding 716800 bytes brings the total to about
    // 1126400 bytes, above 1048576.
    put(QStringLiteral("c/big"), {{QStringLiteral("text"), QString(400 * 1024, QLatin1Char('a'))}});
    // Growing it past the limit fails and keeps the stored version.
    EXPECT_EQ(codeOf([&] { run(store->update(QStringLiteral("c/big"), {{QStringLiteral("more"), QByteArray(700 * 1024, 'b')}}, server)); }),
              QStringLiteral("invalid-argument"));
    EXPECT_FALSE(data(QStringLiteral("c/big")).contains(QStringLiteral("more")));
}

// Every id must be new.
TEST_F(StoreTest, AddMakesDistinctIds)
{
    QSet<QString> ids;
    for (int i = 0; i < 20; ++i) {
        const QString path = run(store->add(QStringLiteral("cleanings"), {{QStringLiteral("n"), i}}, server));
        EXPECT_TRUE(path.startsWith(QStringLiteral("cleanings/")));
        ids.insert(lastSegment(path));
    }
    // Twenty distinct ids from twenty adds, and the count confirms that no add overwrote another.
    EXPECT_EQ(ids.size(), 20);
    Query all;
    all.collection = QStringLiteral("cleanings");
    EXPECT_EQ(run(store->count(all, server)), 20);
}

TEST(DocumentPaths, IdsThatWouldReachAnotherDocumentAreRefused)
{
    // Refused ids include those containing a slash or a newline, the empty id, dot segments and
    // __name__; each is refused with invalid-argument.
    const char *bad[] = {"a/b", "", ".", "..", "__name__", "x\ny"};
    for (const char *id : bad) {
        EXPECT_EQ(codeOf([&] { documentPath(QStringLiteral("users"), QString::fromUtf8(id)); }), QStringLiteral("invalid-argument")) << id;
    }
    // A document path must have an even number of segments (pairs of collection and id), with no
    // empty segment, no dot segment and no leading or trailing slash.
    const char *badPaths[] = {"users/a/../b", "users//x", "users", "users/a/favourites", "/users/a", "users/a/"};
    for (const char *path : badPaths) {
        EXPECT_EQ(codeOf([&] { splitDocumentPath(QString::fromUtf8(path)); }), QStringLiteral("invalid-argument")) << path;
    }
    // A dot inside an id is allowed; only a whole "." or ".." segment is refused.
    EXPECT_EQ(documentPath(QStringLiteral("users"), QStringLiteral("a.b@x.org")), QStringLiteral("users/a.b@x.org"));
}

TEST_F(StoreTest, StoreRefusesBadPathsBeforeWriting)
{
    // poems/x/y has three segments, which names a collection, not a document.
    const char *bad[] = {"users/a/../b", "poems/..", "poems/x/y"};
    for (const char *path : bad) {
        EXPECT_EQ(codeOf([&] { put(QString::fromUtf8(path), {{QStringLiteral("a"), 1}}); }), QStringLiteral("invalid-argument")) << path;
    }
    // add needs a collection path; poems/x names a document.
    EXPECT_EQ(codeOf([&] { run(store->add(QStringLiteral("poems/x"), {}, server)); }), QStringLiteral("invalid-argument"));
    Query all;
    all.collection = QStringLiteral("poems");
    // Nothing was stored under poems, so no refused write left anything behind.
    EXPECT_EQ(run(store->count(all, server)), 0);
}

// ---- Queries --------------------------------------------------------------------------

struct PagingCase {
    // name is used for the test name; pageSize is the query limit.
    const char *name;
    bool descending;
    int pageSize;
    bool filtered = false; // only the "chechen" documents, with others between them
};

void PrintTo(const PagingCase &c, std::ostream *os) { *os << c.name; }

class PagingTest : public StoreTest, public ::testing::WithParamInterface<PagingCase> {};

// Many documents share each sort value, so a cursor on the value alone would skip or
// repeat; the id breaks the ties.
TEST_P(PagingTest, EqualSortValuesNeitherSkipNorRepeat)
{
    const PagingCase &c = GetParam();
    QList<std::pair<QString, QVariantMap>> docs;
    QList<std::pair<qint64, QString>> expected;
    // 61 documents with likes 0, 1, 2 repeating: 21 with 0 and 20 each with 1 and 2, so every page
    // boundary falls inside a group of equal values.
    for (int i = 0; i < 61; ++i) {
        // Ids are random, so the order inside a likes group depends only on the ids; the expected
        // list is sorted the same way.
        const QString id = DocumentStore::newId();
        const qint64 likes = i % 3;
        docs.append({QStringLiteral("questions/chechen/hattarsh/") + id, {{QStringLiteral("likes"), i64(likes)}, {QStringLiteral("language"), QStringLiteral("chechen")}}});
        expected.append({likes, id});
    }
    // A document without the field is not part of an ordered list.
    docs.append({QStringLiteral("questions/chechen/hattarsh/nolikes"), {{QStringLiteral("language"), QStringLiteral("chechen")}}});
    // Documents the filter leaves out, sharing the same sort values.
    for (int i = 0; i < 20; ++i)
        docs.append({QStringLiteral("questions/chechen/hattarsh/") + DocumentStore::newId(), {{QStringLiteral("likes"), i64(i % 3)}, {QStringLiteral("language"), QStringLiteral("ru")}}});
    run(store->bulkInsert(docs));
    if (!c.filtered) {
        // Unfiltered, the other documents come in their places as well.
        for (int i = 61; i < docs.size(); ++i) {
            if (docs[i].second.contains(QStringLiteral("likes")))
                expected.append({docs[i].second.value(QStringLiteral("likes")).toLongLong(), lastSegment(docs[i].first)});
        }
    }
    // Sorting the (likes, id) pairs orders by likes and then by id. Reversing for descending order
    // reverses the id tie-break too.
    std::sort(expected.begin(), expected.end());
    if (c.descending)
        std::reverse(expected.begin(), expected.end());

    Query q;
    q.collection = QStringLiteral("questions/chechen/hattarsh");
    q.orderBy = QStringLiteral("likes");
    q.descending = c.descending;
    q.limit = c.pageSize;
    if (c.filtered)
        q.filters.append(Filter{QStringLiteral("language"), QStringLiteral("chechen")});
    QStringList seen;
    // guard caps the run at 100 pages, so a cursor that never advances still ends the loop. Page
    // size 1 over 81 documents needs 81 full pages and one empty page.
    for (int guard = 0; guard < 100; ++guard) {
        const QuerySnapshot page = run(store->query(q, server));
        for (const DocumentSnapshot &d : page.documents)
            seen.append(d.id);
        // A short page ends the listing. When the page size divides the total exactly, the last
        // full page is followed by an empty one.
        if (page.documents.size() < c.pageSize)
            break;
        // The cursor is the last document's likes value together with its id; the id separates the
        // documents that share that value.
        q.startAfterValue = page.documents.last().data.value(QStringLiteral("likes"));
        q.startAfterId = page.documents.last().id;
    }
    QStringList wanted;
    for (const auto &e : expected)
        wanted.append(e.second);
    EXPECT_EQ(seen, wanted);
}

// Page size 1 and the exact totals (81 unfiltered, which is 61 plus 20, and 61 filtered) test the
// edges: one document per page, and a single full page followed by an empty one.
INSTANTIATE_TEST_SUITE_P(Paging, PagingTest,
                         ::testing::Values(PagingCase{"Ascending7", false, 7}, PagingCase{"Descending7", true, 7},
                                           PagingCase{"Descending1", true, 1}, PagingCase{"AscendingExact81", false, 81},
                                           PagingCase{"FilteredAscending7", false, 7, true}, PagingCase{"FilteredDescending14", true, 14, true},
                                           PagingCase{"FilteredDescending1", true, 1, true}, PagingCase{"FilteredAscendingExact61", false, 61, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(StoreTest, FiltersCursorsAndCounts)
{
    QList<std::pair<QString, QVariantMap>> docs;
    for (int i = 0; i < 10; ++i) {
        // Ten poems: even indexes are approved, likes is i / 4 (0 0 0 0 1 1 1 1 2 2), and the date
        // grows with i.
        docs.append({QStringLiteral("poems/p%1").arg(i),
                     {{QStringLiteral("isApproved"), i % 2 == 0}, {QStringLiteral("likes"), i64(i / 4)}, {QStringLiteral("date"), timestampValue(qint64(1000 + i))}}});
    }
    run(store->bulkInsert(docs));
    Query q;
    q.collection = QStringLiteral("poems");
    q.filters.append(Filter{QStringLiteral("isApproved"), true});
    // The approved poems are p0, p2, p4, p6 and p8.
    EXPECT_EQ(run(store->count(q, server)), 5);
    q.orderBy = QStringLiteral("date");
    q.descending = true;
    QStringList ids;
    for (const DocumentSnapshot &d : run(store->query(q, server)).documents)
        ids.append(d.id);
    EXPECT_EQ(ids, (QStringList{"p8", "p6", "p4", "p2", "p0"}));

    // Two filters, one of them a number equal to an integer given as a double.
    q.filters.append(Filter{QStringLiteral("likes"), 1.0});
    ids.clear();
    for (const DocumentSnapshot &d : run(store->query(q, server)).documents)
        ids.append(d.id);
    EXPECT_EQ(ids, (QStringList{"p6", "p4"}));

    // A cursor on values only starts after every document with that value.
    Query byLikes;
    byLikes.collection = QStringLiteral("poems");
    byLikes.orderBy = QStringLiteral("likes");
    // Likes 0 covers p0 to p3, so the listing starts at p4. Ties on likes 1 come in id order (p4
    // to p7), then p8 and p9.
    byLikes.startAfterValue = i64(0);
    ids.clear();
    for (const DocumentSnapshot &d : run(store->query(byLikes, server)).documents)
        ids.append(d.id);
    EXPECT_EQ(ids, (QStringList{"p4", "p5", "p6", "p7", "p8", "p9"}));

    // No order: by id, with an id cursor.
    Query byId;
    byId.collection = QStringLiteral("poems");
    byId.limit = 3;
    // Ids compare as text; with single digits that is also numeric order.
    byId.startAfterId = QStringLiteral("p3");
    ids.clear();
    for (const DocumentSnapshot &d : run(store->query(byId, server)).documents)
        ids.append(d.id);
    EXPECT_EQ(ids, (QStringList{"p4", "p5", "p6"}));
}

// A store file from before documents had a table of rows (the table keyed by the path)
// opens with every document, its sub-collections and its order, and goes on taking writes.
TEST_F(StoreTest, AFileOfTheEarlierLayoutKeepsEverything)
{
    QList<std::pair<QString, QVariantMap>> docs;
    // Ids are zero-padded (p00 to p29), so text order equals numeric order. Approved means i % 3
    // != 0, and likes is i % 4.
    for (int i = 0; i < 30; ++i)
        docs.append({QStringLiteral("poems/p%1").arg(i, 2, 10, QLatin1Char('0')),
                     {{QStringLiteral("isApproved"), i % 3 != 0}, {QStringLiteral("likes"), i64(i % 4)}, {QStringLiteral("text"), QString(2000, QLatin1Char('x'))}}});
    // A document in a sub-collection of p01, to check that sub-collections survive the conversion
    // and that removeTree still finds them.
    docs.append({QStringLiteral("poems/p01/likes/ana@x.org"), {{QStringLiteral("at"), i64(1)}}});
    run(store->bulkInsert(docs));
    store.reset(); // closes the file

    const QByteArray file = dir.filePath(QStringLiteral("documents.sqlite")).toUtf8();
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(file.constData(), &db), SQLITE_OK);
    // Rebuilds documents as a WITHOUT ROWID table keyed by collection and id, copying the five
    // columns inside one transaction.
    const char *earlier = "BEGIN;"
                          "CREATE TABLE keyed (collection TEXT NOT NULL, id TEXT NOT NULL, data BLOB NOT NULL,"
                          " create_time INTEGER NOT NULL, update_time INTEGER NOT NULL, PRIMARY KEY (collection, id)) WITHOUT ROWID;"
                          "INSERT INTO keyed SELECT collection, id, data, create_time, update_time FROM documents;"
                          "DROP TABLE documents; ALTER TABLE keyed RENAME TO documents; COMMIT;";
    ASSERT_EQ(sqlite3_exec(db, earlier, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);

    // Opening this file again converts it back, and every check below runs on the converted file.
    store = std::make_unique<DocumentStore>(dir.filePath(QStringLiteral("documents.sqlite")));
    EXPECT_EQ(data(QStringLiteral("poems/p07")).value(QStringLiteral("likes")).toLongLong(), 3);
    EXPECT_EQ(data(QStringLiteral("poems/p01/likes/ana@x.org")).value(QStringLiteral("at")).toLongLong(), 1);
    Query q;
    q.collection = QStringLiteral("poems");
    q.filters.append(Filter{QStringLiteral("isApproved"), true});
    q.orderBy = QStringLiteral("likes");
    q.descending = true;
    q.limit = 5;
    QStringList ids;
    for (const DocumentSnapshot &d : run(store->query(q, server)).documents)
        ids.append(d.id);
    // Approved poems with likes 3 are p07, p11, p19 and p23, which come in descending id order.
    // Next comes likes 2, whose highest approved id is p26.
    EXPECT_EQ(ids, (QStringList{"p23", "p19", "p11", "p07", "p26"}));
    // 30 poems minus the 10 whose index is a multiple of 3 leaves 20.
    EXPECT_EQ(run(store->count(q, server)), 20);

    // p23 drops to likes 0 and the new p99 with likes 9 takes first place, so the ordering follows
    // writes made after the conversion.
    run(store->update(QStringLiteral("poems/p23"), {{QStringLiteral("likes"), i64(0)}}, server));
    put(QStringLiteral("poems/p99"), {{QStringLiteral("isApproved"), true}, {QStringLiteral("likes"), i64(9)}});
    ids.clear();
    for (const DocumentSnapshot &d : run(store->query(q, server)).documents)
        ids.append(d.id);
    EXPECT_EQ(ids, (QStringList{"p99", "p19", "p11", "p07", "p26"}));
    // Two documents are removed: p01 itself and its one sub-collection document.
    EXPECT_EQ(run(store->removeTree(QStringLiteral("poems/p01"))), 2);
    EXPECT_FALSE(run(store->get(QStringLiteral("poems/p01/likes/ana@x.org"), server)).exists);

    // The documents now have their table of rows.
    ASSERT_EQ(sqlite3_open(file.constData(), &db), SQLITE_OK);
    sqlite3_stmt *schema = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_schema WHERE name = 'documents'", -1, &schema, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(schema), SQLITE_ROW);
    // The table's stored schema no longer says WITHOUT ROWID, so opening the file rebuilt it.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(schema, 0))).toUpper().indexOf("WITHOUT ROWID"), -1);
    sqlite3_finalize(schema);
    sqlite3_close(db);

    // Opened once more, the file is not moved again and still holds it all.
    store = std::make_unique<DocumentStore>(dir.filePath(QStringLiteral("documents.sqlite")));
    // Same count and data as before the second opening.
    EXPECT_EQ(run(store->count(q, server)), 20);
    EXPECT_EQ(data(QStringLiteral("poems/p99")).value(QStringLiteral("likes")).toLongLong(), 9);
}

TEST_F(StoreTest, SubCollectionsAreSeparateAndGoWithTheirTree)
{
    put(QStringLiteral("questions/chechen/hattarsh/q1"), {{QStringLiteral("content"), QStringLiteral("a")}});
    put(QStringLiteral("questions/chechen/hattarsh/q1/answers/c1"), {{QStringLiteral("content"), QStringLiteral("b")}});
    put(QStringLiteral("questions/chechen/hattarsh/q1/answers/c1/responses/r1"), {{QStringLiteral("content"), QStringLiteral("c")}});
    // q10 begins with q1, so removeTree of q1 must not reach into it.
    put(QStringLiteral("questions/chechen/hattarsh/q10/answers/c1"), {{QStringLiteral("content"), QStringLiteral("other post")}});
    Query posts;
    posts.collection = QStringLiteral("questions/chechen/hattarsh");
    // Only q1 is directly in the collection: q10 itself was never written, only a document below
    // it.
    EXPECT_EQ(run(store->count(posts, server)), 1);

    // Three documents are removed: q1, its comment and the reply.
    EXPECT_EQ(run(store->removeTree(QStringLiteral("questions/chechen/hattarsh/q1"))), 3);
    EXPECT_FALSE(run(store->get(QStringLiteral("questions/chechen/hattarsh/q1/answers/c1/responses/r1"), server)).exists);
    EXPECT_TRUE(run(store->get(QStringLiteral("questions/chechen/hattarsh/q10/answers/c1"), server)).exists);
}

// ---- Batches and transactions ---------------------------------------------------------

TEST_F(StoreTest, ABatchFailsWhole)
{
    put(QStringLiteral("c/kept"), {{QStringLiteral("v"), 1}});
    struct Case {
        const char *name;
        Write failing;
        Caller caller;
        const char *code;
    };
    // Three ways to make the last write fail: an update of a missing document, a rule refusal for
    // a session caller, and a path with an odd segment count.
    const Case cases[] = {
        {"UpdateOfMissing", Write::update(QStringLiteral("c/missing"), {{QStringLiteral("v"), 1}}), Caller::server(), "not-found"},
        {"Refused", Write::remove(QStringLiteral("lastlyAddedQuestions/chechen")), Caller(QStringLiteral("u"), QStringLiteral("u@x.org"), QStringLiteral("U")), "permission-denied"},
        {"BadPath", Write::set(QStringLiteral("c/a/b"), {}), Caller::server(), "invalid-argument"},
    };
    // The failing write comes after two valid ones, so the test passes only if the whole batch is
    // undone: c/new stays absent and c/kept stays 1.
    for (const Case &c : cases) {
        QList<Write> writes;
        writes.append(Write::set(QStringLiteral("c/new"), {{QStringLiteral("v"), 2}}));
        writes.append(Write::update(QStringLiteral("c/kept"), {{QStringLiteral("v"), 3}}));
        writes.append(c.failing);
        EXPECT_EQ(codeOf([&] { run(store->commit(writes, c.caller)); }), QString::fromLatin1(c.code)) << c.name;
        EXPECT_FALSE(run(store->get(QStringLiteral("c/new"), server)).exists) << c.name;
        EXPECT_EQ(data(QStringLiteral("c/kept")).value(QStringLiteral("v")).toInt(), 1) << c.name;
    }
}

TEST_F(StoreTest, TransactionsSeeTheirWritesAndUndoThemOnFailure)
{
    put(QStringLiteral("users/a@x.org"), {{QStringLiteral("nbQuestions"), i64(1)}});
    run(store->runTransaction(server, [](Transaction &t) {
        // Read, then write back one more: the count goes from 1 to 2.
        const qint64 n = t.get(QStringLiteral("users/a@x.org")).data.value(QStringLiteral("nbQuestions")).toLongLong();
        t.update(QStringLiteral("users/a@x.org"), {{QStringLiteral("nbQuestions"), n + 1}});
        t.set(QStringLiteral("lastlyAddedQuestions/chechen"), {{QStringLiteral("timestamp"), FieldValue::serverTimestamp()}});
        // A read inside the transaction sees the transaction's own uncommitted set.
        EXPECT_TRUE(t.get(QStringLiteral("lastlyAddedQuestions/chechen")).exists);
    }));
    EXPECT_EQ(data(QStringLiteral("users/a@x.org")).value(QStringLiteral("nbQuestions")).toLongLong(), 2);

    // A throw from the function undoes its update, and the caller receives the same exception type
    // rather than a DocumentError.
    EXPECT_THROW(run(store->runTransaction(server, [](Transaction &t) {
                     t.update(QStringLiteral("users/a@x.org"), {{QStringLiteral("nbQuestions"), 99}});
                     throw std::runtime_error("stop");
                 })),
                 std::runtime_error);
    EXPECT_EQ(data(QStringLiteral("users/a@x.org")).value(QStringLiteral("nbQuestions")).toLongLong(), 2);
}

TEST_F(StoreTest, AWriteExpectingAnOlderVersionIsAborted)
{
    put(QStringLiteral("c/v"), {{QStringLiteral("n"), 1}});
    // The version after the first put; the second put changes it, so a write pinned to this
    // version no longer matches.
    const qint64 version = run(store->get(QStringLiteral("c/v"), server)).updateTime;
    put(QStringLiteral("c/v"), {{QStringLiteral("n"), 2}});
    Write w = Write::set(QStringLiteral("c/v"), {{QStringLiteral("n"), 3}});
    w.expectedUpdateTime = version;
    // The write is aborted, and the value from the second put stays.
    EXPECT_EQ(codeOf([&] { run(store->commit({w}, server)); }), QStringLiteral("aborted"));
    EXPECT_EQ(data(QStringLiteral("c/v")).value(QStringLiteral("n")).toInt(), 2);
}

TEST_F(StoreTest, IncrementsFromTwoClientsBothCount)
{
    put(QStringLiteral("questions/chechen/hattarsh/q"), {{QStringLiteral("likes"), i64(0)}, {QStringLiteral("content"), QStringLiteral("x")}});
    // A second connection to the same file stands for another client process.
    DocumentStore other(dir.filePath(QStringLiteral("documents.sqlite")));
    // Each like comes from a user of its own: a user's like counts once.
    std::vector<QCoro::Task<>> pending;
    // 40 rounds, each queueing one increment on each connection: 80 in all, from 80 different
    // callers.
    for (int i = 0; i < 40; ++i) {
        const Caller a(QStringLiteral("ua%1").arg(i), QStringLiteral("a%1@x.org").arg(i), QStringLiteral("A"));
        const Caller b(QStringLiteral("ub%1").arg(i), QStringLiteral("b%1@x.org").arg(i), QStringLiteral("B"));
        pending.push_back(store->update(QStringLiteral("questions/chechen/hattarsh/q"), {{QStringLiteral("likes"), FieldValue::increment(qint64(1))}}, a));
        pending.push_back(other.update(QStringLiteral("questions/chechen/hattarsh/q"), {{QStringLiteral("likes"), FieldValue::increment(qint64(1))}}, b));
    }
    // Runs every queued task to completion; all 80 increments must count.
    for (auto &task : pending)
        run(std::move(task));
    EXPECT_EQ(data(QStringLiteral("questions/chechen/hattarsh/q")).value(QStringLiteral("likes")).toLongLong(), 80);
}

// ---- Listeners ------------------------------------------------------------------------

namespace {
// Collects every snapshot the listener delivers, in order.
struct Recorded {
    QList<QuerySnapshot> snapshots;
    // Gives one string per snapshot: its changes as "type id" joined by commas, or an empty string
    // for a snapshot without changes.
    QStringList changeLog() const
    {
        QStringList log;
        for (const QuerySnapshot &s : snapshots) {
            QStringList one;
            for (const DocumentChange &c : s.changes)
                one.append(DocumentChange::typeName(c.type) + QLatin1Char(' ') + c.document.id);
            log.append(one.join(QLatin1Char(',')));
        }
        return log;
    }
};
} // namespace

TEST_F(StoreTest, AQueryListenerSeesAnAddAChangeAndADeleteOnceEach)
{
    Recorded rec;
    Query q;
    q.collection = QStringLiteral("cleanings");
    q.filters.append(Filter{QStringLiteral("isReviewed"), true});
    // The returned id is used later to remove the listener.
    const quint64 id = store->listenQuery(q, server, [&](const QuerySnapshot &s) { rec.snapshots.append(s); });
    // The first snapshot is awaited before any write, so later snapshots can be told apart from
    // it.
    ASSERT_TRUE(waitUntil([&] { return rec.snapshots.size() == 1; }));

    put(QStringLiteral("cleanings/a"), {{QStringLiteral("isReviewed"), true}, {QStringLiteral("russian"), QStringLiteral("r")}});
    ASSERT_TRUE(waitUntil([&] { return rec.snapshots.size() == 2; }));
    run(store->update(QStringLiteral("cleanings/a"), {{QStringLiteral("chechen"), QStringLiteral("ch")}}, server));
    ASSERT_TRUE(waitUntil([&] { return rec.snapshots.size() == 3; }));
    // A document outside the filter changes nothing the listener sees.
    put(QStringLiteral("cleanings/b"), {{QStringLiteral("isReviewed"), false}});
    run(store->remove(QStringLiteral("cleanings/a"), server));
    ASSERT_TRUE(waitUntil([&] { return rec.snapshots.size() == 4; }));
    // Waits 100 ms for any stray snapshot, so a repeated or extra delivery would show in the log.
    waitUntil([] { return false; }, std::chrono::milliseconds(100));

    // The first snapshot has no changes; after that comes one added, one modified and one removed,
    // and the write to b produced nothing.
    EXPECT_EQ(rec.changeLog(), (QStringList{"", "added a", "modified a", "removed a"}));
    EXPECT_EQ(rec.snapshots[2].documents.value(0).data.value(QStringLiteral("chechen")).toString(), QStringLiteral("ch"));
    EXPECT_TRUE(rec.snapshots.last().documents.isEmpty());

    // After removeListener, a matching write delivers no snapshot.
    store->removeListener(id);
    put(QStringLiteral("cleanings/c"), {{QStringLiteral("isReviewed"), true}});
    waitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(rec.snapshots.size(), 4);
}

TEST_F(StoreTest, ADocumentListenerFollowsItsDocumentOnly)
{
    QList<DocumentSnapshot> seen;
    // The first snapshot reports the document missing. The write to another user's document brings
    // nothing, so the second snapshot is the write to a, and the removal brings a third that
    // reports it missing.
    store->listenDocument(QStringLiteral("users/a@x.org"), server, [&](const DocumentSnapshot &d) { seen.append(d); });
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    EXPECT_FALSE(seen[0].exists);
    put(QStringLiteral("users/b@x.org"), {{QStringLiteral("nbPoems"), 1}});
    put(QStringLiteral("users/a@x.org"), {{QStringLiteral("nbPoems"), 2}});
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    run(store->remove(QStringLiteral("users/a@x.org"), server));
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen[1].data.value(QStringLiteral("nbPoems")).toInt(), 2);
    EXPECT_FALSE(seen[2].exists);
}

// `count` poems p0, p1, ... by date, listened to three at a time; the first snapshot is in.
quint64 listenToThreePoems(DocumentStore &store, const Caller &caller, int count, Recorded &rec)
{
    QList<std::pair<QString, QVariantMap>> docs;
    for (int i = 0; i < count; ++i)
        docs.append({QStringLiteral("poems/p%1").arg(i), {{QStringLiteral("date"), timestampValue(qint64(i))}}});
    run(store.bulkInsert(docs));
    Query q;
    q.collection = QStringLiteral("poems");
    q.orderBy = QStringLiteral("date");
    q.limit = 3;
    // rec is captured by reference, so it must outlive the listener.
    const quint64 id = store.listenQuery(q, caller, [&rec](const QuerySnapshot &s) { rec.snapshots.append(s); });
    // The check runs inside the helper, and a failure is reported against the calling test.
    EXPECT_TRUE(waitUntil([&] { return rec.snapshots.size() == 1; }));
    return id;
}

TEST_F(StoreTest, AWidenedListenerGrowsByAPage)
{
    Recorded rec;
    const quint64 id = listenToThreePoems(*store, server, 7, rec);
    // Raising the limit from 3 to 6 brings a snapshot whose changes are only the newly included p3
    // to p5, not the three already seen; p6 stays outside.
    store->setListenerLimit(id, 6);
    ASSERT_TRUE(waitUntil([&] { return rec.snapshots.size() == 2; }));
    EXPECT_EQ(rec.changeLog(), (QStringList{"added p0,added p1,added p2", "added p3,added p4,added p5"}));
    EXPECT_EQ(rec.snapshots[1].documents.size(), 6);
    // A change inside the widened window reaches it.
    run(store->update(QStringLiteral("poems/p4"), {{QStringLiteral("likes"), 1}}, server));
    // p4 is inside the window only since the widening, and its change is reported as modified.
    ASSERT_TRUE(waitUntil([&] { return rec.snapshots.size() == 3; }));
    EXPECT_EQ(rec.changeLog().last(), QStringLiteral("modified p4"));
}

TEST_F(StoreTest, AWidenedListenerAnswersEvenWhenNothingMoreCame)
{
    // Three documents, listened to three at a time: the wider window holds the same three.
    Recorded rec;
    const quint64 id = listenToThreePoems(*store, server, 3, rec);
    // Only three poems exist, so the wider window holds the same three.
    store->setListenerLimit(id, 6);
    ASSERT_TRUE(waitUntil([&] { return rec.snapshots.size() == 2; }));
    EXPECT_EQ(rec.snapshots[1].documents.size(), 3);
    // The widening still brings a snapshot, with all three documents and no changes.
    EXPECT_TRUE(rec.snapshots[1].changes.isEmpty());
    // Later snapshots still come only with changes.
    run(store->update(QStringLiteral("poems/p1"), {{QStringLiteral("likes"), 1}}, server));
    // After that no-change snapshot, only changes bring snapshots again.
    ASSERT_TRUE(waitUntil([&] { return rec.snapshots.size() == 3; }));
    // Processes pending events once, so an extra queued snapshot would be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(rec.snapshots.size(), 3);
}

TEST_F(StoreTest, AListenerRefusedByTheRulesGetsTheError)
{
    QString code;
    Query q;
    q.collection = QStringLiteral("users/a@x.org/favourites");
    // The caller asks for another user's favourites. The snapshot callback does nothing; the error
    // callback records the code.
    store->listenQuery(q, Caller(QStringLiteral("ub"), QStringLiteral("b@x.org"), QStringLiteral("B")), [](const QuerySnapshot &) {},
                       [&](const DocumentError &e) { code = e.code(); });
    ASSERT_TRUE(waitUntil([&] { return !code.isEmpty(); }));
    EXPECT_EQ(code, QStringLiteral("permission-denied"));
}
