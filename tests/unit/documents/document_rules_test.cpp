// The access rules as clients meet them through the store.
#include "backend/documents/document_store.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace backend::documents;
using testing_support::run;

namespace {

// kAuthor's address matches the authorEmail stored on the seeded entries, and kOther's does not.
// kAdmin is built with the extra true argument and passes the administrator-only rows. kNobody is
// default-constructed and stands for a signed-out client, which every refused-by-nobody row relies
// on.
const Caller kAuthor(QStringLiteral("u1"), QStringLiteral("author@x.org"), QStringLiteral("Author"));
const Caller kOther(QStringLiteral("u2"), QStringLiteral("other@x.org"), QStringLiteral("Other"));
const Caller kAdmin(QStringLiteral("u3"), QStringLiteral("admin@x.org"), QStringLiteral("Admin"), true);
const Caller kNobody;

// A post, a comment under it and a reply under that comment, nested through sub-collection paths,
// so the deletion rules can be checked at each depth.
const QString kPost = QStringLiteral("questions/chechen/hattarsh/p1");
const QString kComment = QStringLiteral("questions/chechen/hattarsh/p1/answers/c1");
const QString kReply = QStringLiteral("questions/chechen/hattarsh/p1/answers/c1/responses/r1");

// Makes a 64-bit integer variant, the kind the store reads integers back as. Counters such as
// likes are seeded in that kind so increments and the rules work on the same kind of number.
QVariant i64(qint64 v) { return QVariant::fromValue(v); }

// Each test gets a fresh store file in its own temporary directory, seeded the same way, so a row
// that deletes or changes a document cannot affect another row.
class RulesTest : public ::testing::Test {
protected:
    // bulkInsert takes no caller, so the seed is written without any rule deciding it. The rows
    // below depend on these exact values: likes 3, nbComments 0, an unapproved poem, an unreviewed
    // cleaning and a report owned by kAuthor.
    void SetUp() override
    {
        QList<std::pair<QString, QVariantMap>> docs;
        // One field set is shared by the post, the comment and the reply, so any difference in
        // outcome between them comes from the path alone.
        const QVariantMap entry{{QStringLiteral("authorEmail"), QStringLiteral("author@x.org")}, {QStringLiteral("content"), QStringLiteral("text")},
                                {QStringLiteral("likes"), i64(3)}, {QStringLiteral("nbComments"), i64(0)}};
        docs.append({kPost, entry});
        docs.append({kComment, entry});
        docs.append({kReply, entry});
        docs.append({QStringLiteral("poems/pm"), {{QStringLiteral("isApproved"), false}, {QStringLiteral("authorEmail"), QStringLiteral("author@x.org")}}});
        docs.append({QStringLiteral("cleanings/cl"), {{QStringLiteral("isReviewed"), false}, {QStringLiteral("russian"), QStringLiteral("r")}}});
        docs.append({QStringLiteral("users/author@x.org"), {{QStringLiteral("nbPoems"), i64(0)}, {QStringLiteral("username"), QStringLiteral("Author")}}});
        // A forum report whose author is kAuthor: owning a report is not enough to delete it, and
        // reading it is kept to administrators.
        docs.append({QStringLiteral("reports/forum/reports/fr"), {{QStringLiteral("isReviewed"), false}, {QStringLiteral("authorEmail"), QStringLiteral("author@x.org")}}});
        run(store->bulkInsert(docs));
    }

    // Commits a single write and returns either "ok" or the DocumentError code, so table rows can
    // compare against a plain string. Any other exception type propagates and fails the test.
    QString outcome(const Write &write, const Caller &caller)
    {
        try {
            run(store->commit({write}, caller));
            return QStringLiteral("ok");
        } catch (const DocumentError &e) {
            return e.code();
        }
    }

    // dir is declared before store, so it is constructed first and destroyed last. The store's
    // initializer needs dir's path, and the store's file lives inside the directory.
    QTemporaryDir dir;
    std::unique_ptr<DocumentStore> store = std::make_unique<DocumentStore>(dir.filePath(QStringLiteral("documents.sqlite")));
};

// One table row. name becomes the generated test's name and is also what PrintTo shows.
struct RuleCase {
    const char *name;
    Write write;
    Caller caller;
    const char *expected; // "ok" or the error code
};

// gtest calls this to print a parameter on failure; printing only the name keeps the Write and
// Caller objects out of the output.
void PrintTo(const RuleCase &c, std::ostream *os) { *os << c.name; }

class RuleTableTest : public RulesTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(RuleTableTest, WriteIsAllowedOrRefused)
{
    const RuleCase &c = GetParam();
    // The target is read with server rights before the write, so the comparison after a refusal
    // covers fields the caller could not see. For a new path, "as it was" means still absent.
    const DocumentSnapshot before = run(store->get(c.write.path, Caller::server()));
    const QString got = outcome(c.write, c.caller);
    EXPECT_EQ(got, QString::fromLatin1(c.expected));
    if (got != QLatin1String("ok")) {
        // A refused write leaves the document as it was.
        EXPECT_EQ(run(store->get(c.write.path, Caller::server())), before);
    }
}

// Builds a QVariantMap from Latin-1 keys. A later pair with the same key replaces the earlier one,
// because QVariantMap::insert overwrites.
QVariantMap fields(std::initializer_list<std::pair<const char *, QVariant>> list)
{
    QVariantMap m;
    for (const auto &[k, v] : list)
        m.insert(QString::fromLatin1(k), v);
    return m;
}

// A poem as the submission form writes it, with some fields changed.
Write newPoem(std::initializer_list<std::pair<const char *, QVariant>> changes = {})
{
    // The base poem is accepted as it stands (row NewPoem). Its author address is kOther's, so
    // only rows run as kOther pass the address check, and each refused row alters one field so the
    // refusal is tied to that field.
    QVariantMap poem = fields({{"mediaLink", QVariant()}, {"author", QStringLiteral("Author")}, {"title", QStringLiteral("Title")},
                               {"socialLink", QString()}, {"isApproved", false}, {"reader", QVariant()}, {"publisherName", QStringLiteral("Other")},
                               {"poemContent", QStringLiteral("line\\nline")}, {"authorEmail", QStringLiteral("other@x.org")}, {"deviceToken", QVariant()},
                               {"likes", i64(0)}, {"category", QVariant()}, {"date", timestampValue(qint64(1000))}});
    // Changes are inserted after the base fields. Inserting QVariant() keeps the key in the map
    // with an empty value instead of removing it.
    for (const auto &[k, v] : changes)
        poem.insert(QString::fromLatin1(k), v);
    return Write::set(QStringLiteral("poems/new"), poem);
}

// A cleaning proposal as the board writes it, with some fields changed.
Write newProposal(std::initializer_list<std::pair<const char *, QVariant>> changes = {})
{
    // The date here is the server-timestamp sentinel, which the store resolves at commit time; the
    // poem uses a fixed timestamp value instead.
    QVariantMap proposal = fields({{"russian", QStringLiteral("вокзал")}, {"isReviewed", false}, {"chechen", QStringLiteral("цIерпошт")},
                                   {"authorEmail", QStringLiteral("other@x.org")}, {"deviceToken", QVariant()}, {"date", FieldValue::serverTimestamp()}});
    for (const auto &[k, v] : changes)
        proposal.insert(QString::fromLatin1(k), v);
    return Write::set(QStringLiteral("cleanings/new"), proposal);
}

// n letters; with `marked`, each carries a combining acute accent (two code points, one character).
QString letters(int n, bool marked = false)
{
    // letters(50, true) is 100 QChars but 50 characters. Since that row is accepted and 51 marked
    // letters are refused, the length limit counts characters, not code units; the unmarked rows
    // put the limit at 50.
    QString text;
    for (int i = 0; i < n; ++i) {
        text += QChar(0x0430);
        if (marked)
            text += QChar(0x0301);
    }
    return text;
}

// Rows worth noting: a like must be an increment of exactly +1 and may not come with other
// changes; an unlike without an earlier like is refused; the author check ignores letter case in
// the address; a review may change only its flag; a set over an existing post is refused. The last
// argument names each generated test after its row, so row names must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Rules, RuleTableTest,
    ::testing::Values(
        // Deleting posts, comments and replies.
        RuleCase{"PostDeletedByOtherRefused", Write::remove(kPost), kOther, "permission-denied"},
        RuleCase{"PostDeletedByAuthor", Write::remove(kPost), kAuthor, "ok"},
        RuleCase{"PostDeletedByAdmin", Write::remove(kPost), kAdmin, "ok"},
        RuleCase{"PostDeletedByAuthorOtherCase", Write::remove(kPost), Caller(QStringLiteral("u1"), QStringLiteral("Author@X.org"), {}), "ok"},
        RuleCase{"CommentDeletedByOtherRefused", Write::remove(kComment), kOther, "permission-denied"},
        RuleCase{"ReplyDeletedByAdmin", Write::remove(kReply), kAdmin, "ok"},
        RuleCase{"PostDeletedByNobodyRefused", Write::remove(kPost), kNobody, "permission-denied"},
        // Likes.
        RuleCase{"LikeByOther", Write::update(kPost, fields({{"likes", FieldValue::increment(qint64(1))}})), kOther, "ok"},
        RuleCase{"UnlikeWithoutALikeRefused", Write::update(kPost, fields({{"likes", FieldValue::increment(qint64(-1))}})), kOther, "permission-denied"},
        RuleCase{"LikeOfTwoRefused", Write::update(kPost, fields({{"likes", FieldValue::increment(qint64(2))}})), kOther, "permission-denied"},
        RuleCase{"LikeSetToValueRefused", Write::update(kPost, fields({{"likes", i64(100)}})), kOther, "permission-denied"},
        RuleCase{"ContentChangeByOtherRefused", Write::update(kPost, fields({{"content", QStringLiteral("mine now")}})), kOther, "permission-denied"},
        RuleCase{"LikeWithCounterChangeRefused",
                 Write::update(kPost, fields({{"likes", FieldValue::increment(qint64(1))}, {"nbComments", i64(9)}})), kAuthor, "permission-denied"},
        RuleCase{"OverwriteOfPostRefused", Write::set(kPost, fields({{"content", QStringLiteral("x")}})), kAuthor, "permission-denied"},
        // Reviews.
        RuleCase{"PoemApprovedByUserRefused", Write::update(QStringLiteral("poems/pm"), fields({{"isApproved", true}})), kAuthor, "permission-denied"},
        RuleCase{"PoemApprovedByAdmin", Write::update(QStringLiteral("poems/pm"), fields({{"isApproved", true}})), kAdmin, "ok"},
        RuleCase{"PoemDeletedByUserRefused", Write::remove(QStringLiteral("poems/pm")), kAuthor, "permission-denied"},
        RuleCase{"PoemDeletedByAdmin", Write::remove(QStringLiteral("poems/pm")), kAdmin, "ok"},
        RuleCase{"PoemReviewChangingMoreRefused", Write::update(QStringLiteral("poems/pm"), fields({{"isApproved", true}, {"likes", i64(50)}})), kAdmin, "permission-denied"},
        RuleCase{"CleaningReviewedByUserRefused", Write::update(QStringLiteral("cleanings/cl"), fields({{"isReviewed", true}})), kOther, "permission-denied"},
        RuleCase{"CleaningReviewedByAdmin", Write::update(QStringLiteral("cleanings/cl"), fields({{"isReviewed", true}})), kAdmin, "ok"},
        RuleCase{"CleaningDeletedByAdmin", Write::remove(QStringLiteral("cleanings/cl")), kAdmin, "ok"},
        RuleCase{"CleaningDeletedByUserRefused", Write::remove(QStringLiteral("cleanings/cl")), kOther, "permission-denied"},
        RuleCase{"CleaningReviewedBySignedOutRefused", Write::update(QStringLiteral("cleanings/cl"), fields({{"isReviewed", true}})), kNobody, "permission-denied"},
        RuleCase{"PoemApprovedBySignedOutRefused", Write::update(QStringLiteral("poems/pm"), fields({{"isApproved", true}})), kNobody, "permission-denied"},
        RuleCase{"CleaningReviewChangingWordsRefused",
                 Write::update(QStringLiteral("cleanings/cl"), fields({{"isReviewed", true}, {"russian", QStringLiteral("other")}})), kAdmin, "permission-denied"},
        // New submissions: unreviewed, without likes, under the sender's own address.
        RuleCase{"NewPoem", newPoem(), kOther, "ok"},
        RuleCase{"NewPoemWithEmptyAddressRefused", newPoem({{"authorEmail", QString()}}), kOther, "permission-denied"},
        RuleCase{"NewPoemWithoutAddressRefused", newPoem({{"authorEmail", QVariant()}}), kOther, "permission-denied"},
        RuleCase{"NewProposalWithoutAddressRefused", newProposal({{"authorEmail", QVariant()}}), kOther, "permission-denied"},
        RuleCase{"NewPoemSelfApprovedRefused", newPoem({{"isApproved", true}}), kOther, "permission-denied"},
        RuleCase{"NewPoemApprovedByAdminRefused", newPoem({{"isApproved", true}, {"authorEmail", QStringLiteral("admin@x.org")}}), kAdmin, "permission-denied"},
        RuleCase{"NewPoemApprovalAsTextRefused", newPoem({{"isApproved", QStringLiteral("false")}}), kOther, "permission-denied"},
        RuleCase{"NewPoemWithLikesRefused", newPoem({{"likes", i64(10)}}), kOther, "permission-denied"},
        RuleCase{"NewPoemUnderAnotherAddressRefused", newPoem({{"authorEmail", QStringLiteral("author@x.org")}}), kOther, "permission-denied"},
        RuleCase{"NewPoemByNobodyRefused", newPoem(), kNobody, "permission-denied"},
        RuleCase{"NewPoemWithoutDateRefused", newPoem({{"date", QVariant()}}), kOther, "permission-denied"},
        RuleCase{"NewPoemWithLinkNotTextRefused", newPoem({{"mediaLink", i64(5)}}), kOther, "permission-denied"},
        RuleCase{"NewProposal", newProposal(), kOther, "ok"},
        RuleCase{"NewProposalOf50Characters", newProposal({{"russian", letters(50)}, {"chechen", letters(50)}}), kOther, "ok"},
        RuleCase{"NewProposalOf50MarkedCharacters", newProposal({{"chechen", letters(50, true)}}), kOther, "ok"},
        RuleCase{"NewProposalOf51CharactersRefused", newProposal({{"russian", letters(51)}}), kOther, "permission-denied"},
        RuleCase{"NewProposalChechenOf51CharactersRefused", newProposal({{"chechen", letters(51, true)}}), kOther, "permission-denied"},
        RuleCase{"NewProposalSelfReviewedRefused", newProposal({{"isReviewed", true}}), kOther, "permission-denied"},
        RuleCase{"NewProposalUnderAnotherAddressRefused", newProposal({{"authorEmail", QStringLiteral("author@x.org")}}), kOther, "permission-denied"},
        RuleCase{"NewProposalWithoutWordRefused", newProposal({{"chechen", QVariant()}}), kOther, "permission-denied"},
        RuleCase{"NewProposalByNobodyRefused", newProposal(), kNobody, "permission-denied"},
        // User documents.
        RuleCase{"OwnNameChange",
                 Write::update(QStringLiteral("users/author@x.org"), fields({{"username", QStringLiteral("New")}, {"lastChangeOfName", timestampValue(qint64(5))}})),
                 kAuthor, "ok"},
        RuleCase{"OthersNameChangeRefused", Write::update(QStringLiteral("users/author@x.org"), fields({{"username", QStringLiteral("Hacked")}})), kOther, "permission-denied"},
        RuleCase{"OwnCounterChangeRefused", Write::update(QStringLiteral("users/author@x.org"), fields({{"nbPoems", i64(99)}})), kAuthor, "permission-denied"},
        RuleCase{"UserDocumentCreatedByClientRefused", Write::set(QStringLiteral("users/other@x.org"), fields({{"username", QStringLiteral("x")}})), kOther, "permission-denied"},
        // Documents only the back end writes.
        RuleCase{"FavouritesWrittenByClientRefused",
                 Write::set(QStringLiteral("users/author@x.org/favourites/tarkun"), fields({{"ids", QVariantList{QStringLiteral("1")}}})), kAuthor, "permission-denied"},
        RuleCase{"ForumMarkerRefused", Write::set(QStringLiteral("lastlyAddedQuestions/chechen"), fields({{"timestamp", FieldValue::serverTimestamp()}})), kAdmin, "permission-denied"},
        RuleCase{"DailyRefused", Write::set(QStringLiteral("dailyNotifications/a"), fields({{"x", 1}})), kAdmin, "permission-denied"},
        // New entries.
        RuleCase{"NewPostByNobodyRefused", Write::set(QStringLiteral("questions/chechen/hattarsh/p2"), fields({{"content", QStringLiteral("hi")}})), kNobody, "permission-denied"},
        RuleCase{"NewPostWithUnknownFieldRefused",
                 Write::set(QStringLiteral("questions/chechen/hattarsh/p2"), fields({{"content", QStringLiteral("hi")}, {"isAdmin", true}})), kOther, "permission-denied"},
        RuleCase{"NewUserReport", Write::set(QStringLiteral("reports/users/reports/r9"), fields({{"userEmail", QStringLiteral("a@x.org")}})), kOther, "ok"},
        RuleCase{"ReportDeletedByUserRefused", Write::remove(QStringLiteral("reports/forum/reports/fr")), kAuthor, "permission-denied"},
        RuleCase{"ReportReviewedByAdmin", Write::update(QStringLiteral("reports/forum/reports/fr"), fields({{"isReviewed", true}})), kAdmin, "ok"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RulesTest, NewEntriesTakeAuthorAndReviewFieldsFromTheSession)
{
    // The client claims another author, a head start in likes and an approval.
    // A poem gets its review flag and likes from the rules when it sends none; the
    // publisher's name is the session's, whatever was sent.
    const QVariantMap poem{{QStringLiteral("title"), QStringLiteral("T")}, {QStringLiteral("author"), QStringLiteral("A")}, {QStringLiteral("poemContent"), QStringLiteral("a\\nb")},
                           {QStringLiteral("authorEmail"), QStringLiteral("other@x.org")},
                           {QStringLiteral("publisherName"), QStringLiteral("Someone else")}, {QStringLiteral("date"), timestampValue(qint64(9))}};
    // add picks a new id in the collection and returns the full path. The document is then read
    // back with server rights, so no field is hidden from the checks.
    const QString poemPath = run(store->add(QStringLiteral("poems"), poem, kOther));
    const QVariantMap stored = run(store->get(poemPath, Caller::server())).data;
    EXPECT_EQ(stored.value(QStringLiteral("isApproved")), QVariant(false));
    EXPECT_EQ(stored.value(QStringLiteral("authorEmail")).toString(), QStringLiteral("other@x.org"));
    EXPECT_EQ(stored.value(QStringLiteral("publisherName")).toString(), QStringLiteral("Other"));
    EXPECT_EQ(stored.value(QStringLiteral("likes")).toLongLong(), 0);

    // The proposal is sent without isReviewed and without a date; both come back filled in, the
    // date as a timestamp value.
    const QString cleaning = run(store->add(QStringLiteral("cleanings"),
                                            {{QStringLiteral("russian"), QStringLiteral("r")}, {QStringLiteral("chechen"), QStringLiteral("c")},
                                             {QStringLiteral("authorEmail"), QStringLiteral("other@x.org")}},
                                            kOther));
    const QVariantMap proposal = run(store->get(cleaning, Caller::server())).data;
    EXPECT_EQ(proposal.value(QStringLiteral("isReviewed")), QVariant(false));
    EXPECT_EQ(proposal.value(QStringLiteral("authorEmail")).toString(), QStringLiteral("other@x.org"));
    EXPECT_TRUE(backend::documents::isTimestamp(proposal.value(QStringLiteral("date"))));

    // A comment by a user without a display name keeps "author" empty.
    const Caller noName(QStringLiteral("u9"), QStringLiteral("n@x.org"), QString());
    // The comment's writer has an empty display name, so the author field taken from the session
    // has nothing to hold.
    const QString comment = run(store->add(kPost + QStringLiteral("/answers"),
                                           {{QStringLiteral("content"), QStringLiteral("c")}, {QStringLiteral("authorEmail"), QStringLiteral("n@x.org")},
                                            {QStringLiteral("createdAt"), FieldValue::serverTimestamp()}},
                                           noName));
    // The comment is read back as its own writer rather than as the server.
    const QVariantMap c = run(store->get(comment, noName)).data;
    // contains and isNull are checked separately because value() on a missing key also gives a
    // null variant: the key must be present with a null value.
    EXPECT_TRUE(c.contains(QStringLiteral("author")));
    EXPECT_TRUE(c.value(QStringLiteral("author")).isNull());
    EXPECT_EQ(c.value(QStringLiteral("authorEmail")).toString(), QStringLiteral("n@x.org"));
}

TEST_F(RulesTest, PrivateCollectionsAreReadByTheirOwnersOnly)
{
    // Seeded with server rights, because client writes to favourites are refused (row
    // FavouritesWrittenByClientRefused).
    run(store->set(QStringLiteral("users/author@x.org/favourites/poems"), {{QStringLiteral("ids"), QVariantList{QStringLiteral("pm")}}}, Caller::server()));
    struct Case {
        QString path;
        Caller caller;
        bool allowed;
    };
    // Favourites are readable by their owner and by an administrator only. Reports are readable by
    // administrators only, and the report x was never written. Any signed-in user may read a user
    // document; which of its fields they see is checked in a later test.
    const Case cases[] = {
        {QStringLiteral("users/author@x.org/favourites/poems"), kAuthor, true},
        {QStringLiteral("users/author@x.org/favourites/poems"), kOther, false},
        {QStringLiteral("users/author@x.org/favourites/poems"), kAdmin, true},
        {QStringLiteral("reports/users/reports/x"), kAuthor, false},
        {QStringLiteral("reports/users/reports/x"), kAdmin, true},
        {QStringLiteral("users/author@x.org"), kOther, true},
    };
    // get of a missing document does not throw for an allowed caller, so the administrator's
    // report row passes. A denial must carry the code permission-denied; any other DocumentError
    // code fails the EXPECT_EQ even though allowed becomes false.
    for (const Case &c : cases) {
        bool allowed = true;
        try {
            run(store->get(c.path, c.caller));
        } catch (const DocumentError &e) {
            EXPECT_EQ(e.code(), QStringLiteral("permission-denied"));
            allowed = false;
        }
        EXPECT_EQ(allowed, c.allowed) << c.path.toStdString() << " " << c.caller.email.toStdString();
    }
}

TEST(CallerProvider, ASessionCallerNeverGetsServerRights)
{
    // The caller provider is static, so the test clears it at both ends to keep it from reaching
    // other tests in the same process.
    DocumentStore::setCallerProvider({});
    EXPECT_FALSE(DocumentStore::currentCaller().has_value());
    // The provider hands back the server caller itself, yet no current caller is reported.
    DocumentStore::setCallerProvider([] { return std::optional<Caller>(Caller::server()); });
    EXPECT_FALSE(DocumentStore::currentCaller().has_value()); // a server caller has no session uid
    // Once the caller has a uid it is reported, but isServer is false: the server rights of
    // Caller::server() do not carry over to a session caller.
    DocumentStore::setCallerProvider([] {
        Caller c = Caller::server();
        c.uid = QStringLiteral("u");
        return std::optional<Caller>(c);
    });
    ASSERT_TRUE(DocumentStore::currentCaller().has_value());
    EXPECT_FALSE(DocumentStore::currentCaller()->isServer());
    DocumentStore::setCallerProvider({});
}

} // namespace

namespace {

// Like outcome, but for any read passed as a callable; exceptions other than DocumentError
// propagate.
QString readOutcome(const std::function<void()> &read)
{
    try {
        read();
        return QStringLiteral("ok");
    } catch (const DocumentError &e) {
        return e.code();
    }
}

} // namespace

TEST_F(RulesTest, UserDocumentsAreListedByAdministratorsOnlyAndShowOthersOnlyTheirStatistics)
{
    // The seeded user document is replaced with a full profile so that private fields (email,
    // username, locale) can be told apart from the statistics.
    run(store->set(QStringLiteral("users/author@x.org"),
                   {{QStringLiteral("email"), QStringLiteral("author@x.org")}, {QStringLiteral("username"), QStringLiteral("Author")},
                    {QStringLiteral("locale"), QStringLiteral("fr")}, {QStringLiteral("nbPoems"), i64(2)}, {QStringLiteral("nbComments"), i64(3)},
                    {QStringLiteral("nbQuestions"), i64(4)}, {QStringLiteral("premium"), false}, {QStringLiteral("lastChangeOfName"), QVariant()},
                    {QStringLiteral("memberSince"), timestampValue(qint64(7))}},
                   Caller::server()));
    Query users;
    users.collection = QStringLiteral("users");
    struct Listing {
        Caller caller;
        const char *outcome;
    };
    // Listing users is refused even to the owner of one of the documents; only the administrator
    // may list. Query, count and a filtered query are all checked, so neither counting nor a
    // filter gives another way into the listing.
    const Listing listings[] = {{kNobody, "permission-denied"}, {kOther, "permission-denied"}, {kAuthor, "permission-denied"}, {kAdmin, "ok"}};
    for (const Listing &l : listings) {
        SCOPED_TRACE(l.caller.email.toStdString());
        EXPECT_EQ(readOutcome([&] { run(store->query(users, l.caller)); }), QString::fromLatin1(l.outcome));
        EXPECT_EQ(readOutcome([&] { run(store->count(users, l.caller)); }), QString::fromLatin1(l.outcome));
        Query filtered = users;
        filtered.filters.append({QStringLiteral("locale"), QStringLiteral("fr")});
        EXPECT_EQ(readOutcome([&] { run(store->query(filtered, l.caller)); }), QString::fromLatin1(l.outcome));
    }

    const QString path = QStringLiteral("users/author@x.org");
    // A signed-out read is refused both for an existing user document and for a missing one, so
    // the answer does not reveal whether the document exists.
    EXPECT_EQ(readOutcome([&] { run(store->get(path, kNobody)); }), QStringLiteral("permission-denied"));
    EXPECT_EQ(readOutcome([&] { run(store->get(QStringLiteral("users/nobody@x.org"), kNobody)); }), QStringLiteral("permission-denied"));
    // QVariantMap keys come back in sorted order, so this list is alphabetical. Comparing the
    // whole key list shows that nothing else is returned to another user, and that
    // lastChangeOfName is still present although its value is null.
    const QStringList statistics{QStringLiteral("lastChangeOfName"), QStringLiteral("memberSince"), QStringLiteral("nbComments"),
                                 QStringLiteral("nbPoems"), QStringLiteral("nbQuestions"), QStringLiteral("premium")};
    const DocumentSnapshot seenByOther = run(store->get(path, kOther));
    EXPECT_EQ(seenByOther.data.keys(), statistics);
    EXPECT_EQ(seenByOther.data.value(QStringLiteral("nbQuestions")).toLongLong(), 4);
    // The owner and an administrator see the whole document, private fields included.
    for (const Caller &whole : {kAuthor, kAdmin}) {
        const DocumentSnapshot d = run(store->get(path, whole));
        EXPECT_EQ(d.data.value(QStringLiteral("locale")).toString(), QStringLiteral("fr"));
        EXPECT_EQ(d.data.value(QStringLiteral("email")).toString(), QStringLiteral("author@x.org"));
    }
}

TEST_F(RulesTest, DeviceTokensAreReadByTheirWritersAndAdministratorsOnly)
{
    // Each kind of entry keeps its token under a different field name. The tokens are written with
    // server rights, and the approval is set so that other users can read the poem at all.
    run(store->update(kPost, {{QStringLiteral("token"), QStringLiteral("post-device")}}, Caller::server()));
    run(store->update(kComment, {{QStringLiteral("authorDeviceToken"), QStringLiteral("comment-device")}}, Caller::server()));
    // An approved poem: one waiting for approval is not read by others at all.
    run(store->update(QStringLiteral("poems/pm"), {{QStringLiteral("deviceToken"), QStringLiteral("poem-device")}, {QStringLiteral("isApproved"), true}},
                      Caller::server()));
    struct Case {
        QString path;
        QString field;
    };
    const Case cases[] = {{kPost, QStringLiteral("token")}, {kComment, QStringLiteral("authorDeviceToken")}, {QStringLiteral("poems/pm"), QStringLiteral("deviceToken")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Other users and signed-out readers get the document with the token field removed. The
        // content field still matches what the author sees, so only the token is dropped.
        EXPECT_FALSE(run(store->get(c.path, kOther)).data.contains(c.field));
        EXPECT_FALSE(run(store->get(c.path, kNobody)).data.contains(c.field));
        EXPECT_TRUE(run(store->get(c.path, kAuthor)).data.contains(c.field));
        EXPECT_TRUE(run(store->get(c.path, kAdmin)).data.contains(c.field));
        EXPECT_EQ(run(store->get(c.path, kOther)).data.value(QStringLiteral("content")), run(store->get(c.path, kAuthor)).data.value(QStringLiteral("content")));
    }
    // A query gives the same as the document reads.
    Query posts;
    posts.collection = QStringLiteral("questions/chechen/hattarsh");
    // Only the seeded post is in this collection: the comment and the reply live in
    // sub-collections below it and are not listed.
    const QList<DocumentSnapshot> seen = run(store->query(posts, kOther)).documents;
    ASSERT_EQ(seen.size(), 1);
    EXPECT_FALSE(seen.first().data.contains(QStringLiteral("token")));
    EXPECT_EQ(run(store->query(posts, kAuthor)).documents.first().data.value(QStringLiteral("token")).toString(), QStringLiteral("post-device"));
    // So do the reads of a transaction.
    DocumentSnapshot inTransaction;
    // The lambda copies the snapshot out of the transaction so it can be checked after
    // runTransaction has finished.
    run(store->runTransaction(kOther, [&](Transaction &t) { inTransaction = t.get(kPost); }));
    EXPECT_FALSE(inTransaction.data.contains(QStringLiteral("token")));
}

TEST_F(RulesTest, AFailedPreconditionTellsNothingOfDocumentsTheCallerMayNotRead)
{
    // The favourites document poems exists and tarkun does not, so each pair of rows compares an
    // existing target with a missing one.
    run(store->set(QStringLiteral("users/author@x.org/favourites/poems"), {{QStringLiteral("ids"), QVariantList{}}}, Caller::server()));
    // expectedUpdateTime 0 makes the set create-only: on an existing document, a caller allowed to
    // read it gets already-exists (row OwnFavouritesExisting).
    const auto mustNotExist = [](const QString &path) {
        Write w = Write::set(path, fields({{"x", 1}}));
        w.expectedUpdateTime = 0;
        return w;
    };
    // 12345 does not match any stored update time, so for an administrator on the existing report
    // the store answers aborted.
    const auto atVersion = [](const QString &path) {
        Write w = Write::update(path, fields({{"x", 1}}));
        w.expectedUpdateTime = 12345;
        return w;
    };
    struct Case {
        const char *name;
        Write write;
        Caller caller;
        const char *expected;
    };
    // A caller who may not read the target gets permission-denied in every case. already-exists,
    // aborted and not-found are reached only by callers allowed to read, so those codes cannot
    // show an outsider whether a document exists. The last row shows not-found reaching an
    // ordinary user on a post path.
    const Case cases[] = {
        // Another user's favourites and the reports: the same answer whether they exist or not.
        {"OthersFavouritesExisting", mustNotExist(QStringLiteral("users/author@x.org/favourites/poems")), kOther, "permission-denied"},
        {"OthersFavouritesMissing", mustNotExist(QStringLiteral("users/author@x.org/favourites/tarkun")), kOther, "permission-denied"},
        {"OthersFavouritesUpdateExisting", Write::update(QStringLiteral("users/author@x.org/favourites/poems"), fields({{"x", 1}})), kOther, "permission-denied"},
        {"OthersFavouritesUpdateMissing", Write::update(QStringLiteral("users/author@x.org/favourites/tarkun"), fields({{"x", 1}})), kOther, "permission-denied"},
        {"ReportAtVersionExisting", atVersion(QStringLiteral("reports/forum/reports/fr")), kAuthor, "permission-denied"},
        {"ReportAtVersionMissing", atVersion(QStringLiteral("reports/forum/reports/none")), kAuthor, "permission-denied"},
        {"ReportUpdateMissing", Write::update(QStringLiteral("reports/forum/reports/none"), fields({{"isReviewed", true}})), kAuthor, "permission-denied"},
        {"UserDocumentSignedOutMissing", Write::update(QStringLiteral("users/none@x.org"), fields({{"username", QStringLiteral("x")}})), kNobody, "permission-denied"},
        // Who may read the document hears the store's own answer.
        {"OwnFavouritesExisting", mustNotExist(QStringLiteral("users/author@x.org/favourites/poems")), kAuthor, "already-exists"},
        {"ReportAtVersionByAdmin", atVersion(QStringLiteral("reports/forum/reports/fr")), kAdmin, "aborted"},
        {"ReportUpdateMissingByAdmin", Write::update(QStringLiteral("reports/forum/reports/none"), fields({{"isReviewed", true}})), kAdmin, "not-found"},
        {"PostUpdateMissing", Write::update(QStringLiteral("questions/chechen/hattarsh/none"), fields({{"likes", FieldValue::increment(qint64(1))}})), kOther, "not-found"},
    };
    // SCOPED_TRACE adds the case name to any failure inside the loop.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcome(c.write, c.caller), QString::fromLatin1(c.expected));
    }
}
