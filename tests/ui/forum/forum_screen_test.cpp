// The forum screen over the embedded back end with two users and an administrator:
// the live list (another user's post, likes, deletions), the four sorts, the post menu,
// the like button, the administrators' selection and bulk deletion, the new-post form
// in its looks, the bell, and the route to one post's comments.
#include "backend/functions/functions_service.h"
#include "backend/messaging/messaging_service.h"
#include "engine/method_channel.h"
#include "lib/core/preference_keys.h"
#include "lib/core/repositories/firestore_repository.h"
#include "lib/core/widgets/lazy_list_view.h"
#include "lib/core/widgets/popup_menu_button.h"
#include "lib/core/widgets/text_block.h"
#include "lib/forum/comments/comment_container.h"
#include "lib/forum/comments/comments_screen.h"
#include "lib/forum/form/submit_post_form.h"
#include "lib/forum/form/subscribe_button.h"
#include "lib/forum/models/post_selection.h"
#include "lib/forum/posts/context_menu.h"
#include "lib/forum/posts/language_questions.h"
#include "lib/forum/posts/post_widget.h"
#include "lib/forum/screens/forum_screen.h"
#include "lib/forum/widgets/animated_count.h"
#include "lib/forum/widgets/loading_button.h"
#include "lib/forum/widgets/user_avatar.h"
#include "lib/forum/widgets/user_profile_dialog.h"
#include "lib/routes/routes.h"
#include "packages/cloud_firestore/live_query_list.h"
#include "plugins/channel_names.h"
#include "tests/support/denying_messaging.h"
#include "tests/ui/focus_ring.h"
#include "tests/ui/forum/forum_world.h"

#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStyle>
#include <QToolButton>

using namespace forum_test;
using backend::documents::timestampValue;
using cloud_firestore::LiveQueryList;
using testing_support::FocusRing;
using testing_support::focusRingOf;
using testing_support::saveScreenshot;
using testing_support::stopNames;
using testing_support::stopsWithoutAClearRing;
using testing_support::tabStops;

namespace {

// Collection path of the forum's posts. SetUp empties it and seedThread writes under it.
const QString kPosts = QStringLiteral("questions/chechen/hattarsh");

// One seeded post: its id, its age in minutes, its like and comment counts, and its author.
struct Seeded {
    const char *id;
    int minutesAgo;
    qint64 likes;
    qint64 comments;
    const Person *author;
};

// Five posts whose orders differ by date, likes and comments.
const Seeded kThread[] = {
    {"pA", 50, 3, 0, &kZarema}, {"pB", 40, 9, 2, &kMovsar}, {"pC", 30, 1, 7, &kZarema}, {"pD", 20, 5, 4, &kAdmin}, {"pE", 10, 0, 1, &kZarema},
};

// Fixture for the forum screen. Each test starts with no posts, kMovsar signed in and the window
// shown; open() then pushes a fresh ForumScreen and waits for its list to load.
class Forum : public ::testing::Test {
protected:
    static void SetUpTestSuite() { installBackEnd(); }
    // The store outlives each test, so the whole tree of every post under kPosts is removed first.
    void SetUp() override
    {
        // Each test starts over an empty forum.
        for (const auto &post : storedIn(kPosts))
            run(backend::documents::DocumentStore::shared().removeTree(post.path));
        signIn(kMovsar);
        window.show();
    }
    void TearDown() override
    {
        // Drops the administrator flag and the screen pointer, so that no test reaches a previous
        // test's screen or role.
        Globals::isAdmin = false;
        screen = nullptr;
    }

    void seedThread()
    {
        QList<std::pair<QString, QVariantMap>> docs;
        // now is in microseconds. pC, 30 minutes old, gets createdAt now − 1,800,000,000 µs.
        const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000;
        for (const Seeded &s : kThread)
            docs.append({kPosts + QLatin1Char('/') + QLatin1String(s.id),
                         {{QStringLiteral("content"), QStringLiteral("Пост %1: муха ду хьал?").arg(QLatin1String(s.id))},
                          {QStringLiteral("createdAt"), timestampValue(now - qint64(s.minutesAgo) * 60000000)},
                          {QStringLiteral("likes"), i64(s.likes)}, {QStringLiteral("nbComments"), i64(s.comments)},
                          {QStringLiteral("authorEmail"), s.author->email}, {QStringLiteral("author"), s.author->name},
                          {QStringLiteral("language"), QStringLiteral("chechen")}}});
        seed(docs);
    }

    // Each call pushes a new ForumScreen over whatever is shown. A postId, when given, opens that
    // post's comments over the screen.
    void open(std::optional<QString> postId = std::nullopt)
    {
        screen = new ForumScreen(postId);
        window.navigator->pushPage(screen, QStringLiteral("forum"));
        waitLoaded();
    }
    void waitLoaded()
    {
        // The screen is loaded once it has its question list and the live query is no longer
        // Loading. Processing events afterwards lets the rows catch up with the data.
        ASSERT_TRUE(waitUntil([&] { return screen->questions() && screen->questions()->posts()->status() != LiveQueryList::Status::Loading; }));
        QCoreApplication::processEvents();
    }
    LanguageQuestions *list() const { return screen->questions(); }
    // Ids in the live query's order, whether or not their rows have been built.
    QStringList shownIds() const
    {
        QStringList ids;
        for (const auto &d : list()->posts()->documents())
            ids << d.id();
        return ids;
    }
    // Waits for the card of a row to be built. If it never is, nullptr is returned and the failure
    // names the row.
    PostWidget *card(int row)
    {
        PostWidget *c = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (c = list()->cardAt(row)) != nullptr; })) << row;
        return c;
    }
    int rowOf(const QString &id) const { return list()->posts()->indexOf(id); }
    // A real click where the card paints that part.
    void clickPart(PostWidget *c, PostWidget::Part part)
    {
        ASSERT_NE(c, nullptr);
        // A part with an empty rect is not painted, so the click would land on nothing; the click
        // goes to the rect's centre.
        ASSERT_FALSE(c->partRect(part).isEmpty());
        click(c, c->partRect(part).center());
    }
    void sortBy(const QString &entry)
    {
        // Every time, the menu must list Likes, Comments and Date in that order; choosing an entry
        // then waits for the new query to load.
        click(screen->sortButton());
        QMenu *menu = shownMenu();
        EXPECT_EQ(menuTexts(menu), (QStringList{QStringLiteral("Likes"), QStringLiteral("Comments"), QStringLiteral("Date")}));
        chooseInMenu(menu, entry);
        waitLoaded();
    }
    MyContextMenu *rightClick(int row, QPoint at)
    {
        QWidget *region = list()->rowWidget(row);
        EXPECT_NE(region, nullptr);
        // The post's id is read before the click, so the wait finds the menu of that post and not
        // an older one. nullptr comes back if none appears.
        const QString id = list()->posts()->at(row).id();
        QTest::mouseClick(region, Qt::RightButton, {}, at);
        MyContextMenu *menu = nullptr;
        waitUntil([&] { return (menu = shownMenuOf(id)) != nullptr; });
        return menu;
    }
    // The post menu shown now (the one for that post, when given).
    MyContextMenu *shownMenuOf(const QString &id = {}) const
    {
        // With an empty id, any visible post menu matches.
        for (MyContextMenu *m : window.navigator->findChildren<MyContextMenu *>())
            if (m->isVisible() && (id.isEmpty() || m->post().id() == id))
                return m;
        return nullptr;
    }
    // Counts the visible post menus; more than one would mean an old menu stayed open.
    int shownMenus() const
    {
        int n = 0;
        for (MyContextMenu *m : window.navigator->findChildren<MyContextMenu *>())
            n += m->isVisible() ? 1 : 0;
        return n;
    }

    Window window;
    ForumScreen *screen = nullptr;
};

TEST_F(Forum, AnEmptyForumSaysNoData)
{
    open();
    // An empty forum shows its empty page with "No data" and keeps the "Forum" title.
    EXPECT_EQ(list()->shownPage(), QStringLiteral("empty"));
    auto *text = list()->findChild<TextBlock *>(QStringLiteral("postsEmpty"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isVisible());
    EXPECT_EQ(text->text(), QStringLiteral("No data"));
    EXPECT_EQ(screen->title()->text(), QStringLiteral("Forum"));
}

TEST_F(Forum, APostOfAnotherUserAppearsLiveAtTheTop)
{
    seedThread();
    signIn(kZarema);
    open();
    // Newest first: pE, 10 minutes old, down to pA at 50.
    ASSERT_EQ(shownIds(), (QStringList{QStringLiteral("pE"), QStringLiteral("pD"), QStringLiteral("pC"), QStringLiteral("pB"), QStringLiteral("pA")}));
    // The card at row 1, pD, kept to show that it survives the insert.
    PostWidget *before = card(1);
    // Movsar writes, from his own session.
    signIn(kMovsar);
    // The repository writes as the signed-in user, so the new post is kMovsar's.
    ASSERT_TRUE(run(FirestoreRepository::instance().addQuestion(QStringLiteral("Сан хьешан цIе муха яздо?"))));
    signIn(kZarema);
    // The live list grows to six without a reload.
    ASSERT_TRUE(waitUntil([&] { return shownIds().size() == 6; }));
    PostWidget *top = card(0);
    EXPECT_EQ(top->content()->text(), QStringLiteral("Сан хьешан цIе муха яздо?"));
    EXPECT_EQ(top->profile()->name()->text(), kMovsar.name);
    EXPECT_EQ(top->post().authorEmail, kMovsar.email);
    // The others kept their cards.
    EXPECT_EQ(card(2), before);
}

TEST_F(Forum, AnotherUsersCommentAndReplyShowWithTheirCounts)
{
    seedThread();
    signIn(kZarema);
    open();
    // pC is seeded with 7 comments.
    const int row = rowOf(QStringLiteral("pC"));
    PostWidget *before = card(row);
    EXPECT_EQ(before->actions()->comments()->value(), 7);
    PostWidget *neighbour = card(row + 1);
    // Movsar comments on Zarema's post from his own session.
    signIn(kMovsar);
    // The repository write raises pC's nbComments, and the open list picks that up live.
    const std::optional<Comment> comment = run(FirestoreRepository::instance().addCommentToQuestion(QStringLiteral("pC"), QStringLiteral("Со а реза ву")));
    ASSERT_TRUE(comment.has_value());
    signIn(kZarema);
    // rowOf is read again on every check, so the wait follows pC wherever its row is.
    ASSERT_TRUE(waitUntil([&] { return card(rowOf(QStringLiteral("pC")))->actions()->comments()->value() == 8; }));
    EXPECT_EQ(card(row + 1), neighbour) << "only the changed post's card is made again";

    // Zarema answers it; Movsar, opening the comments, finds the reply counted.
    const std::optional<Comment> reply = run(
        FirestoreRepository::instance().addResponseToComment(QStringLiteral("pC"), comment->id, QStringLiteral("Баркалла"), kMovsar.email));
    ASSERT_TRUE(reply.has_value());
    // A reply raises nbReplies on the comment's document.
    EXPECT_TRUE(waitUntil([&] { return stored(kPosts + QStringLiteral("/pC/answers/") + comment->id).data.value(QStringLiteral("nbReplies")).toLongLong() == 1; }));
    EXPECT_EQ(stored(kPosts + QStringLiteral("/pC")).data.value(QStringLiteral("nbComments")).toLongLong(), 8) << "a reply is no comment of the post";
    signIn(kMovsar);
    // The sheet is opened directly. Loading the replies rebuilds the comment's tile, so tileAt(0)
    // is read again in the wait below.
    CommentsScreen *sheet = CommentsBottomSheet::open(QStringLiteral("pC"));
    ASSERT_TRUE(waitUntil([&] { return sheet->tileAt(0) != nullptr; }));
    CommentContainer *tile = sheet->tileAt(0);
    EXPECT_EQ(tile->contentText()->text(), QStringLiteral("Со а реза ву"));
    ASSERT_NE(tile->firstRepliesLink(), nullptr);
    EXPECT_EQ(tile->firstRepliesLink()->text(), QStringLiteral("View more (1)"));
    click(tile->firstRepliesLink());
    // The comment's tile is made again with its replies.
    ASSERT_TRUE(waitUntil([&] { return (tile = sheet->tileAt(0)) && tile->replyTiles().size() == 1; }));
    EXPECT_EQ(tile->replyTiles().first()->contentText()->text(), QStringLiteral("Баркалла"));
    EXPECT_EQ(tile->replyTiles().first()->authorText()->text(), kZarema.name);
    // Closes the sheet.
    window.navigator->pop();
}

TEST_F(Forum, TheFourSortsOrderAsTheirFieldsSay)
{
    seedThread();
    open();
    const QStringList newest{QStringLiteral("pE"), QStringLiteral("pD"), QStringLiteral("pC"), QStringLiteral("pB"), QStringLiteral("pA")};
    QStringList oldest = newest;
    std::reverse(oldest.begin(), oldest.end());
    // The screen starts with newest-first order.
    EXPECT_EQ(screen->filter(), FilterType::DescendingDate);
    EXPECT_EQ(shownIds(), newest);
    // Each step picks a menu entry and expects the filter and the order. "Date" while already on a
    // date order flips the direction; from Likes it gives newest first. Likes order is pB 9, pD 5,
    // pA 3, pC 1, pE 0; Comments order is pC 7, pD 4, pB 2, pE 1, pA 0.
    const struct {
        const char *entry;
        FilterType filter;
        QStringList order;
    } steps[] = {
        {"Date", FilterType::AscendingDate, oldest}, // "Date" from newest first: oldest first
        {"Date", FilterType::DescendingDate, newest}, // and back
        {"Likes", FilterType::Likes, {QStringLiteral("pB"), QStringLiteral("pD"), QStringLiteral("pA"), QStringLiteral("pC"), QStringLiteral("pE")}},
        {"Date", FilterType::DescendingDate, newest}, // from likes: newest first
        {"Comments", FilterType::Comments, {QStringLiteral("pC"), QStringLiteral("pD"), QStringLiteral("pB"), QStringLiteral("pE"), QStringLiteral("pA")}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.entry);
        sortBy(QLatin1String(step.entry));
        EXPECT_EQ(screen->filter(), step.filter);
        // The screen and its list must agree on the filter.
        EXPECT_EQ(list()->filter(), step.filter);
        EXPECT_EQ(shownIds(), step.order);
    }
}

TEST_F(Forum, TheListTakesFifteenThenFifteenMoreAtItsEnd)
{
    QList<std::pair<QString, QVariantMap>> docs;
    // 40 posts m00 to m39 with createdAt (i + 1) × 1,000,000, so m00 is the oldest and m39 the
    // newest.
    for (int i = 0; i < 40; ++i)
        docs.append({kPosts + QStringLiteral("/m%1").arg(i, 2, 10, QLatin1Char('0')),
                     {{QStringLiteral("content"), QStringLiteral("%1").arg(i)}, {QStringLiteral("createdAt"), timestampValue(qint64(i + 1) * 1000000)},
                      {QStringLiteral("authorEmail"), kZarema.email}}});
    seed(docs);
    open();
    // The first page holds 15 posts, and fewer rows than that are built.
    EXPECT_EQ(list()->list()->rowCount(), 15);
    EXPECT_TRUE(list()->posts()->hasMore());
    EXPECT_LT(list()->list()->builtCount(), 15) << "only the rows in sight are built";
    // Scrolling to the first page's last row, index 14, loads 15 more. Row 29 then loads the last
    // 10, making 40.
    list()->list()->scrollToRow(14);
    ASSERT_TRUE(waitUntil([&] { return list()->list()->rowCount() == 30; }));
    list()->list()->scrollToRow(29);
    ASSERT_TRUE(waitUntil([&] { return list()->list()->rowCount() == 40; }));
    // Everything is loaded, and the list ends at the oldest post, m00.
    EXPECT_FALSE(list()->posts()->hasMore());
    EXPECT_EQ(shownIds().last(), QStringLiteral("m00"));
}

TEST_F(Forum, ALikeCountsOnceForThisDeviceAndFollowsTheStore)
{
    seedThread();
    auto *prefs = locator.get<preferences::SharedPreferences>();
    // Removes this device's liked mark for pD so that its card starts unliked.
    run(prefs->remove(prefkeys::likedKey(QStringLiteral("pD"))));
    open();
    const int row = rowOf(QStringLiteral("pD"));
    PostLikeButton *like = card(row)->actions()->likeButton();
    EXPECT_FALSE(like->isLiked());
    EXPECT_EQ(like->shownCount(), 5);
    // Unliked: a grey counter showing the stored 5.
    EXPECT_EQ(like->counter()->color(), QColor(Qt::gray));
    // A like shows at once as liked, 6 and a red heart, and the device's mark is already true
    // before the store is checked.
    clickPart(card(row), PostWidget::Part::Like);
    EXPECT_TRUE(like->isLiked());
    EXPECT_EQ(like->shownCount(), 6);
    EXPECT_EQ(like->counter()->icon(), ForumIcon::Heart);
    EXPECT_EQ(like->counter()->color(), QColor(Qt::red));
    EXPECT_EQ(prefs->getBool(prefkeys::likedKey(QStringLiteral("pD"))), true);
    // The store's count reaches 6 too.
    ASSERT_TRUE(waitUntil([&] { return stored(kPosts + QStringLiteral("/pD")).data.value(QStringLiteral("likes")).toLongLong() == 6; }));
    // The card follows the store: rebuilt with the stored count and this device's mark.
    ASSERT_TRUE(waitUntil([&] { return card(row)->actions()->likeButton() != like; }));
    // The document change rebuilds the like button. The new one reads liked from the device mark
    // and 6 from the store.
    like = card(row)->actions()->likeButton();
    EXPECT_TRUE(like->isLiked());
    EXPECT_EQ(like->shownCount(), 6);

    // Another user's like reaches the counter without a refresh.
    signIn(kZarema);
    // A like written from another session.
    run(FirestoreRepository::instance().incrementLikesOfQuestion(QStringLiteral("pD")));
    signIn(kMovsar);
    ASSERT_TRUE(waitUntil([&] { return card(rowOf(QStringLiteral("pD")))->actions()->likeButton()->shownCount() == 7; }));

    // Unliked: grey again, one fewer, in the store too.
    like = card(rowOf(QStringLiteral("pD")))->actions()->likeButton();
    // Unliking turns the shown 7 into 6 and the device mark into false; the store goes from 7 to
    // 6.
    clickPart(card(rowOf(QStringLiteral("pD"))), PostWidget::Part::Like);
    EXPECT_FALSE(like->isLiked());
    EXPECT_EQ(like->shownCount(), 6);
    EXPECT_EQ(prefs->getBool(prefkeys::likedKey(QStringLiteral("pD"))), false);
    ASSERT_TRUE(waitUntil([&] { return stored(kPosts + QStringLiteral("/pD")).data.value(QStringLiteral("likes")).toLongLong() == 6; }));
}

TEST_F(Forum, AChangedPostKeepsItsCardAndOnlyANewTextMeasuresItsRowAgain)
{
    seedThread();
    open();
    const int row = rowOf(QStringLiteral("pC"));
    PostWidget *shown = card(row);
    LazyListView *rows = list()->list();
    // Build count and row height before any change, for the comparisons below.
    const int builds = rows->buildCount();
    const int height = rows->rowHeight(row);
    const PostLikeButton *like = shown->actions()->likeButton();
    ASSERT_EQ(like->shownCount(), 1);

    // Another user's like: the same card rolls its count to the stored one.
    signIn(kZarema);
    run(FirestoreRepository::instance().incrementLikesOfQuestion(QStringLiteral("pC")));
    signIn(kMovsar);
    // The existing card shows 2 after the other session's like.
    ASSERT_TRUE(waitUntil([&] { return shown->actions()->likeButton()->shownCount() == 2; }));
    EXPECT_EQ(list()->cardAt(row), shown);
    // The card stays, but its like button object is replaced.
    EXPECT_NE(shown->actions()->likeButton(), like) << "the like state is made again from the document";
    EXPECT_TRUE(shown->actions()->likeButton()->counter()->isRolling());
    // A count change builds no card and keeps the row's height.
    EXPECT_EQ(rows->buildCount(), builds) << "no card was built for a count";
    EXPECT_EQ(rows->rowHeight(row), height);

    // A longer text: the same card, laid out again; its row grows and the next one moves.
    const QString text = QStringLiteral("Хьалха\nшолгIа\nкхоалгIа\nдоьалгIа\nпхоьалгIа");
    // The text is changed with the server caller, outside any user session.
    run(backend::documents::DocumentStore::shared().update(kPosts + QStringLiteral("/pC"), {{QStringLiteral("content"), text}},
                                                            backend::documents::Caller::server()));
    // The same card takes the five-line text.
    ASSERT_TRUE(waitUntil([&] { return shown->content()->text() == text; }));
    EXPECT_EQ(list()->cardAt(row), shown);
    EXPECT_EQ(rows->buildCount(), builds);
    EXPECT_EQ(shown->content()->shownText(), text);
    // The row grows to the card's heightForWidth at its current width, and the card is then
    // resized to match.
    ASSERT_TRUE(waitUntil([&] { return rows->rowHeight(row) > height; }));
    EXPECT_EQ(rows->rowHeight(row), shown->heightForWidth(shown->width()));
    ASSERT_TRUE(waitUntil([&] { return shown->height() == rows->rowHeight(row); }));
    QWidget *next = list()->rowWidget(row + 1);
    ASSERT_NE(next, nullptr);
    // QRect::bottom() is top + height − 1, so a row directly below starts at bottom() + 1.
    EXPECT_TRUE(waitUntil([&] { return next->y() == list()->rowWidget(row)->geometry().bottom() + 1; }));
}

TEST_F(Forum, TheKeyboardGoesThroughEachCardsActionsInOrder)
{
    seedThread();
    auto *prefs = locator.get<preferences::SharedPreferences>();
    // pE starts unliked, so Space below gives a count of 1.
    run(prefs->remove(prefkeys::likedKey(QStringLiteral("pE"))));
    open();
    // Makes the window active so that key events reach the focused widget.
    QApplication::setActiveWindow(window.root.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.root.get()) || true);
    PostWidget *first = card(0);
    // Focus that lands by itself shows no ring; the keyboard's does.
    first->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(first->hasFocus());
    EXPECT_FALSE(first->showsFocus());
    first->clearFocus();
    first->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(first->showsFocus());
    // Tab focus first lands on the card itself; Tab then walks Profile, Comments and Like inside
    // the same card.
    EXPECT_EQ(first->focusedPart(), PostWidget::Part::Card);
    for (PostWidget::Part expected : {PostWidget::Part::Profile, PostWidget::Part::Comments, PostWidget::Part::Like}) {
        QTest::keyClick(first, Qt::Key_Tab);
        EXPECT_EQ(first->focusedPart(), expected);
    }
    // Space on the like likes, as a click does.
    QTest::keyClick(first, Qt::Key_Space);
    // pE had 0 likes, so the like shows 1.
    EXPECT_TRUE(first->actions()->likeButton()->isLiked());
    EXPECT_EQ(first->actions()->likeButton()->shownCount(), 1);
    // On from the like: the next card, at its start; back: the first card's like.
    QTest::keyClick(first, Qt::Key_Tab);
    PostWidget *second = card(1);
    EXPECT_TRUE(second->hasFocus());
    EXPECT_TRUE(second->showsFocus());
    EXPECT_EQ(second->focusedPart(), PostWidget::Part::Card);
    QTest::keyClick(second, Qt::Key_Backtab);
    EXPECT_TRUE(first->hasFocus());
    EXPECT_EQ(first->focusedPart(), PostWidget::Part::Like);
    // Enter on the comment counter opens the post's comments.
    QTest::keyClick(first, Qt::Key_Backtab);
    EXPECT_EQ(first->focusedPart(), PostWidget::Part::Comments);
    // Return on the Comments part opens pE's sheet.
    QTest::keyClick(first, Qt::Key_Return);
    CommentsScreen *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = qobject_cast<CommentsScreen *>(window.topContent(QLatin1String(kCommentsSheetName)))); }));
    EXPECT_EQ(sheet->postId(), QStringLiteral("pE"));
    window.navigator->pop();
    // After the sheet closes, the store holds the like given with Space.
    ASSERT_TRUE(waitUntil([&] { return stored(kPosts + QStringLiteral("/pE")).data.value(QStringLiteral("likes")).toLongLong() == 1; }));
}

TEST_F(Forum, TheDevicesMarkShowsForAnyUserAndAnUnlikeAtZeroShowsZero)
{
    seedThread();
    auto *prefs = locator.get<preferences::SharedPreferences>();
    // Marks pE as liked on this device before kAdmin signs in and opens the forum.
    run(prefs->setBool(prefkeys::likedKey(QStringLiteral("pE")), true));
    signIn(kAdmin);
    open();
    PostLikeButton *like = card(rowOf(QStringLiteral("pE")))->actions()->likeButton();
    EXPECT_TRUE(like->isLiked()) << "the mark belongs to the device";
    // The card shows liked with a stored count of 0.
    EXPECT_EQ(like->shownCount(), 0);
    clickPart(card(rowOf(QStringLiteral("pE"))), PostWidget::Part::Like);
    EXPECT_FALSE(like->isLiked());
    // Unliking at 0 shows 0, not −1.
    EXPECT_EQ(like->shownCount(), 0);
    // The back end refuses the unlike of a user who never liked: the count stays.
    QTest::qWait(200);
    // After 200 ms the store still holds 0.
    EXPECT_EQ(stored(kPosts + QStringLiteral("/pE")).data.value(QStringLiteral("likes")).toLongLong(), 0);
}

TEST_F(Forum, ThePostMenuOffersDeleteToTheAuthorAndTheAdministratorOnly)
{
    seedThread();
    open();
    // pE is kZarema's post and pB kMovsar's.
    const int zaremas = rowOf(QStringLiteral("pE"));
    const int mine = rowOf(QStringLiteral("pB"));
    // Near the right edge: centred across all the same, at the click's height.
    QWidget *region = list()->rowWidget(zaremas);
    // The click lands 5 px from the row's right edge and 30 px down.
    const QPoint at(region->width() - 5, 30);
    MyContextMenu *menu = rightClick(zaremas, at);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->entries(), QStringList{QStringLiteral("Report")});
    // The menu is centred across the navigator whatever the click's x: x = (navigator width −
    // kWidth) / 2, in integer division.
    EXPECT_EQ(menu->x(), (window.navigator->width() - MyContextMenu::kWidth) / 2);
    // The menu's top is at the click's height, mapped into the navigator.
    EXPECT_EQ(menu->y(), window.navigator->mapFromGlobal(region->mapToGlobal(at)).y());
    EXPECT_EQ(menu->width(), MyContextMenu::kWidth);
    saveScreenshot(window.root.get(), QStringLiteral("forum_post_menu"));
    // Another card's menu takes its place; a tap on any card removes it.
    menu = rightClick(mine, QPoint(40, 30));
    EXPECT_EQ(menu->entries(), (QStringList{QStringLiteral("Delete"), QStringLiteral("Report")}));
    // The first menu has closed, and only the second is shown.
    EXPECT_EQ(shownMenus(), 1);

    // Report: written at once, thanked at once.
    menu->choose(QStringLiteral("report"));
    EXPECT_TRUE(waitUntil([&] { return window.snackText() == QStringLiteral("Your report was sent"); }));
    EXPECT_TRUE(waitUntil([&] {
        for (const auto &r : storedIn(QStringLiteral("reports/forum/reports")))
            if (r.data.value(QStringLiteral("questionId")).toString() == QStringLiteral("pB"))
                return true;
        return false;
    }));
    // The menu closes once an entry is chosen.
    EXPECT_EQ(shownMenus(), 0);

    // Delete, asked first: "no" keeps it, "yes" deletes it and the list follows.
    menu = rightClick(mine, QPoint(40, 30));
    // choose is given the lowercase "delete", while entries() lists "Delete".
    menu->choose(QStringLiteral("delete"));
    answerDialog(window, QLatin1String(kDeletePostDialogName), QLatin1String(kDeletePostDialogName) + QStringLiteral("No"));
    EXPECT_TRUE(stored(kPosts + QStringLiteral("/pB")).exists);
    // The row of pB is looked up again before opening the menu.
    menu = rightClick(rowOf(QStringLiteral("pB")), QPoint(40, 30));
    menu->choose(QStringLiteral("delete"));
    // Yes removes pB from both the live list and the store.
    answerDialog(window, QLatin1String(kDeletePostDialogName), QLatin1String(kDeletePostDialogName) + QStringLiteral("Yes"));
    ASSERT_TRUE(waitUntil([&] { return !shownIds().contains(QStringLiteral("pB")); }));
    EXPECT_FALSE(stored(kPosts + QStringLiteral("/pB")).exists);

    // The administrator's menu deletes anybody's post.
    signIn(kAdmin);
    // For kAdmin, kZarema's pE offers Delete as well.
    menu = rightClick(rowOf(QStringLiteral("pE")), QPoint(40, 30));
    EXPECT_EQ(menu->entries(), (QStringList{QStringLiteral("Delete"), QStringLiteral("Report")}));
    // A tap on row 0 closes the menu and, because it lands on a post, opens that post's comments.
    click(list()->rowWidget(0), QPoint(40, 30));
    // (the tap opened the comments of that post; close them)
    EXPECT_EQ(shownMenus(), 0);
    ASSERT_TRUE(waitUntil([&] { return window.topContent(QLatin1String(kCommentsSheetName)) != nullptr; }));
    // Closes the comments sheet.
    window.navigator->pop();
}

TEST_F(Forum, ATapOpensThePostsCommentsAndTheAuthorRowItsProfile)
{
    seedThread();
    open();
    // A tap at (200, 70) in row 0, pE, opens its comments sheet.
    click(list()->rowWidget(0), QPoint(200, 70));
    CommentsScreen *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = qobject_cast<CommentsScreen *>(window.topContent(QLatin1String(kCommentsSheetName)))); }));
    EXPECT_EQ(sheet->postId(), QStringLiteral("pE"));
    window.navigator->pop();
    // The comment counter opens them too.
    clickPart(card(1), PostWidget::Part::Comments);
    ASSERT_TRUE(waitUntil([&] { return (sheet = qobject_cast<CommentsScreen *>(window.topContent(QLatin1String(kCommentsSheetName)))); }));
    EXPECT_EQ(sheet->postId(), QStringLiteral("pD"));
    window.navigator->pop();
    // The profile part of the card opens the user profile dialog.
    clickPart(card(0), PostWidget::Part::Profile);
    ASSERT_TRUE(waitUntil([&] { return window.topContent(QLatin1String(kUserProfileDialogName)) != nullptr; }));
    window.navigator->pop();
}

TEST_F(Forum, WithoutAnAuthorAPostShowsUnknownAndTextAsWritten)
{
    // A post with only content and createdAt: no author, author email, likes or comment count.
    seed({{kPosts + QStringLiteral("/raw"), {{QStringLiteral("content"), QStringLiteral("<b>bold</b> <img src=x> &lt;")},
                                             {QStringLiteral("createdAt"), timestampValue(qint64(1000000))}}}});
    open();
    EXPECT_EQ(card(0)->profile()->name()->text(), QStringLiteral("Unknown"));
    // The avatar shows "UN" beside the name "Unknown".
    EXPECT_EQ(card(0)->profile()->avatar()->initials(), QStringLiteral("UN"));
    EXPECT_EQ(card(0)->content()->shownText(), QStringLiteral("<b>bold</b> <img src=x> &lt;"));
}

// A functions channel that records each call before the real back end answers it.
class RecordingFunctions {
public:
    // Sets a handler on the cloud functions channel that records each call and then forwards it to
    // the back end.
    RecordingFunctions()
    {
        engine::MethodChannel(channels::kCloudFunctions).setMethodCallHandler([this](engine::MethodCall call) -> QCoro::Task<QVariant> {
            // Records "name:postId" from the call's arguments, for example "deletePost:pC", before
            // the call is forwarded.
            calls << call.argument(QStringLiteral("name")).toString() + QLatin1Char(':') +
                         call.argument(QStringLiteral("data")).toMap().value(QStringLiteral("postId")).toString();
            try {
                // Forwards the region, name and data with the document store's current caller, so
                // the call runs as the signed-in user.
                QCoro::Task<QVariant> task = backend::functions::installBackEnd().call(
                    call.argument(QStringLiteral("region")).toString(), call.argument(QStringLiteral("name")).toString(),
                    call.argument(QStringLiteral("data")), backend::documents::DocumentStore::currentCaller());
                QVariant result = co_await std::move(task);
                co_return result;
            } catch (const backend::functions::FunctionsError &e) {
                // A back-end error reaches the caller as a PlatformException with the same code
                // and message.
                throw engine::PlatformException(e.code(), e.message());
            }
        });
    }
    // The handler set in the constructor captures this; registering the plugin again puts the
    // plugin's handler on the channel in its place.
    ~RecordingFunctions()
    {
        auto *registry = testing_support::programRegistry();
        plugins::CloudFunctionsPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("CloudFunctionsPlugin")));
    }
    // One entry per call, in the order the calls reached the channel.
    QStringList calls;
};

TEST_F(Forum, OnlyAdministratorsSelectAndDeleteSeveralPosts)
{
    seedThread();
    open();
    // An ordinary user sees no select button. The page is popped before signing in as kAdmin.
    EXPECT_FALSE(screen->selectButton()->isVisible()) << "not for a user";
    window.navigator->pop();

    signIn(kAdmin);
    open();
    ASSERT_TRUE(screen->selectButton()->isVisible());
    EXPECT_TRUE(screen->addButton()->isVisible());
    saveScreenshot(window.root.get(), QStringLiteral("forum_dark"));
    click(screen->selectButton());
    // Selection mode hides the add button and the bell, shows close, titles "0 selected" and
    // disables delete.
    EXPECT_TRUE(screen->selectionMode());
    EXPECT_FALSE(screen->addButton()->isVisible());
    EXPECT_FALSE(screen->bell()->isVisible());
    EXPECT_TRUE(screen->closeButton()->isVisible());
    EXPECT_EQ(screen->title()->text(), QStringLiteral("0 selected"));
    EXPECT_EQ(screen->deleteButton()->text(), QStringLiteral("Delete (0)"));
    EXPECT_FALSE(screen->deleteButton()->isEnabled());
    // Taps select, in order, and open no comments.
    QWidget *first = nullptr;
    // In selection mode the rows are SelectablePost widgets.
    ASSERT_TRUE(waitUntil([&] { return (first = list()->rowWidget(0)) && qobject_cast<SelectablePost *>(first); }));
    // Taps select posts in the order tapped, not in row order.
    for (const char *id : {"pC", "pA", "pE"})
        click(list()->rowWidget(rowOf(QLatin1String(id))), QPoint(60, 60));
    EXPECT_EQ(window.topContent(QLatin1String(kCommentsSheetName)), nullptr);
    EXPECT_EQ(screen->selection()->value(), (QStringList{QStringLiteral("pC"), QStringLiteral("pA"), QStringLiteral("pE")}));
    EXPECT_EQ(screen->title()->text(), QStringLiteral("3 selected"));
    EXPECT_EQ(screen->deleteButton()->text(), QStringLiteral("Delete (3)"));
    EXPECT_TRUE(screen->deleteButton()->isEnabled());
    auto *selected = qobject_cast<SelectablePost *>(list()->rowWidget(rowOf(QStringLiteral("pC"))));
    auto *other = qobject_cast<SelectablePost *>(list()->rowWidget(rowOf(QStringLiteral("pD"))));
    ASSERT_TRUE(selected && other);
    EXPECT_TRUE(selected->isSelected());
    EXPECT_FALSE(other->isSelected());
    // The selected card fades to 0.7 opacity over time, hence the wait; the others stay at 1.0.
    EXPECT_TRUE(waitUntil([&] { return std::abs(selected->cardOpacity() - 0.7) < 0.01; }));
    EXPECT_DOUBLE_EQ(other->cardOpacity(), 1.0);
    // A second tap takes one out again.
    click(list()->rowWidget(rowOf(QStringLiteral("pD"))), QPoint(60, 60));
    click(list()->rowWidget(rowOf(QStringLiteral("pD"))), QPoint(60, 60));
    // The two taps on pD select it and then deselect it, leaving three selected.
    EXPECT_EQ(screen->selection()->value().size(), 3);
    saveScreenshot(window.root.get(), QStringLiteral("forum_selection_dark"));

    // "no" keeps everything.
    click(screen->deleteButton());
    QWidget *question = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (question = window.topContent(QLatin1String(kDeletePostsDialogName))) != nullptr; }));
    // The question names the number of posts to delete.
    EXPECT_EQ(question->findChild<QLabel *>(QStringLiteral("dialogContent"))->text(), QStringLiteral("3 posts will be deleted. Are you sure?"));
    answerDialog(window, QLatin1String(kDeletePostsDialogName), QLatin1String(kDeletePostsDialogName) + QStringLiteral("No"));
    // No keeps the mode and the selection.
    EXPECT_TRUE(screen->selectionMode());
    EXPECT_EQ(screen->selection()->value().size(), 3);

    // "yes": three deletions started one after another, then the thanks and back.
    RecordingFunctions functions;
    // The recorder is installed before Yes, so the deletePost calls go through it.
    click(screen->deleteButton());
    answerDialog(window, QLatin1String(kDeletePostsDialogName), QLatin1String(kDeletePostsDialogName) + QStringLiteral("Yes"));
    ASSERT_TRUE(waitUntil([&] { return !screen->selectionMode(); }));
    // The loop waited for each start only: the calls reach the channel right after.
    ASSERT_TRUE(waitUntil([&] { return functions.calls.size() >= 3; }));
    // One call per selected post, in the order the posts were selected.
    EXPECT_EQ(functions.calls, (QStringList{QStringLiteral("deletePost:pC"), QStringLiteral("deletePost:pA"), QStringLiteral("deletePost:pE")}));
    EXPECT_TRUE(screen->selection()->value().isEmpty());
    EXPECT_FALSE(screen->isDeleting());
    EXPECT_TRUE(waitUntil([&] { return window.snackText() == QStringLiteral("Posts deleted"); }));
    // pC, pA and pE are gone; the rest stay newest first.
    ASSERT_TRUE(waitUntil([&] { return shownIds() == (QStringList{QStringLiteral("pD"), QStringLiteral("pB")}); }));
    EXPECT_TRUE(screen->addButton()->isVisible());

    // Leaving the mode empties the selection.
    click(screen->selectButton());
    // Back into the mode, one post is selected; cancel below leaves the mode and empties the
    // selection.
    click(list()->rowWidget(0), QPoint(60, 60));
    EXPECT_EQ(screen->selection()->value().size(), 1);
    click(screen->cancelButton());
    EXPECT_FALSE(screen->selectionMode());
    EXPECT_TRUE(screen->selection()->value().isEmpty());
}

// The title stands in the middle of the bar whatever the bar holds on either side: the
// bell and the sort menu alone (in the tab shell), the back arrow too (a page of its own),
// the administrator's selection button, the selection mode's close button alone.
TEST_F(Forum, TheTitleStandsInTheMiddleOfTheBar)
{
    seedThread();
    // Checks that the middle of the title's text lies within 1.5 px of the bar's middle and that
    // no other visible control in the bar overlaps the title.
    const auto expectCentred = [&](const char *state) {
        QCoreApplication::processEvents();
        QLabel *title = screen->title();
        QWidget *bar = title->parentWidget();
        const QFontMetrics metrics(title->font());
        // alignedRect places a box the size of the text inside the label's contents rect by the
        // label's alignment, so the check uses where the text is drawn, not the label's own
        // bounds.
        const QRect text = QStyle::alignedRect(title->layoutDirection(), title->alignment(),
                                               QSize(metrics.horizontalAdvance(title->text()), metrics.height()), title->contentsRect());
        // Adding 0.5 turns the centre pixel's index into the middle of that pixel before comparing
        // with half the bar's width.
        const double middle = title->mapTo(bar, text.center()).x() + 0.5;
        EXPECT_NEAR(middle, bar->width() / 2.0, 1.5) << state;
        // Clear of the controls on both sides.
        for (QWidget *control : bar->findChildren<QWidget *>()) {
            // Skips the title itself, hidden controls, and the title's own ancestors and children.
            if (control == title || !control->isVisible() || control->isAncestorOf(title) || title->isAncestorOf(control))
                continue;
            const QRect at(control->mapTo(bar, QPoint(0, 0)), control->size());
            EXPECT_FALSE(at.intersects(title->geometry())) << state << ": " << control->objectName().toStdString();
        }
    };
    // The first screen pushed has no back button.
    open();
    ASSERT_FALSE(screen->backButton()->isVisible());
    expectCentred("in the tab shell");
    // A second screen pushed over the first shows a back button.
    open();
    ASSERT_TRUE(screen->backButton()->isVisible());
    expectCentred("a page of its own");
    saveScreenshot(window.root.get(), QStringLiteral("forum_title_with_back"));

    // Signed in as kAdmin, a third screen shows the select button.
    signIn(kAdmin);
    open();
    ASSERT_TRUE(screen->selectButton()->isVisible());
    expectCentred("with the selection button");
    click(screen->selectButton());
    ASSERT_TRUE(screen->closeButton()->isVisible());
    expectCentred("in the selection mode");
    saveScreenshot(window.root.get(), QStringLiteral("forum_title_selection"));
}

TEST_F(Forum, InTheSelectionModeTheKeyboardSelectsPostByPost)
{
    seedThread();
    signIn(kAdmin);
    open();
    QApplication::setActiveWindow(window.root.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.root.get()) || true);
    click(screen->selectButton());
    QWidget *first = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (first = list()->rowWidget(0)) && qobject_cast<SelectablePost *>(first); }));
    // In selection mode the card takes no focus; the row widget does.
    EXPECT_EQ(card(0)->focusPolicy(), Qt::NoFocus) << "the post, not its card, takes the focus";
    first->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(first->hasFocus());
    // Space selects pE; Tab then moves to the next row, and Return selects pD. Neither key opens
    // comments.
    QTest::keyClick(first, Qt::Key_Space);
    EXPECT_EQ(screen->selection()->value(), QStringList{QStringLiteral("pE")});
    QTest::keyClick(first, Qt::Key_Tab);
    QWidget *second = list()->rowWidget(1);
    ASSERT_TRUE(second && second->hasFocus());
    QTest::keyClick(second, Qt::Key_Return);
    EXPECT_EQ(screen->selection()->value(), (QStringList{QStringLiteral("pE"), QStringLiteral("pD")}));
    EXPECT_EQ(window.topContent(QLatin1String(kCommentsSheetName)), nullptr);
    // Leaves selection mode.
    click(screen->closeButton());
}

TEST_F(Forum, LooksInTheLightTheme)
{
    window.useTheme(AppTheme::Light);
    seedThread();
    signIn(kAdmin);
    open();
    QTest::qWait(50);
    saveScreenshot(window.root.get(), QStringLiteral("forum_light"));
    click(screen->selectButton());
    // pD is selected for the screenshot.
    click(list()->rowWidget(rowOf(QStringLiteral("pD"))), QPoint(60, 60));
    QTest::qWait(200);
    saveScreenshot(window.root.get(), QStringLiteral("forum_selection_light"));
    click(screen->closeButton());
    window.useTheme(AppTheme::Dark);
}

TEST_F(Forum, OpenedForOnePostItShowsThatPostsComments)
{
    seedThread();
    // The badge is set first, so that clearing it can be seen.
    Globals::showBadge().setValue(true);
    open(QStringLiteral("pC"));
    EXPECT_FALSE(Globals::showBadge().value()) << "opening the forum clears the badge";
    CommentsScreen *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = qobject_cast<CommentsScreen *>(window.topContent(QLatin1String(kCommentsSheetName)))); }));
    EXPECT_EQ(sheet->postId(), QStringLiteral("pC"));
    // Two pops: the sheet first, then the forum screen.
    window.navigator->pop();
    window.navigator->pop();
    // Without a post, or with an id that is not one, no sheet.
    for (const std::optional<QString> &id : {std::optional<QString>(), std::optional<QString>(QStringLiteral("a/b")), std::optional<QString>(QStringLiteral("..")),
                                             std::optional<QString>(QString())}) {
        // None of these ids opens a sheet: no id, an id with a slash, "..", and an empty string.
        open(id);
        QTest::qWait(50);
        EXPECT_EQ(window.topContent(QLatin1String(kCommentsSheetName)), nullptr);
        window.navigator->pop();
    }
    // Through the route table.
    window.navigator->setRouteTable(routeTable());
    // Through the route table, "/forum/pB" opens the forum with pB's comments.
    window.navigator->push(QStringLiteral("/forum/pB"));
    ASSERT_TRUE(waitUntil([&] { return (sheet = qobject_cast<CommentsScreen *>(window.topContent(QLatin1String(kCommentsSheetName)))); }));
    EXPECT_EQ(sheet->postId(), QStringLiteral("pB"));
    window.navigator->pop();
    window.navigator->pop();
    // "%2E%2E" is the percent-encoded "..", and it opens no sheet either.
    window.navigator->push(QStringLiteral("/forum/%2E%2E"));
    QTest::qWait(50);
    EXPECT_EQ(window.topContent(QLatin1String(kCommentsSheetName)), nullptr);
}

// ---- the new-post form ----

TEST_F(Forum, TheNewPostFormInItsFourLooks)
{
    open();
    // Every state the send button enters, across both themes.
    QList<LoadingButton::State> looks;
    for (AppTheme theme : {AppTheme::Dark, AppTheme::Light}) {
        SCOPED_TRACE(appThemeName(theme).toStdString());
        window.useTheme(theme);
        const QString suffix = appThemeName(theme).toLower();
        click(screen->addButton());
        SubmitPostForm *form = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (form = window.navigator->findChild<SubmitPostForm *>()) && form->isVisible(); }));
        EXPECT_EQ(form->title()->text(), QStringLiteral("Write your question"));
        EXPECT_EQ(form->field()->placeholderText(), QStringLiteral("Enter a text*"));
        EXPECT_LE(form->width(), SubmitPostForm::kMaxWidth);
        EXPECT_LE(form->height(), window.navigator->height() * SubmitPostForm::kMaxHeight + 1);
        saveScreenshot(window.root.get(), QStringLiteral("forum_new_post_idle_") + suffix);
        // Each state change is recorded and saved as a screenshot named after the state. The form
        // is the connection's context, so the connection ends with the form.
        QObject::connect(form->sendButton(), &LoadingButton::stateChanged, form, [&looks, &window = window, suffix](LoadingButton::State s) {
            looks << s;
            const char *names[] = {"idle", "loading", "success", "error"};
            saveScreenshot(window.root.get(), QStringLiteral("forum_new_post_%1_").arg(QLatin1String(names[int(s)])) + suffix);
        });

        // Empty: nothing happens.
        click(form->sendButton());
        // An empty field sends nothing, and the button never leaves Idle.
        EXPECT_EQ(form->sendButton()->state(), LoadingButton::State::Idle);
        EXPECT_FALSE(form->isSending());

        // Refused (signed out): the error for 2 seconds, the text kept, the sheet open.
        signOut();
        // Signed out, the write is refused: the button goes Loading, then Error.
        form->field()->setFocus();
        typeText(form->field(), QStringLiteral("Суна хаа лаьа"));
        click(form->sendButton());
        ASSERT_TRUE(waitUntil([&] { return form->sendButton()->state() == LoadingButton::State::Error; }));
        EXPECT_EQ(form->field()->toPlainText(), QStringLiteral("Суна хаа лаьа"));
        // A press during Error is ignored.
        click(form->sendButton());
        EXPECT_EQ(form->sendButton()->state(), LoadingButton::State::Error) << "a second send waits for the reset";
        // Error returns to Idle within four seconds, and the form stays open.
        ASSERT_TRUE(waitUntil([&] { return !form->isSending(); }, std::chrono::seconds(4)));
        EXPECT_EQ(form->sendButton()->state(), LoadingButton::State::Idle);
        EXPECT_TRUE(form->isVisible());

        // Written: success, then the sheet closes a second later; the list shows it.
        signIn(kMovsar);
        // Signed in again, the kept text is sent: the button goes Loading, then Success.
        const qsizetype before = storedIn(kPosts).size();
        click(form->sendButton());
        ASSERT_TRUE(waitUntil([&] { return form->sendButton()->state() == LoadingButton::State::Success; }));
        QPointer<SubmitPostForm> gone = form;
        EXPECT_TRUE(form->isVisible());
        // QPointer turns null if the form is deleted, so the wait accepts either a closed form or
        // a deleted one.
        ASSERT_TRUE(waitUntil([&] { return gone.isNull() || !gone->isVisible(); }, std::chrono::seconds(3)));
        EXPECT_EQ(storedIn(kPosts).size(), before + 1);
        ASSERT_TRUE(waitUntil([&] { return !shownIds().isEmpty() && card(0)->content()->text() == QStringLiteral("Суна хаа лаьа"); }));
    }
    // Per theme: Loading, Error and Idle for the refused send, then Loading and Success; the empty
    // send adds nothing. Two themes make ten states.
    EXPECT_EQ(looks, (QList<LoadingButton::State>{LoadingButton::State::Loading, LoadingButton::State::Error, LoadingButton::State::Idle,
                                                   LoadingButton::State::Loading, LoadingButton::State::Success, LoadingButton::State::Loading,
                                                   LoadingButton::State::Error, LoadingButton::State::Idle, LoadingButton::State::Loading,
                                                   LoadingButton::State::Success}));
    window.useTheme(AppTheme::Dark);
}

TEST_F(Forum, ATextOfBlanksIsPosted)
{
    open();
    SubmitPostForm *form = showSubmitPostForm();
    ASSERT_NE(form, nullptr);
    typeText(form->field(), QStringLiteral("   "));
    click(form->sendButton());
    ASSERT_TRUE(waitUntil([&] { return form->sendButton()->state() == LoadingButton::State::Success; }));
    ASSERT_TRUE(waitUntil([&] { return storedIn(kPosts).size() == 1; }));
    // The blanks are stored as typed, not trimmed.
    EXPECT_EQ(storedIn(kPosts).first().data.value(QStringLiteral("content")).toString(), QStringLiteral("   "));
}

// Every control Tab reaches on the forum (the bar's, the cards', the add button) shows a
// ring that stands out from what it covers, in every theme.
TEST_F(Forum, EveryControlShowsTheFocusInEveryTheme)
{
    seedThread();
    open();
    for (AppTheme theme : {AppTheme::Dark, AppTheme::Light, AppTheme::HighDark, AppTheme::YellowDark}) {
        SCOPED_TRACE(appThemeName(theme).toStdString());
        window.useTheme(theme);
        window.root->setFocus();
        const auto stops = tabStops(window.root.get());
        // At least five tab stops are expected; on failure the message lists their names.
        EXPECT_GE(stops.size(), 5) << stopNames(stops).toStdString();
        const QStringList faults = stopsWithoutAClearRing(window.root.get(), stops);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral(", ")).toStdString();
    }
    window.useTheme(AppTheme::Dark);
}

// The form's field and its send button show the focus in every theme.
TEST_F(Forum, TheNewPostFormShowsTheFocusInEveryTheme)
{
    open();
    SubmitPostForm *form = showSubmitPostForm();
    ASSERT_NE(form, nullptr);
    for (AppTheme theme : {AppTheme::Dark, AppTheme::Light, AppTheme::HighDark, AppTheme::YellowDark}) {
        SCOPED_TRACE(appThemeName(theme).toStdString());
        window.useTheme(theme);
        for (QWidget *control : {static_cast<QWidget *>(form->field()), static_cast<QWidget *>(form->sendButton())}) {
            SCOPED_TRACE(control->objectName().toStdString());
            const FocusRing ring = focusRingOf(window.root.get(), control, focusColorFor(themeDataFor(theme)));
            // The form's ring needs at least 40 pixels in the focus colour.
            EXPECT_GE(ring.pixels, 40) << "the ring is drawn in the focus colour";
            EXPECT_GE(ring.contrast, 3.0) << "against what it covers";
        }
        form->field()->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        saveScreenshot(window.root.get(), QStringLiteral("forum_new_post_focus_") + appThemeName(theme).toLower());
    }
    window.useTheme(AppTheme::Dark);
}

// ---- the bell ----

using testing_support::DenyingMessaging;

TEST_F(Forum, TheBellSubscribesToTheForumTopicOnceNotificationsAreAllowed)
{
    auto *prefs = locator.get<preferences::SharedPreferences>();
    // With the preference removed, the bell starts grey.
    run(prefs->remove(prefkeys::kForumSubscribed));
    open();
    SubscribeButton *bell = screen->bell();
    EXPECT_FALSE(bell->isSubscribed()) << "a fresh installation shows a grey bell";
    EXPECT_EQ(bell->bellColor(), QColor(Qt::gray));

    // Refused: the error, nothing stored, the bell keeps its flipped look.
    {
        // While this object lives, notification permission is denied; it records the calls it
        // receives.
        DenyingMessaging denied;
        QSignalSpy settled(bell, &SubscribeButton::subscriptionSettled);
        click(bell);
        // The bell flips at once, before the answer arrives.
        EXPECT_TRUE(bell->isSubscribed());
        ASSERT_TRUE(settled.wait(3000));
        // The settings are read first, and permission is asked for after.
        EXPECT_EQ(denied.calls, (QStringList{QStringLiteral("getNotificationSettings"), QStringLiteral("requestPermission")}));
        EXPECT_EQ(window.snackText(), QStringLiteral("Notifications are not allowed. Allow them in the system settings."));
        // Nothing is stored, so a new screen reads the bell as unsubscribed.
        EXPECT_FALSE(prefs->containsKey(prefkeys::kForumSubscribed));
    }
    // Made again, it reads the preference: grey.
    window.navigator->pop();
    open();
    bell = screen->bell();
    EXPECT_FALSE(bell->isSubscribed());

    // This host grants the permission when asked: subscribed to "chechen", stored.
    QSignalSpy settled(bell, &SubscribeButton::subscriptionSettled);
    // The spy is reused: each wait() waits for one more emission.
    click(bell);
    // The subscribed look uses the palette's Highlight colour.
    EXPECT_EQ(bell->bellColor(), bell->palette().color(QPalette::Highlight));
    ASSERT_TRUE(settled.wait(3000));
    EXPECT_EQ(prefs->getBool(prefkeys::kForumSubscribed), true);
    // The messaging back end now lists the "chechen" topic.
    ASSERT_TRUE(waitUntil([] { return run(backend::messaging::MessagingService::shared().topics()).contains(QStringLiteral("chechen")); }));
    // Off again, without asking anything (already allowed).
    click(bell);
    ASSERT_TRUE(settled.wait(3000));
    // The preference turns false, and the topic is removed.
    EXPECT_EQ(prefs->getBool(prefkeys::kForumSubscribed), false);
    ASSERT_TRUE(waitUntil([] { return !run(backend::messaging::MessagingService::shared().topics()).contains(QStringLiteral("chechen")); }));
}

// The floating message is drawn over whatever lies beneath it, the add button too:
// inside its border it is one colour.
TEST_F(Forum, AMessageShowsAboveTheAddButton)
{
    seedThread();
    open();
    QAbstractButton *add = screen->addButton();
    ASSERT_TRUE(add->isVisible());
    // The screen before the message, kept for the comparison below.
    const QImage before = window.root->grab().toImage();
    MyContextMenu *menu = rightClick(rowOf(QStringLiteral("pE")), QPoint(40, 30));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->entries(), QStringList{QStringLiteral("Report")});
    // The menu's only entry is found at its centre and clicked with the mouse.
    QWidget *entry = menu->childAt(menu->rect().center());
    ASSERT_NE(entry, nullptr);
    click(entry);
    ASSERT_TRUE(waitUntil([&] { return window.snackText() == QStringLiteral("Your report was sent"); }));
    // The message must overlap the add button, or the check below would prove nothing.
    ASSERT_TRUE(snackFillArea(window).intersects(QRect(add->mapTo(window.root.get(), QPoint()), add->size())));
    expectNothingShowsThroughTheSnack(window, before, QStringLiteral("forum_message_over_add_button"));
}

// A direction mark in a post reorders its own line only: the next line the author wrote
// reads as written, drawn exactly as the same line after a plain one.
TEST_F(Forum, ADirectionMarkInAPostStaysInItsLine)
{
    // Five minutes ago, in microseconds.
    const qint64 at = (QDateTime::currentMSecsSinceEpoch() - 5 * 60000) * 1000;
    const auto post = [at](const QString &content) {
        return QVariantMap{{QStringLiteral("content"), content}, {QStringLiteral("createdAt"), timestampValue(at)},
                           {QStringLiteral("likes"), i64(0)}, {QStringLiteral("nbComments"), i64(0)},
                           {QStringLiteral("authorEmail"), kZarema.email}, {QStringLiteral("author"), kZarema.name}};
    };
    // The override shows "abc" as "cba": both posts look alike where they are isolated.
    seed({{kPosts + QStringLiteral("/rtlOverride"), post(QStringLiteral("\u202Eabc\nsecond line"))},
          {kPosts + QStringLiteral("/rtlPlain"), post(QStringLiteral("cba\nsecond line"))}});
    open();
    PostWidget *marked = card(rowOf(QStringLiteral("rtlOverride")));
    PostWidget *plain = card(rowOf(QStringLiteral("rtlPlain")));
    ASSERT_TRUE(marked && plain);
    // The two cards must be the same size before their images can be compared.
    ASSERT_EQ(marked->size(), plain->size());
    saveScreenshot(window.root.get(), QStringLiteral("forum_rtl_override_post"));
    // Pixel-equal cards: the override changes only its own first line, and the second line is
    // drawn exactly as after a plain line.
    EXPECT_EQ(marked->grab().toImage(), plain->grab().toImage());
}

} // namespace
