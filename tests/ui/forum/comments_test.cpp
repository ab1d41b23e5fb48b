// The comments sheet over the embedded back end, driven with the mouse and keyboard:
// the empty sheet, pages of comments and replies each shown once, writing comments
// and replies (also when the write fails), answering, deleting and reporting.
#include "lib/core/widgets/lazy_list_view.h"
#include "lib/core/widgets/popup_menu_button.h"
#include "lib/core/widgets/text_block.h"
#include "lib/forum/comments/comment_container.h"
#include "lib/forum/comments/comments_cubit.h"
#include "lib/forum/comments/comments_screen.h"
#include "lib/forum/widgets/loading_button.h"
#include "tests/ui/focus_ring.h"
#include "tests/ui/forum/forum_world.h"

#include <QPlainTextEdit>
#include <QScrollBar>

using namespace forum_test;
using backend::documents::timestampValue;
using testing_support::FocusRing;
using testing_support::focusRingOf;
using testing_support::saveScreenshot;
using testing_support::stopName;
using testing_support::stopNames;
using testing_support::stopsWithoutAClearRing;
using testing_support::tabStops;

namespace {

// Fixture for the comments sheet. Each test gets its own post with nbComments 0, the kMovsar user
// signed in and the window shown. The sheet therefore opens over a post with no comments until a
// test seeds some.
class CommentsSheet : public ::testing::Test {
protected:
    // The back end is installed once for the whole suite, so documents written in one test stay in
    // the store for the next. The per-test post id made in SetUp is what keeps tests apart.
    static void SetUpTestSuite() { installBackEnd(); }
    void SetUp() override
    {
        // The counter is shared by every test of the suite: the first test's post is "thread1",
        // the second's "thread2", and so on. No test finds comments that another test left under
        // its post path.
        static int n = 0;
        postId = QStringLiteral("thread%1").arg(++n);
        post = QStringLiteral("questions/chechen/hattarsh/") + postId;
        // The post is stored with nbComments 0, and seeding comments straight into the store does
        // not raise it. A later count of 1 therefore comes from the sheet's own write alone.
        seed({{post, {{QStringLiteral("content"), QStringLiteral("Мел дика ду?")}, {QStringLiteral("authorEmail"), kZarema.email},
                      {QStringLiteral("author"), kZarema.name}, {QStringLiteral("nbComments"), i64(0)}}}});
        signIn(kMovsar);
        window.show();
    }
    // Clears the administrator flag so that a test which signed in as kAdmin does not hand that
    // role to the next test.
    void TearDown() override { Globals::isAdmin = false; }

    // Comments c00... by Zarema, a minute apart from an hour ago, oldest first.
    void seedComments(int count, const QString &content = QStringLiteral("Комментарий %1"))
    {
        QList<std::pair<QString, QVariantMap>> docs;
        // The start time is in microseconds: an hour before now in milliseconds, times 1000. Each
        // comment adds i × 60,000,000 µs, one minute, so c02 is created two minutes after c00 and
        // c39 thirty-nine minutes after it.
        const qint64 start = (QDateTime::currentMSecsSinceEpoch() - 3600 * 1000) * 1000;
        // The index is padded to two digits ("c07", "c39"), so sorting the ids as text gives their
        // creation order up to c99.
        for (int i = 0; i < count; ++i)
            docs.append({post + QStringLiteral("/answers/c%1").arg(i, 2, 10, QLatin1Char('0')),
                         {{QStringLiteral("content"), content.arg(i)}, {QStringLiteral("createdAt"), timestampValue(start + qint64(i) * 60000000)},
                          {QStringLiteral("authorEmail"), kZarema.email}, {QStringLiteral("author"), kZarema.name}, {QStringLiteral("likes"), i64(0)}}});
        seed(docs);
    }
    // Writes count replies by author under one comment, starting half an hour ago and a minute
    // apart, each addressed to kZarema's email. Call it only after seedComments has written that
    // comment: the comment's stored fields are read back and written again with nbReplies set to
    // count, the number the sheet shows in "View more (count)".
    void seedReplies(const QString &comment, int count, const Person &author = kMovsar)
    {
        QList<std::pair<QString, QVariantMap>> docs;
        const qint64 start = (QDateTime::currentMSecsSinceEpoch() - 1800 * 1000) * 1000;
        for (int i = 0; i < count; ++i)
            docs.append({post + QStringLiteral("/answers/%1/responses/r%2").arg(comment).arg(i, 2, 10, QLatin1Char('0')),
                         {{QStringLiteral("content"), QStringLiteral("Жоп %1").arg(i)}, {QStringLiteral("createdAt"), timestampValue(start + qint64(i) * 60000000)},
                          {QStringLiteral("authorEmail"), author.email}, {QStringLiteral("author"), author.name},
                          {QStringLiteral("responseToEmail"), kZarema.email}}});
        seed(docs);
        // The comment is read again after its replies are written, so that rewriting it keeps its
        // content, author and time and only adds nbReplies.
        auto data = stored(post + QStringLiteral("/answers/") + comment).data;
        data.insert(QStringLiteral("nbReplies"), i64(count));
        seed({{post + QStringLiteral("/answers/") + comment, data}});
    }

    void open()
    {
        // Opens the sheet for this test's post and waits until it leaves the "loading" page, so
        // callers see either "empty" or "list".
        sheet = CommentsBottomSheet::open(postId);
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(waitUntil([&] { return sheet->shownPage() != QStringLiteral("loading"); }));
    }
    QStringList shownIds() const
    {
        QStringList ids;
        // Reads the cubit's state rather than the widgets, so comments whose rows the lazy list
        // has not built yet are still counted.
        for (const Comment &c : sheet->cubit()->state().comments)
            ids << c.id;
        return ids;
    }
    // Tiles are built only after the state changes, so this waits for the tile at a row to exist.
    // On a timeout the failure names the row and nullptr is returned.
    CommentContainer *tile(int row)
    {
        CommentContainer *t = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (t = sheet->tileAt(row)) != nullptr; })) << row;
        return t;
    }
    void type(const QString &text)
    {
        // The input gets focus before typing so the keys reach it wherever focus was.
        sheet->input()->setFocus();
        typeText(sheet->input(), text);
    }
    void send() { click(sheet->sendButton()); }
    // Waits up to four seconds for a send to settle, then checks that the button is back at Idle.
    // The button keeps its Success or Error look for a while after the answer.
    void waitIdle()
    {
        ASSERT_TRUE(waitUntil([&] { return !sheet->isSending(); }, std::chrono::seconds(4)));
        EXPECT_EQ(sheet->sendButton()->state(), LoadingButton::State::Idle);
    }

    Window window;
    QString postId, post;
    CommentsScreen *sheet = nullptr;
};

TEST_F(CommentsSheet, APostWithoutCommentsInvitesTheFirstOne)
{
    open();
    // With no comments the sheet shows its empty page with both invitation texts and still offers
    // the input.
    EXPECT_EQ(sheet->shownPage(), QStringLiteral("empty"));
    auto *none = sheet->findChild<TextBlock *>(QStringLiteral("noComments"));
    auto *first = sheet->findChild<TextBlock *>(QStringLiteral("beFirstToWrite"));
    ASSERT_TRUE(none && first);
    EXPECT_TRUE(none->isVisible());
    EXPECT_EQ(none->text(), QStringLiteral("No comments yet"));
    EXPECT_EQ(first->text(), QStringLiteral("Be the first to write"));
    EXPECT_EQ(sheet->input()->placeholderText(), QStringLiteral("Add a comment"));
    EXPECT_TRUE(sheet->input()->isVisible());
    // The sheet opens at 0.7 of the navigator's height; its pixel height may be up to 2 px off
    // that product.
    EXPECT_NEAR(sheet->extent(), 0.7, 1e-9);
    EXPECT_NEAR(sheet->height(), window.navigator->height() * 0.7, 2);
    // Sending an empty input does nothing.
    send();
    // An empty input starts no send: the button stays Idle and nothing is written under answers.
    EXPECT_FALSE(sheet->isSending());
    EXPECT_EQ(sheet->sendButton()->state(), LoadingButton::State::Idle);
    EXPECT_TRUE(storedIn(post + QStringLiteral("/answers")).isEmpty());
}

TEST_F(CommentsSheet, ScrollingToTheEndPagesThroughEveryCommentOnce)
{
    seedComments(40);
    open();
    EXPECT_EQ(sheet->shownPage(), QStringLiteral("list"));
    // The first page holds 10 of the 40 seeded comments.
    EXPECT_EQ(sheet->list()->rowCount(), 10);
    // Each round jumps the scroll bar to its end and waits for another page or for the end of the
    // comments. With pages of 10, three rounds reach 40; the cap of 8 only stops a list that no
    // longer grows.
    for (int round = 0; round < 8 && sheet->cubit()->hasMore(); ++round) {
        const int before = sheet->list()->rowCount();
        QScrollBar *bar = sheet->list()->verticalScrollBar();
        bar->setValue(bar->maximum());
        waitUntil([&] { return sheet->list()->rowCount() > before || !sheet->cubit()->hasMore(); });
    }
    EXPECT_FALSE(sheet->cubit()->hasMore());
    const QStringList ids = shownIds();
    ASSERT_EQ(ids.size(), 40);
    // A set of the ids finds duplicates: 40 ids that are also 40 distinct ids mean each comment
    // was shown exactly once.
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 40);
    // Oldest first: c00 was seeded an hour ago and c39 thirty-nine minutes after it.
    EXPECT_EQ(ids.first(), QStringLiteral("c00"));
    EXPECT_EQ(ids.last(), QStringLiteral("c39"));
    EXPECT_EQ(sheet->list()->rowCount(), 40);
    // Only rows near the view are built.
    EXPECT_LT(sheet->list()->builtCount(), 30);
}

TEST_F(CommentsSheet, ACommentIsWrittenShownAtTheTopAndCounted)
{
    seedComments(2);
    open();
    type(QStringLiteral("Салам алейкум"));
    send();
    // The send is in progress right after the click, before the back end answers.
    EXPECT_TRUE(sheet->isSending());
    ASSERT_TRUE(waitUntil([&] { return shownIds().size() == 3; }));
    EXPECT_EQ(sheet->sendButton()->state(), LoadingButton::State::Success);
    // The new comment comes at row 0, above the two older seeded ones, although the seeded ones
    // are listed oldest first.
    CommentContainer *mine = tile(0);
    EXPECT_EQ(mine->contentText()->text(), QStringLiteral("Салам алейкум"));
    EXPECT_EQ(mine->authorText()->text(), kMovsar.name);
    EXPECT_EQ(mine->timeText()->text(), QStringLiteral("just now"));
    EXPECT_EQ(mine->respondLink(), nullptr) << "one's own comment is not answered";
    EXPECT_TRUE(sheet->input()->toPlainText().isEmpty());
    // After a successful send the input is emptied and loses its focus.
    EXPECT_FALSE(sheet->input()->hasFocus());
    // A second send is refused until 2 seconds after the answer.
    type(QStringLiteral("x"));
    // This press comes while the button still shows Success, so no comment is added and the count
    // stays at 3.
    send();
    EXPECT_EQ(shownIds().size(), 3);
    waitIdle();
    // Clears the refused "x" so that it is not left in the input.
    sheet->input()->clear();
    // nbComments goes from 0 to 1 for the one comment written through the sheet; the two seeded
    // directly are not counted.
    EXPECT_TRUE(waitUntil([&] { return stored(post).data.value(QStringLiteral("nbComments")).toLongLong() == 1; }));
    const auto written = storedIn(post + QStringLiteral("/answers"));
    // Two seeded comments and one written; the refused "x" was never stored.
    ASSERT_EQ(written.size(), 3);
}

TEST_F(CommentsSheet, AFailedSendKeepsTheText)
{
    open();
    signOut(); // the back end refuses the write
    type(QStringLiteral("Не уйдёт"));
    send();
    // The failed write ends in the Error state and keeps the typed text. An error message is
    // shown, and the sheet stays on its empty page because nothing was added.
    ASSERT_TRUE(waitUntil([&] { return sheet->sendButton()->state() == LoadingButton::State::Error; }));
    EXPECT_EQ(sheet->input()->toPlainText(), QStringLiteral("Не уйдёт"));
    EXPECT_TRUE(waitUntil([&] { return window.snackText() == QStringLiteral("An error have occured"); }));
    EXPECT_EQ(sheet->shownPage(), QStringLiteral("empty"));
    // The retry below is made only once the button is back at Idle.
    waitIdle();
    // Signed in again, the same text goes with one more press.
    signIn(kMovsar);
    // The kept text is sent as it is, without typing it again. One comment appears and the input
    // empties.
    send();
    ASSERT_TRUE(waitUntil([&] { return shownIds().size() == 1; }));
    EXPECT_TRUE(sheet->input()->toPlainText().isEmpty());
}

TEST_F(CommentsSheet, RespondingToACommentAndToAReplyWritesRepliesUnderTheComment)
{
    seedComments(1);
    seedReplies(QStringLiteral("c00"), 1, kAdmin);
    open();
    CommentContainer *comment = tile(0);
    // kZarema wrote c00 and kMovsar is signed in, so the comment offers a respond link.
    ASSERT_NE(comment->respondLink(), nullptr);
    click(comment->respondLink());
    // Respond puts "@", the author's name and a space into the input, moves the cursor to the end
    // and gives the input focus.
    EXPECT_EQ(sheet->input()->toPlainText(), QStringLiteral("@Zarema Aslanova "));
    EXPECT_EQ(sheet->input()->textCursor().position(), sheet->input()->toPlainText().size());
    EXPECT_TRUE(sheet->input()->hasFocus());
    // The target is the comment and its author's email. A send then writes a reply under that
    // comment instead of a new comment.
    EXPECT_EQ(sheet->targetCommentId(), QStringLiteral("c00"));
    EXPECT_EQ(sheet->targetEmail(), kZarema.email);
    // Responding also raises the sheet to its full height within three seconds.
    EXPECT_TRUE(waitUntil([&] { return sheet->extent() >= 1.0; }, std::chrono::seconds(3)));
    type(QStringLiteral("баркалла"));
    send();
    // The written reply makes the comment's replies list present in the state. The target is
    // dropped together with the emptied input.
    ASSERT_TRUE(waitUntil([&] { return sheet->cubit()->state().comments[0].replies.has_value(); }));
    EXPECT_TRUE(sheet->input()->toPlainText().isEmpty());
    EXPECT_FALSE(sheet->targetCommentId().has_value());
    waitIdle();

    // The admin's reply, answered: a reply to the same comment, addressed to the admin.
    click(tile(0)->firstRepliesLink() ? tile(0)->firstRepliesLink() : tile(0)->moreRepliesLink());
    // After a local reply the counted first link may be gone, leaving only the "more" link, so
    // whichever is shown is clicked. Two tiles then show: the admin's seeded reply and the one
    // just written.
    ASSERT_TRUE(waitUntil([&] { return tile(0)->replyTiles().size() == 2; }));
    CommentContainer *adminsReply = nullptr;
    for (CommentContainer *r : tile(0)->replyTiles())
        if (r->comment().authorEmail == kAdmin.email)
            adminsReply = r;
    ASSERT_NE(adminsReply, nullptr);
    click(adminsReply->respondLink());
    EXPECT_EQ(sheet->input()->toPlainText(), QStringLiteral("@Admin "));
    // Responding to a reply still targets the top comment c00; only the mention and the addressed
    // email change to the reply's author.
    EXPECT_EQ(sheet->targetCommentId(), QStringLiteral("c00"));
    type(QStringLiteral("ок"));
    send();
    // Three stored replies: the admin's seeded one and the two written here.
    ASSERT_TRUE(waitUntil([&] { return storedIn(post + QStringLiteral("/answers/c00/responses")).size() == 3; }));
    // Each of kMovsar's replies is reduced to "content>responseToEmail" and the list is sorted, so
    // the check does not depend on the order the store returns.
    QStringList addressed;
    for (const auto &r : storedIn(post + QStringLiteral("/answers/c00/responses")))
        if (r.data.value(QStringLiteral("authorEmail")).toString() == kMovsar.email)
            addressed << r.data.value(QStringLiteral("content")).toString() + QLatin1Char('>') + r.data.value(QStringLiteral("responseToEmail")).toString();
    addressed.sort();
    EXPECT_EQ(addressed, (QStringList{QStringLiteral("@Admin ок>admin@example.org"), QStringLiteral("@Zarema Aslanova баркалла>zarema@example.org")}));
    // The signed-in user's own replies show no "respond".
    for (CommentContainer *r : tile(0)->replyTiles())
        EXPECT_EQ(r->respondLink() == nullptr, r->comment().authorEmail == kMovsar.email);
    // Emptying the input forgets whom it answered.
    click(tile(0)->respondLink());
    EXPECT_TRUE(sheet->targetCommentId().has_value());
    // Clearing the input drops both the target comment and the addressed email.
    sheet->input()->clear();
    EXPECT_FALSE(sheet->targetCommentId().has_value());
    EXPECT_TRUE(sheet->targetEmail().isEmpty());
}

// The name put into the input by "respond" may hold direction marks or right-to-left
// letters; what is typed after it is still shown after it, as typed: the name stays
// where it was drawn and the typed text comes to its right, in the input and in the reply
// that is sent.
TEST_F(CommentsSheet, ADirectionMarkInTheAnsweredNameLeavesTheTypedTextInPlace)
{
    // One case per author name put on c00; what labels the case in failure traces.
    struct Case {
        const char *what;
        QString name;
    };
    const Case cases[] = {
        {"an override left open", QStringLiteral("\u202Eabc")},
        {"an embedding left open", QStringLiteral("\u202Babc def")},
        {"an isolate left open", QStringLiteral("\u2067abc")},
        {"right-to-left letters", QStringLiteral("\u05D3\u05D5\u05D3")},
        {"a stray end of isolate", QStringLiteral("abc\u2069")},
    };
    seedComments(1);
    const QString path = post + QStringLiteral("/answers/c00");
    // The comment's stored fields, reused in every case with only the author replaced.
    QVariantMap data = stored(path).data;
    // A page under the sheets, so that each can be closed.
    window.navigator->pushPage(new QWidget, QStringLiteral("forum"));
    // Where something is drawn: the columns of the widget's image that differ from its
    // background.
    const auto inked = [](const QImage &image) {
        QList<int> columns;
        // The background colour is read from the middle of the rightmost column, which the drawn
        // text must not reach.
        const QColor background = image.pixelColor(image.width() - 1, image.height() / 2);
        // Columns are scanned left to right, so the returned list is ascending and last() is the
        // rightmost drawn column.
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (image.pixelColor(x, y) != background) {
                    columns << x;
                    break;
                }
        return columns;
    };
    const auto drawn = [&](QWidget *w) {
        // Moving focus to the root hides the caret, whose blinking would make two grabs of the
        // same text differ.
        window.root->setFocus(); // no caret
        QCoreApplication::processEvents();
        return w->grab().toImage();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Rewrites c00 with this case's author and opens the sheet again, so the tile reads the
        // new name.
        data.insert(QStringLiteral("author"), c.name);
        seed({{path, data}});
        open();
        ASSERT_EQ(tile(0)->comment().author, c.name);
        click(tile(0)->respondLink());
        QPlainTextEdit *input = sheet->input();
        const QImage named = drawn(input->viewport());
        // The input holding only the mention ("@", the name and a space) marks the columns the
        // name covers.
        const QList<int> nameColumns = inked(named);
        ASSERT_FALSE(nameColumns.isEmpty());
        type(QStringLiteral("xyz 12"));
        const QImage typed = drawn(input->viewport());
        const QList<int> typedColumns = inked(typed);
        // The typed text must add columns beyond those the name already covers.
        ASSERT_GT(typedColumns.size(), nameColumns.size());
        // The name is drawn as before, pixel for pixel, and the typed text only beyond it.
        const QRect nameArea(0, 0, nameColumns.last() + 1, named.height());
        EXPECT_EQ(typed.copy(nameArea), named.copy(nameArea)) << "the name moved";
        for (int x : typedColumns) {
            // Columns the name already covers may stay drawn; any new column must lie right of the
            // name's end.
            if (!nameColumns.contains(x)) {
                EXPECT_GT(x, nameColumns.last()) << "typed text drawn before the name's end";
            }
        }
        if (c.name == cases[0].name)
            saveScreenshot(window.root.get(), QStringLiteral("forum_reply_to_marked_name"));
        // The reply goes with the name and the typed text after it.
        send();
        ASSERT_TRUE(waitUntil([&] { return sheet->cubit()->state().comments[0].replies.has_value(); }));
        waitIdle();
        // The first reply in the state; an absent content compares as an empty string.
        const QString content = sheet->cubit()->state().comments[0].replies->first().content.value_or(QString());
        EXPECT_TRUE(content.startsWith(QLatin1Char('@'))) << content.toStdString();
        EXPECT_TRUE(content.endsWith(QStringLiteral(" xyz 12"))) << content.toStdString();
        // Popping closes the sheet and uncovers the page pushed above. Ending the transition
        // before the wait lets the next case open a fresh sheet.
        window.navigator->pop();
        window.navigator->finishTransition();
        ASSERT_TRUE(waitUntil([&] { return window.topContent(QLatin1String(kCommentsSheetName)) == nullptr; }));
    }
}

TEST_F(CommentsSheet, RepliesComeInPagesOfSevenEachOnceAlsoAfterALocalReply)
{
    seedComments(1);
    seedReplies(QStringLiteral("c00"), 20);
    open();
    // The seeded nbReplies of 20 is shown in the link before any reply has been read.
    EXPECT_EQ(tile(0)->firstRepliesLink()->text(), QStringLiteral("View more (20)"));
    // A reply written before any page of replies was read.
    click(tile(0)->respondLink());
    type(QStringLiteral("первый"));
    send();
    ASSERT_TRUE(waitUntil([&] { return sheet->cubit()->state().comments[0].replies.has_value(); }));
    // After the local reply the counted first link is replaced by a plain "View more" link.
    EXPECT_EQ(tile(0)->firstRepliesLink(), nullptr);
    ASSERT_NE(tile(0)->moreRepliesLink(), nullptr);
    EXPECT_EQ(tile(0)->moreRepliesLink()->text(), QStringLiteral("View more"));
    // Replies come seven at a time, so three clicks load the 20 stored ones as 7, 7 and 6. The cap
    // of five rounds only stops a list that no longer grows.
    for (int page = 0; page < 5 && tile(0)->moreRepliesLink(); ++page) {
        const int before = int(tile(0)->replyTiles().size());
        click(tile(0)->moreRepliesLink());
        ASSERT_TRUE(waitUntil([&] { return int(tile(0)->replyTiles().size()) > before || !tile(0)->moreRepliesLink(); }));
    }
    EXPECT_EQ(tile(0)->moreRepliesLink(), nullptr);
    QStringList ids;
    for (CommentContainer *r : tile(0)->replyTiles())
        ids << r->comment().id;
    // 21 tiles and 21 distinct ids: the reply written here and the 20 seeded ones are each shown
    // once, even though the written reply is in the store as well.
    EXPECT_EQ(ids.size(), 21);
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 21);
    saveScreenshot(window.root.get(), QStringLiteral("forum_comments_replies_dark"));
}

TEST_F(CommentsSheet, NineRepliesComeAsSevenThenTwo)
{
    seedComments(1);
    seedReplies(QStringLiteral("c00"), 9);
    open();
    click(tile(0)->firstRepliesLink());
    // The first page holds seven of the nine replies.
    ASSERT_TRUE(waitUntil([&] { return tile(0)->replyTiles().size() == 7; }));
    ASSERT_NE(tile(0)->moreRepliesLink(), nullptr);
    click(tile(0)->moreRepliesLink());
    ASSERT_TRUE(waitUntil([&] { return tile(0)->replyTiles().size() == 9; }));
    // The last two replies end both links.
    EXPECT_EQ(tile(0)->moreRepliesLink(), nullptr);
    EXPECT_EQ(tile(0)->firstRepliesLink(), nullptr);
}

TEST_F(CommentsSheet, TheAuthorDeletesAndOthersMayOnlyReport)
{
    seedComments(2);
    // c01 is rewritten as kMovsar's, so the signed-in user owns c01 but not c00.
    const auto authored = stored(post + QStringLiteral("/answers/c01"));
    auto mine = authored.data;
    mine.insert(QStringLiteral("authorEmail"), kMovsar.email);
    mine.insert(QStringLiteral("author"), kMovsar.name);
    seed({{post + QStringLiteral("/answers/c01"), mine}});
    open();
    // Zarema's comment: only "Report".
    click(tile(0)->menuButton());
    QMenu *menu = shownMenu();
    // A comment by someone else offers only Report.
    EXPECT_EQ(menuTexts(menu), QStringList{QStringLiteral("Report")});
    chooseInMenu(menu, QStringLiteral("Report"));
    EXPECT_TRUE(waitUntil([&] { return window.snackText() == QStringLiteral("Your report was sent"); }));
    ASSERT_TRUE(waitUntil([&] { return !storedIn(QStringLiteral("reports/forum/reports")).isEmpty(); }));
    bool recorded = false;
    for (const auto &report : storedIn(QStringLiteral("reports/forum/reports"))) {
        const QVariantMap &r = report.data;
        if (r.value(QStringLiteral("commentId")).toString() == QStringLiteral("c00") && r.value(QStringLiteral("questionId")).toString() == postId) {
            recorded = true;
            // A top-level comment has no parent. The report names the post and the comment, copies
            // the text, and carries the reporter's email as authorEmail.
            EXPECT_TRUE(r.value(QStringLiteral("parentId")).isNull());
            EXPECT_EQ(r.value(QStringLiteral("content")).toString(), QStringLiteral("Комментарий 0"));
            EXPECT_EQ(r.value(QStringLiteral("authorEmail")).toString(), kMovsar.email);
        }
    }
    EXPECT_TRUE(recorded) << "a comment's report names the post and the comment";

    // Movsar's own: "Delete", asked first; "cancel" keeps it.
    click(tile(1)->menuButton());
    menu = shownMenu();
    // One's own comment offers Delete before Report.
    EXPECT_EQ(menuTexts(menu), (QStringList{QStringLiteral("Delete"), QStringLiteral("Report")}));
    chooseInMenu(menu, QStringLiteral("Delete"));
    // The dialog's button is found by the dialog's name followed by the button's text.
    answerDialog(window, QLatin1String(kDeleteCommentDialogName), QLatin1String(kDeleteCommentDialogName) + QStringLiteral("Cancel"));
    // Cancel removes nothing.
    EXPECT_EQ(shownIds().size(), 2);
    click(tile(1)->menuButton());
    chooseInMenu(shownMenu(), QStringLiteral("Delete"));
    saveScreenshot(window.root.get(), QStringLiteral("forum_comment_delete_question"));
    answerDialog(window, QLatin1String(kDeleteCommentDialogName), QLatin1String(kDeleteCommentDialogName) + QStringLiteral("Delete"));
    // Once confirmed, the comment leaves the list and the store, and c00 stays.
    ASSERT_TRUE(waitUntil([&] { return shownIds() == QStringList{QStringLiteral("c00")}; }));
    EXPECT_TRUE(waitUntil([&] { return !stored(post + QStringLiteral("/answers/c01")).exists; }));
    EXPECT_TRUE(stored(post + QStringLiteral("/answers/c00")).exists);

    // The administrator's menu deletes anyone's.
    signIn(kAdmin);
    // menuEntries is checked on the state directly: for kAdmin, kZarema's c00 gets two entries.
    EXPECT_EQ(CommentContainer::menuEntries(sheet->cubit()->state().comments[0]).size(), 2);
}

TEST_F(CommentsSheet, TextIsShownAsWritten)
{
    seedComments(1, QStringLiteral("<b>жирный</b> &amp; <a href='x'>link</a> %1"));
    // Overwrites c00 with markup in both content and author, no likes field, and a fixed early
    // createdAt.
    seed({{post + QStringLiteral("/answers/c00"), {{QStringLiteral("content"), QStringLiteral("<b>жирный</b> &amp; <i>x</i>")},
                                                   {QStringLiteral("author"), QStringLiteral("<i>Zara</i>")},
                                                   {QStringLiteral("authorEmail"), kZarema.email},
                                                   {QStringLiteral("createdAt"), timestampValue(qint64(1000000))}}}});
    open();
    // shownText is compared: tags and entities appear as typed, not as formatting.
    EXPECT_EQ(tile(0)->contentText()->shownText(), QStringLiteral("<b>жирный</b> &amp; <i>x</i>"));
    EXPECT_EQ(tile(0)->authorText()->shownText(), QStringLiteral("<i>Zara</i>"));
}

TEST_F(CommentsSheet, LooksInTheLightTheme)
{
    window.useTheme(AppTheme::Light);
    seedComments(3, QStringLiteral("Дош %1: хьо мича воьду? Со школе воьду."));
    // Two replies under c01, opened below for the screenshot.
    seedReplies(QStringLiteral("c01"), 2);
    open();
    click(tile(1)->firstRepliesLink());
    ASSERT_TRUE(waitUntil([&] { return tile(1)->replyTiles().size() == 2; }));
    QTest::qWait(50);
    saveScreenshot(window.root.get(), QStringLiteral("forum_comments_replies_light"));
    window.useTheme(AppTheme::Dark);
}

// Every control Tab reaches in the sheet (authors, links, menus, the input line and its
// button) shows a ring that stands out from what it covers, in every theme.
TEST_F(CommentsSheet, EveryControlShowsTheFocusInEveryTheme)
{
    seedComments(2);
    seedReplies(QStringLiteral("c00"), 2, kAdmin);
    open();
    for (AppTheme theme : {AppTheme::Dark, AppTheme::Light, AppTheme::HighDark, AppTheme::YellowDark}) {
        SCOPED_TRACE(appThemeName(theme).toStdString());
        window.useTheme(theme);
        // Focus starts inside the sheet so that the tab walk covers its controls.
        sheet->setFocus();
        const auto stops = tabStops(window.root.get());
        // At least four tab stops are expected; on failure the message lists their names.
        EXPECT_GE(stops.size(), 4) << stopNames(stops).toStdString();
        // The author's name (to the profile), the answer and the replies' links among them.
        for (QWidget *link : {static_cast<QWidget *>(tile(0)->authorText()), static_cast<QWidget *>(tile(0)->respondLink()),
                              static_cast<QWidget *>(tile(0)->firstRepliesLink())})
            EXPECT_TRUE(stops.contains(link)) << stopName(link).toStdString() << " not reached: " << stopNames(stops).toStdString();
        // Lists the names of stops whose focus ring does not stand out from its surroundings; an
        // empty list means every stop passed.
        const QStringList faults = stopsWithoutAClearRing(window.root.get(), stops);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral(", ")).toStdString();
    }
    window.useTheme(AppTheme::Dark);
}

// The input line and its send button show the focus in every theme.
TEST_F(CommentsSheet, TheInputLineShowsTheFocusInEveryTheme)
{
    seedComments(2);
    open();
    for (AppTheme theme : {AppTheme::Dark, AppTheme::Light, AppTheme::HighDark, AppTheme::YellowDark}) {
        SCOPED_TRACE(appThemeName(theme).toStdString());
        window.useTheme(theme);
        for (QWidget *control : {static_cast<QWidget *>(sheet->input()), static_cast<QWidget *>(sheet->sendButton())}) {
            SCOPED_TRACE(control->objectName().toStdString());
            // Measures the ring drawn around the control in this theme's focus colour, by pixel
            // count and by contrast.
            const FocusRing ring = focusRingOf(window.root.get(), control, focusColorFor(themeDataFor(theme)));
            EXPECT_GE(ring.pixels, 20) << "the ring is drawn in the focus colour";
            EXPECT_GE(ring.contrast, 3.0) << "against what it covers";
        }
        sheet->input()->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        saveScreenshot(window.root.get(), QStringLiteral("forum_comment_input_focus_") + appThemeName(theme).toLower());
    }
    window.useTheme(AppTheme::Dark);
}

// A document with a field of the wrong type is left out: the rest of its page and the
// pages after it still show, and no loading row stays.
TEST_F(CommentsSheet, AnUnreadableCommentOrReplyLeavesTheRestShown)
{
    seedComments(14);
    seedReplies(QStringLiteral("c00"), 3);
    // Rewrites one field of a stored document with a value of the wrong type.
    const auto wrong = [&](const QString &path, const char *key, const QVariant &value) {
        QVariantMap data = stored(path).data;
        data.insert(QLatin1String(key), value);
        seed({{path, data}});
    };
    // c03 gets a number as content on the first page, c12 a list as author on the second page, and
    // reply r01 a boolean as content.
    wrong(post + QStringLiteral("/answers/c03"), "content", i64(42));
    wrong(post + QStringLiteral("/answers/c12"), "author", QVariantList{QStringLiteral("x")});
    wrong(post + QStringLiteral("/answers/c00/responses/r01"), "content", true);
    open();
    ASSERT_EQ(sheet->shownPage(), QStringLiteral("list"));
    // Each round scrolls to the end and waits until paging is over and no load is running, so no
    // loading row is left behind.
    for (int round = 0; round < 4 && sheet->cubit()->hasMore(); ++round) {
        QScrollBar *bar = sheet->list()->verticalScrollBar();
        bar->setValue(bar->maximum());
        waitUntil([&] { return !sheet->cubit()->hasMore() && !sheet->cubit()->state().isLoading; });
    }
    EXPECT_FALSE(sheet->cubit()->hasMore());
    EXPECT_FALSE(sheet->cubit()->state().isLoading);
    const QStringList ids = shownIds();
    // With pages of 10: c00 to c09 without c03 give 9, and c10 to c13 without c12 give 3, making
    // 12 in all.
    EXPECT_EQ(ids.size(), 12);
    EXPECT_FALSE(ids.contains(QStringLiteral("c03")));
    EXPECT_FALSE(ids.contains(QStringLiteral("c12")));
    // c13 comes after the unreadable c12 on the same page and is still shown.
    EXPECT_TRUE(ids.contains(QStringLiteral("c13")));

    click(tile(0)->firstRepliesLink());
    ASSERT_TRUE(waitUntil([&] { return tile(0)->replyTiles().size() == 2; }));
    QStringList replies;
    for (CommentContainer *r : tile(0)->replyTiles())
        replies << r->comment().id;
    // Of the three replies only r01 is left out; r00 and r02 keep their order.
    EXPECT_EQ(replies, (QStringList{QStringLiteral("r00"), QStringLiteral("r02")}));
}

// A message shown while the sheet is open is drawn over it: inside its border it is
// one colour, whatever of the sheet lies beneath.
TEST_F(CommentsSheet, AMessageShowsAboveTheSheet)
{
    seedComments(2);
    open();
    // The sheet as it looks before the message, kept for the comparison below.
    const QImage before = window.root->grab().toImage();
    click(tile(0)->menuButton());
    QMenu *menu = shownMenu();
    ASSERT_EQ(menuTexts(menu), QStringList{QStringLiteral("Report")});
    // Down then Return picks the menu's only entry with the keyboard.
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return window.snackText() == QStringLiteral("Your report was sent"); }));
    // The message must overlap the sheet, or the check below would prove nothing.
    ASSERT_TRUE(snackFillArea(window).intersects(QRect(sheet->mapTo(window.root.get(), QPoint()), sheet->size())));
    // Compares the message's inside with the earlier grab: nothing of the sheet may show through.
    expectNothingShowsThroughTheSnack(window, before, QStringLiteral("forum_message_over_comments_sheet"));
}

} // namespace
