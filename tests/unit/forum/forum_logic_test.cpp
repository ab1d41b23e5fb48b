// The forum's records and holders: ages of comments and posts, the post record's
// defaults, and the comments holder paging comments and replies over the embedded
// back end, each entry once, also after entries written here.
#include "lib/core/repositories/firestore_repository.h"
#include "lib/forum/comments/comments_cubit.h"
#include "lib/forum/models/post.h"
#include "lib/forum/utils/relative_time.h"
#include "lib/forum/utils/time_utils.h"
#include "tests/unit/forum/forum_back_end.h"

#include <gtest/gtest.h>

using namespace forum_test;
using backend::documents::timestampValue;

namespace {

// A fixed "now" is passed to every formatter, so the ages tested do not depend on the clock.
const QDateTime kNow = QDateTime(QDate(2025, 3, 14), QTime(12, 0, 0));

TEST(FormatTimeAgo, WholeUnitsCutTowardZero)
{
    const struct {
        qint64 secondsAgo;
        const char *expected;
    } cases[] = {
        {0, "just now"},      {59, "just now"},       {60, "1 min"},     {119, "1 min"},   {3599, "59 min"}, {3600, "1 h"},
        {90 * 60, "1 h"},     {86399, "23 h"},        {30 * 3600, "1 d"}, {86400 * 9, "9 d"},
        {-5, "just now"}, // in the future
        {-86400, "just now"},
    };
    for (const auto &c : cases) {
        // The trace names the failing case, since all cases run inside one test.
        SCOPED_TRACE(c.secondsAgo);
        EXPECT_EQ(TimeUtils::formatTimeAgo(kNow.addSecs(-c.secondsAgo), kNow), QLatin1String(c.expected));
    }
}

TEST(RelativeTime, PhrasesOfTheSystemsLanguage)
{
    const struct {
        QLocale::Language language;
        qint64 secondsAgo;
        QString expected;
    } cases[] = {
        {QLocale::English, 10, QStringLiteral("a moment ago")},
        {QLocale::English, 60, QStringLiteral("a minute ago")},
        {QLocale::English, 5 * 60, QStringLiteral("5 minutes ago")},
        {QLocale::English, 2 * 3600, QStringLiteral("2 hours ago")},
        {QLocale::English, 3 * 86400, QStringLiteral("3 days ago")},
        {QLocale::English, 400 * 86400, QStringLiteral("about a year ago")},
        {QLocale::Russian, 10, QStringLiteral("только что")},
        {QLocale::Russian, 21 * 60, QStringLiteral("21 минуту назад")},
        {QLocale::Russian, 3 * 3600, QStringLiteral("3 часа назад")},
        {QLocale::Russian, 11 * 86400, QStringLiteral("11 дней назад")},
        {QLocale::Russian, 5 * 365 * 86400, QStringLiteral("5 лет назад")},
        {QLocale::French, 5 * 60, QStringLiteral("il y a 5 minutes")},
        {QLocale::French, 3600, QStringLiteral("il y a environ une heure")},
        {QLocale::German, 5 * 60, QStringLiteral("5 minutes ago")}, // unknown: English
        {QLocale::English, -100, QStringLiteral("a moment ago")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        // The locale is passed in explicitly, so the result does not depend on the machine's
        // language.
        EXPECT_EQ(RelativeTime::format(kNow.addSecs(-c.secondsAgo), kNow, QLocale(c.language)), c.expected);
    }
}

TEST(PostRecord, ReadsItsFieldsWithTheirDefaults)
{
    auto &firestore = cloud_firestore::FirebaseFirestore::instance();
    const auto reference = firestore.doc(QStringLiteral("questions/chechen/hattarsh/abc"));
    // An empty map brings out every default, including the placeholder e-mail and "Unknown" as the
    // author.
    const Post empty = Post::fromMap({}, reference, kNow);
    EXPECT_EQ(empty.language, QStringLiteral("tchetchene"));
    EXPECT_EQ(empty.category, QString());
    EXPECT_EQ(empty.nbComments, 0);
    EXPECT_EQ(empty.authorEmail, FirestoreRepository::kPlaceholderEmail);
    EXPECT_FALSE(empty.content.has_value());
    EXPECT_EQ(empty.likes, 0);
    EXPECT_EQ(empty.authorName, QStringLiteral("Unknown"));
    EXPECT_FALSE(empty.haveILikedThisComment);
    // The id is the last segment of the reference's path, here "abc".
    EXPECT_EQ(empty.id(), QStringLiteral("abc"));

    const QVariantMap data{{QStringLiteral("language"), QStringLiteral("chechen")}, {QStringLiteral("nbComments"), i64(4)},
                           {QStringLiteral("authorEmail"), kZarema.email}, {QStringLiteral("content"), QStringLiteral("<b>Салам</b>")},
                           {QStringLiteral("likes"), i64(7)}, {QStringLiteral("author"), kZarema.name},
                           {QStringLiteral("createdAt"), QVariant::fromValue(cloud_firestore::Timestamp::fromDate(kNow.addSecs(-3 * 3600)))}};
    const Post post = Post::fromMap(data, reference, kNow);
    EXPECT_EQ(post.nbComments, 4);
    EXPECT_EQ(post.likes, 7);
    EXPECT_EQ(post.content, QStringLiteral("<b>Салам</b>"));
    EXPECT_EQ(post.authorName, kZarema.name);
    // date is the relative-time text of createdAt measured against the given now, in the default
    // locale.
    EXPECT_EQ(post.date, RelativeTime::format(kNow.addSecs(-3 * 3600), kNow));
    const QVariantMap map = post.toMap();
    EXPECT_EQ(map.value(QStringLiteral("authorName")).toString(), kZarema.name);
    EXPECT_EQ(map.value(QStringLiteral("documentReference")).toString(), reference.path());
    // toMap writes exactly ten keys, among them authorName and the reference's path under
    // "documentReference".
    EXPECT_EQ(map.keys().size(), 10);
}

// ---- the comments holder over the embedded back end ----

class Comments : public ::testing::Test {
protected:
    // Installs the back end once for the whole suite; installBackEnd also guards itself against
    // running a second time.
    static void SetUpTestSuite() { installBackEnd(); }
    void SetUp() override
    {
        // The counter is shared by every test, so each test and each case gets its own post. This
        // keeps comments from earlier tests out, since the store lives for the whole process.
        static int n = 0;
        postId = QStringLiteral("commented%1").arg(++n);
        post = QStringLiteral("questions/chechen/hattarsh/") + postId;
        seed({{post, {{QStringLiteral("content"), QStringLiteral("?")}, {QStringLiteral("authorEmail"), kZarema.email}}}});
        // Signs in as a different account from the post's author.
        signIn(kMovsar);
    }

    // Comments c00..., a second apart, the oldest first.
    void seedComments(int count, int from = 0)
    {
        QList<std::pair<QString, QVariantMap>> docs;
        for (int i = from; i < from + count; ++i)
            docs.append({post + QStringLiteral("/answers/c%1").arg(i, 2, 10, QLatin1Char('0')),
                         {{QStringLiteral("content"), QStringLiteral("comment %1").arg(i)}, {QStringLiteral("createdAt"), timestampValue(qint64(i + 1) * 1000000)},
                          {QStringLiteral("authorEmail"), kZarema.email}, {QStringLiteral("author"), kZarema.name}}});
        seed(docs);
    }
    void seedReplies(const QString &comment, int count)
    {
        QList<std::pair<QString, QVariantMap>> docs;
        for (int i = 0; i < count; ++i)
            docs.append({post + QStringLiteral("/answers/%1/responses/r%2").arg(comment).arg(i, 2, 10, QLatin1Char('0')),
                         {{QStringLiteral("content"), QStringLiteral("reply %1").arg(i)}, {QStringLiteral("createdAt"), timestampValue(qint64(i + 1) * 1000000)},
                          {QStringLiteral("authorEmail"), kZarema.email}}});
        seed(docs);
    }

    static QStringList idsOf(const QList<Comment> &comments)
    {
        QStringList ids;
        for (const Comment &c : comments)
            ids << c.id;
        return ids;
    }

    QString postId, post;
};

TEST_F(Comments, PagesOfTenOldestFirstEachCommentOnce)
{
    seedComments(40);
    CommentsCubit cubit(postId);
    EXPECT_TRUE(cubit.state().isLoading);
    int fetches = 0;
    // Fetches until hasMore is false; the assertion stops a loop that would never end if paging
    // did not stop.
    while (cubit.hasMore()) {
        run(cubit.fetchComments());
        ++fetches;
        EXPECT_FALSE(cubit.state().isLoading);
        ASSERT_LE(fetches, 6);
    }
    // Four full pages leave more possible; the fifth, empty, ends the paging.
    EXPECT_EQ(fetches, 5);
    QStringList expected;
    for (int i = 0; i < 40; ++i)
        expected << QStringLiteral("c%1").arg(i, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(idsOf(cubit.state().comments), expected);
    // The cursor is left at the last comment fetched.
    EXPECT_EQ(cubit.lastDocument()->id(), QStringLiteral("c39"));
    // With hasMore false, a further fetch adds nothing.
    run(cubit.fetchComments()); // nothing more is asked
    EXPECT_EQ(cubit.state().comments.size(), 40);
}

TEST_F(Comments, APageOfListedCommentsStillMovesTheCursorOn)
{
    seedComments(20);
    CommentsCubit cubit(postId);
    run(cubit.fetchComments());
    // The second page's comments are in the list already (written here, say).
    for (int i = 10; i < 20; ++i) {
        Comment local;
        local.id = QStringLiteral("c%1").arg(i);
        local.content = QStringLiteral("local");
        cubit.addComment(local);
    }
    // The second page returns c10 to c19 again. They are skipped because they are already listed,
    // yet the cursor must still move on to c19.
    run(cubit.fetchComments());
    EXPECT_EQ(cubit.state().comments.size(), 20) << "nothing listed twice";
    EXPECT_EQ(cubit.lastDocument()->id(), QStringLiteral("c19"));
    // This third fetch asks past c19, finds nothing and ends the paging, instead of fetching the
    // second page again.
    run(cubit.fetchComments());
    EXPECT_FALSE(cubit.hasMore()) << "the third page is the empty one, not the second again";
    EXPECT_EQ(cubit.state().comments.size(), 20);
}

TEST_F(Comments, ACommentWrittenHereIsAtTheTopAndNotListedAgain)
{
    seedComments(3);
    CommentsCubit cubit(postId);
    // Writes a real comment to the store as the signed-in account, before any page has been read.
    const std::optional<Comment> mine = run(FirestoreRepository::instance().addCommentToQuestion(postId, QStringLiteral("Баркалла")));
    ASSERT_TRUE(mine);
    // Written before the first page came: the page holds it too.
    cubit.addComment(*mine);
    // Adding a comment reports the change as an insertion.
    EXPECT_EQ(cubit.state().change, CommentsState::Change::Inserted);
    run(cubit.fetchComments());
    // The written comment stays at the top, and the page's own copy of it is skipped. Three seeded
    // comments plus this one is fewer than ten, so no more pages are expected.
    EXPECT_EQ(idsOf(cubit.state().comments), (QStringList{mine->id, QStringLiteral("c00"), QStringLiteral("c01"), QStringLiteral("c02")}));
    EXPECT_FALSE(cubit.hasMore());
}

TEST_F(Comments, RepliesInPagesOfSevenEachOnceAlsoAfterALocalReply)
{
    seedComments(1);
    seedReplies(QStringLiteral("c00"), 20);
    // Re-seeding c00 overwrites it with nbReplies set to 20, the count the holder shows before any
    // reply is read.
    seed({{post + QStringLiteral("/answers/c00"), {{QStringLiteral("content"), QStringLiteral("comment 0")}, {QStringLiteral("createdAt"), timestampValue(qint64(1000000))},
                                                   {QStringLiteral("nbReplies"), i64(20)}, {QStringLiteral("authorEmail"), kZarema.email}}}});
    CommentsCubit cubit(postId);
    run(cubit.fetchComments());
    ASSERT_EQ(cubit.state().comments.size(), 1);
    EXPECT_EQ(cubit.state().comments[0].nbReplies, 20);
    // Replies stay unloaded, with no list at all, until fetchReplies is called.
    EXPECT_FALSE(cubit.state().comments[0].replies.has_value());

    // A reply written here before any page of replies was read.
    const std::optional<Comment> mine =
        run(FirestoreRepository::instance().addResponseToComment(postId, QStringLiteral("c00"), QStringLiteral("@Zarema Дика ду"), kZarema.email));
    ASSERT_TRUE(mine);
    // Adding a reply raises nbReplies from 20 to 21 and creates the reply list holding only this
    // reply, as a change to row 0.
    cubit.addSubComment(*mine, QStringLiteral("c00"));
    EXPECT_EQ(cubit.state().change, CommentsState::Change::RowChanged);
    EXPECT_EQ(cubit.state().comments[0].nbReplies, 21);
    EXPECT_EQ(idsOf(*cubit.state().comments[0].replies), QStringList{mine->id});

    int pages = 0;
    while (cubit.mayHaveMoreReplies(QStringLiteral("c00"))) {
        run(cubit.fetchReplies(QStringLiteral("c00")));
        ASSERT_LE(++pages, 5);
    }
    EXPECT_EQ(pages, 4); // 7, 7, 7 (the last with the one written here), then the empty page
    const QStringList ids = idsOf(*cubit.state().comments[0].replies);
    EXPECT_EQ(ids.size(), 21);
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 21) << "each reply once";
    // The reply written here stays first, and the fetched replies follow oldest first, each listed
    // once.
    EXPECT_EQ(ids.first(), mine->id);
    EXPECT_EQ(ids.at(1), QStringLiteral("r00"));
    EXPECT_EQ(ids.last(), QStringLiteral("r19"));
    for (const Comment &reply : *cubit.state().comments[0].replies)
        EXPECT_EQ(reply.parentCommentId, QStringLiteral("c00"));
}

TEST_F(Comments, SevenAndNineReplies)
{
    const struct {
        int replies;
        QList<int> loadedAfterEachPage;
    } cases[] = {{7, {7, 7}}, {9, {7, 9}}, {3, {3}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.replies);
        // SetUp is run again so each case gets a fresh post and a fresh sign-in.
        SetUp();
        seedComments(1);
        seedReplies(QStringLiteral("c00"), c.replies);
        CommentsCubit cubit(postId);
        run(cubit.fetchComments());
        QList<int> loaded;
        while (cubit.mayHaveMoreReplies(QStringLiteral("c00"))) {
            run(cubit.fetchReplies(QStringLiteral("c00")));
            loaded << int(cubit.state().comments[0].replies->size());
            ASSERT_LE(loaded.size(), 4);
        }
        EXPECT_EQ(loaded, c.loadedAfterEachPage);
    }
}

TEST_F(Comments, DeletionsTakeOutTheEntryAndSayWhere)
{
    seedComments(3);
    seedReplies(QStringLiteral("c01"), 2);
    CommentsCubit cubit(postId);
    run(cubit.fetchComments());
    run(cubit.fetchReplies(QStringLiteral("c01")));
    // Removing a reply is reported as a change to the row of its comment: c01 sits at row 1.
    cubit.deleteSubComment(QStringLiteral("c01"), QStringLiteral("r00"));
    EXPECT_EQ(cubit.state().change, CommentsState::Change::RowChanged);
    EXPECT_EQ(cubit.state().row, 1);
    EXPECT_EQ(idsOf(*cubit.state().comments[1].replies), QStringList{QStringLiteral("r01")});
    // Removing the comment itself is reported as a removal at the row it held.
    cubit.deleteComment(QStringLiteral("c01"));
    EXPECT_EQ(cubit.state().change, CommentsState::Change::Removed);
    EXPECT_EQ(cubit.state().row, 1);
    EXPECT_EQ(idsOf(cubit.state().comments), (QStringList{QStringLiteral("c00"), QStringLiteral("c02")}));
    // Every change is a new state, also one that looks the same.
    const quint64 before = cubit.state().revision;
    // An unknown id changes nothing in the list, yet the revision still goes up.
    cubit.deleteComment(QStringLiteral("gone"));
    EXPECT_GT(cubit.state().revision, before);
}

} // namespace
