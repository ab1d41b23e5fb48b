// The administration panel over the embedded back end, signed in as its administrator: the
// live counters and lists, accepting and deleting after a confirmation, the cards' texts,
// paging by 20, and the whole loop from a user's submission to what the public sees.
#include "backend/documents/document_value.h"
#include "backend/functions/functions_service.h"
#include "backend/storage/storage_service.h"
#include "lib/admin_panel/admin_panel.h"
#include "lib/admin_panel/clean_screen.h"
#include "lib/admin_panel/poem_submission_screen.h"
#include "lib/cleaning/cleanings_screen.h"
#include "lib/core/widgets/lazy_list_view.h"
#include "lib/core/widgets/live_card_list.h"
#include "lib/poems/bloc/poem_bloc.h"
#include "lib/poems/poem_submission/poem_submission_bottomsheet.h"
#include "packages/rounded_loading_button/rounded_loading_button.h"
#include "plugins/channel_names.h"
#include "tests/ui/moderation/moderation_root.h"

#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace moderation_test;
using backend::documents::timestampValue;

namespace {

qint64 minuteStamp(int minute)
{
    return qint64(1'700'000'000'000'000) + qint64(minute) * 60'000'000;
}

class Panel : public ModerationScreenTest {
protected:
    // Every test starts from the base fixture's setup and then an administrator session, so each
    // panel opened below is the administrator's view.
    void SetUp() override
    {
        ModerationScreenTest::SetUp();
        signInAsAdmin();
    }

    // Pushes the panel as a page on the route "/adminpanel", ends the page transition at once, and
    // handles pending events a single time. The lists may still be loading when this returns, so
    // callers wait with loadedWith or counterReads before checking contents.
    AdminPanel *openPanel()
    {
        auto *panel = new AdminPanel;
        screen->navigator->pushPage(panel, QStringLiteral("/adminpanel"));
        screen->navigator->finishTransition();
        QCoreApplication::processEvents();
        return panel;
    }

    // Writes a complete poem at "poems/<id>" as the server caller, with zero likes and a date
    // taken from minute, and returns that path. Only documents written with approved false appear
    // on the panel: the first test writes an approved poem and expects an empty list.
    static QString writePoem(const QString &id, const QString &title, const QString &author, const QString &content, bool approved,
                             int minute, const QString &email = kUserEmail)
    {
        // Writing to this path replaces any earlier document with the same id, so each test picks
        // distinct ids.
        const QString path = QStringLiteral("poems/") + id;
        run(DocumentStore::shared().set(path,
                                        {{QStringLiteral("title"), title},
                                         {QStringLiteral("author"), author},
                                         {QStringLiteral("poemContent"), content},
                                         {QStringLiteral("isApproved"), approved},
                                         {QStringLiteral("authorEmail"), email},
                                         {QStringLiteral("publisherName"), QStringLiteral("Zara")},
                                         {QStringLiteral("likes"), 0},
                                         {QStringLiteral("date"), timestampValue(minuteStamp(minute))}},
                                        Caller::server()));
        return path;
    }
    // Writes a word proposal at "cleanings/<id>" and returns its path. A reviewed proposal is left
    // off the panel, and passing std::nullopt for email leaves authorEmail out of the document
    // entirely, which is how a card comes to show PendingCleanCard::kUnknown.
    static QString writeProposal(const QString &id, const QString &russian, const QString &chechen, bool reviewed, int minute,
                                 std::optional<QString> email = kUserEmail)
    {
        QVariantMap data{{QStringLiteral("russian"), russian},
                         {QStringLiteral("chechen"), chechen},
                         {QStringLiteral("isReviewed"), reviewed},
                         {QStringLiteral("date"), timestampValue(minuteStamp(minute))}};
        // The field is added only when an address is given, so an absent sender means a missing
        // key, not an empty string.
        if (email)
            data.insert(QStringLiteral("authorEmail"), *email);
        const QString path = QStringLiteral("cleanings/") + id;
        run(DocumentStore::shared().set(path, data, Caller::server()));
        return path;
    }

    static LiveCardList *poemList(AdminPanel *panel) { return panel->poemsPage()->list(); }
    static LiveCardList *cleanList(AdminPanel *panel) { return panel->cleansPage()->list(); }
    // The list has loaded and shows that many documents (waiting for it).
    static bool loadedWith(LiveCardList *list, int count)
    {
        // Both conditions sit in one predicate, so a list that reports Loaded with an older count
        // keeps being polled. The count is the live query's document count, not the number of
        // cards built.
        const bool ok = waitUntil([&] { return list->live().status() == cloud_firestore::LiveQueryList::Status::Loaded && list->live().count() == count; });
        // On timeout this records a non-fatal failure that includes the count actually shown, and
        // returns false so the caller's ASSERT_TRUE ends the test.
        if (!ok)
            ADD_FAILURE() << "shown: " << list->live().count();
        return ok;
    }
    static bool counterReads(_StatCard *card, const QString &count)
    {
        // Compares the counter's text, such as "25", rather than a number, because the card shows
        // the count as text.
        const bool ok = waitUntil([&] { return card->countText() == count; });
        if (!ok)
            ADD_FAILURE() << "counter: " << card->countText().toStdString();
        return ok;
    }
    // Finds the row of the document with this id in the live results and scrolls there. The view
    // builds cards lazily, so a row that was never scrolled into view has no card.
    template<typename Card>
    static Card *cardFor(LiveCardList *list, const QString &id)
    {
        const int row = list->live().indexOf(id);
        // An id that is not among the loaded documents gives nullptr, which callers catch with
        // ASSERT_NE.
        if (row < 0)
            return nullptr;
        list->listView()->scrollToRow(row);
        // The wait's result is ignored; if the card never appears, or is of another type,
        // qobject_cast below yields nullptr.
        waitUntil([&] { return list->cardAt(row) != nullptr; });
        return qobject_cast<Card *>(list->cardAt(row));
    }
    // Presses the card's button, then the dialog's cancel or confirm.
    void review(review::ReviewCard *card, bool accept, bool confirm)
    {
        // A failed ASSERT in a void helper only leaves this helper, so the calling test goes on to
        // its own checks.
        ASSERT_NE(card, nullptr);
        click(accept ? card->acceptButton() : card->deleteButton());
        // The button opens a confirmation dialog as a new route, so the helper waits until a
        // Dialog sits on top before looking for its buttons.
        ASSERT_TRUE(waitUntil([&] { return screen->top()->kind() == router::RouteKind::Dialog; }));
        QWidget *dialog = screen->top()->content();
        EXPECT_TRUE(hasText(dialog, localization::tr(accept ? QStringLiteral("accept") : QStringLiteral("delete"))));
        // The confirming button has the object name "reviewConfirmAccept" for both accepting and
        // deleting, and cancelling uses "reviewConfirmCancel".
        auto *button = dialog->findChild<QAbstractButton *>(confirm ? QStringLiteral("reviewConfirmAccept") : QStringLiteral("reviewConfirmCancel"));
        ASSERT_NE(button, nullptr);
        // For example, deleting with confirm true expects the confirming button to read the
        // translated "delete", while confirm false expects the translated "cancel".
        EXPECT_EQ(button->text(), confirm ? localization::tr(accept ? QStringLiteral("accept") : QStringLiteral("delete")) : localization::tr(QStringLiteral("cancel")));
        click(button);
        // The helper returns once the dialog has closed back to a page. It does not wait for the
        // resulting write, so callers wait on the list, the counter or settleWrites.
        ASSERT_TRUE(waitUntil([&] { return screen->top()->kind() == router::RouteKind::Page; }));
    }
};

TEST_F(Panel, WithNothingPendingBothTabsAreCaughtUpAndTheCountersReadZero)
{
    // An approved poem and a reviewed proposal are written so the empty state shows that both
    // filters hold, not merely that the store is empty.
    writePoem(QStringLiteral("published"), QStringLiteral("Ловзар"), QStringLiteral("Ахмад"), QStringLiteral("x"), true, 1);
    writeProposal(QStringLiteral("reviewed"), QStringLiteral("вокзал"), QStringLiteral("цIерпошт"), true, 1);
    AdminPanel *panel = openPanel();
    EXPECT_TRUE(hasText(panel, AdminPanel::kTitle));
    EXPECT_TRUE(hasText(panel, AdminPanel::kSubtitle));
    ASSERT_TRUE(loadedWith(poemList(panel), 0));
    ASSERT_TRUE(loadedWith(cleanList(panel), 0));
    EXPECT_EQ(panel->pendingPoemsCard()->countText(), QStringLiteral("0"));
    EXPECT_EQ(panel->pendingCleansCard()->countText(), QStringLiteral("0"));
    EXPECT_EQ(panel->pendingPoemsCard()->label(), AdminPanel::kPendingPoems);
    // Tab 0 is the poems tab, and the panel opens on it.
    EXPECT_EQ(panel->tabController()->index(), 0);
    EXPECT_TRUE(hasText(poemList(panel)->currentView(), PoemSubmissionsScreen::kEmptyText));
    EXPECT_TRUE(hasText(poemList(panel)->currentView(), review::kAllCaughtUp));
    testing_support::saveScreenshot(screen->root.get(), QStringLiteral("admin_panel_poems_empty"));

    // Index 1 is the proposals tab. One round of event handling is enough for the page to become
    // visible.
    panel->tabController()->animateTo(1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel->cleansPage()->isVisible());
    EXPECT_TRUE(hasText(cleanList(panel)->currentView(), CleanScreen::kEmptyText));
    testing_support::saveScreenshot(screen->root.get(), QStringLiteral("admin_panel_cleans_empty"));
}

TEST_F(Panel, PoemCardsShowTitleAuthorAndTextAsTheUserWroteThem)
{
    // The C++ literal "\\n" stores a backslash followed by n, not a line break, and the card has
    // to turn that pair back into a break.
    writePoem(QStringLiteral("full"), QStringLiteral("Нана"), QStringLiteral("Ахмад"), QStringLiteral("Хьалха\\nтIехьа"), false, 3);
    // An empty title and author give a card that shows PendingPoemCard::kUntitled and has no
    // author chip.
    writePoem(QStringLiteral("bare"), QString(), QString(), QStringLiteral("Дош"), false, 2);
    AdminPanel *panel = openPanel();
    ASSERT_TRUE(loadedWith(poemList(panel), 2));
    ASSERT_TRUE(counterReads(panel->pendingPoemsCard(), QStringLiteral("2")));
    auto *full = cardFor<PendingPoemCard>(poemList(panel), QStringLiteral("full"));
    ASSERT_NE(full, nullptr);
    EXPECT_TRUE(hasText(full, QStringLiteral("Нана")));
    auto *chip = full->findChild<review::TextChip *>(QStringLiteral("pendingPoemAuthor"));
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->text(), QStringLiteral("Ахмад"));
    // A short author name fits its chip without being elided.
    EXPECT_FALSE(chip->isElided());
    // The stored backslash-and-n pair is a line break again.
    auto *content = full->findChild<PaintedText *>(QStringLiteral("pendingPoemContent"));
    EXPECT_EQ(content->text(), QStringLiteral("Хьалха\nтIехьа"));
    EXPECT_EQ(content->visibleLines(), (QStringList{QStringLiteral("Хьалха"), QStringLiteral("тIехьа")}));

    auto *bare = cardFor<PendingPoemCard>(poemList(panel), QStringLiteral("bare"));
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(hasText(bare, PendingPoemCard::kUntitled));
    EXPECT_EQ(bare->findChild<review::TextChip *>(), nullptr);
    EXPECT_EQ(full->acceptButton()->text(), localization::tr(QStringLiteral("accept")));
    EXPECT_EQ(full->deleteButton()->text(), localization::tr(QStringLiteral("delete")));
    // Scrolls back to the first row so the screenshot shows the top of the list.
    poemList(panel)->listView()->scrollToRow(0);
    QCoreApplication::processEvents();
    testing_support::saveScreenshot(screen->root.get(), QStringLiteral("admin_panel_poems"));
}

TEST_F(Panel, ALongPoemIsCutAfterEightLines)
{
    QStringList lines;
    for (int i = 1; i <= 12; ++i)
        lines << QStringLiteral("мог %1").arg(i);
    // Twelve lines from "мог 1" to "мог 12" are joined with the stored backslash-n pair, and the
    // card shows only eight of them.
    writePoem(QStringLiteral("long"), QStringLiteral("Дохалла"), QString(), lines.join(QStringLiteral("\\n")), false, 1);
    AdminPanel *panel = openPanel();
    ASSERT_TRUE(loadedWith(poemList(panel), 1));
    auto *card = cardFor<PendingPoemCard>(poemList(panel), QStringLiteral("long"));
    ASSERT_NE(card, nullptr);
    auto *content = card->findChild<PaintedText *>(QStringLiteral("pendingPoemContent"));
    const QStringList shown = content->visibleLines();
    ASSERT_EQ(shown.size(), 8);
    EXPECT_EQ(shown.first(), QStringLiteral("мог 1"));
    // The eighth visible line ends with U+2026, the ellipsis character, and the text reports
    // itself as elided.
    EXPECT_TRUE(shown.last().endsWith(QChar(0x2026))) << shown.last().toStdString();
    EXPECT_TRUE(content->isElided());
}

TEST_F(Panel, ProposalCardsShowTheSenderOrUnknownAndBothWords)
{
    writeProposal(QStringLiteral("known"), QStringLiteral("вокзал"), QStringLiteral("цIерпошт"), false, 2);
    // This proposal has no authorEmail field at all.
    writeProposal(QStringLiteral("anon"), QStringLiteral("самолёт"), QStringLiteral("кема"), false, 1, std::nullopt);
    AdminPanel *panel = openPanel();
    panel->tabController()->animateTo(1);
    ASSERT_TRUE(loadedWith(cleanList(panel), 2));
    ASSERT_TRUE(counterReads(panel->pendingCleansCard(), QStringLiteral("2")));
    auto *known = cardFor<PendingCleanCard>(cleanList(panel), QStringLiteral("known"));
    ASSERT_NE(known, nullptr);
    EXPECT_TRUE(hasText(known, kUserEmail));
    // Each card has exactly two language labels, the Russian one first with the tag "RU" and the
    // Chechen one second with the tag "CE".
    const QList<_LangLabel *> labels = known->findChildren<_LangLabel *>();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0]->tag(), QStringLiteral("RU"));
    EXPECT_EQ(labels[0]->text(), QStringLiteral("вокзал"));
    EXPECT_EQ(labels[1]->tag(), QStringLiteral("CE"));
    EXPECT_EQ(labels[1]->text(), QStringLiteral("цIерпошт"));
    auto *anon = cardFor<PendingCleanCard>(cleanList(panel), QStringLiteral("anon"));
    ASSERT_NE(anon, nullptr);
    EXPECT_TRUE(hasText(anon, PendingCleanCard::kUnknown));
    cleanList(panel)->listView()->scrollToRow(0);
    QCoreApplication::processEvents();
    testing_support::saveScreenshot(screen->root.get(), QStringLiteral("admin_panel_cleans"));
}

TEST_F(Panel, TwentyFiveProposalsComeTwentyThenTheRestWhileTheCounterSaysTwentyFive)
{
    // The ids are padded to two digits, for example 7 becomes "c07". Each minute equals the index,
    // so c24 is the newest and c00 the oldest.
    for (int i = 0; i < 25; ++i)
        writeProposal(QStringLiteral("c%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("слово %1").arg(i), QStringLiteral("дош %1").arg(i), false, i);
    AdminPanel *panel = openPanel();
    LiveCardList *list = cleanList(panel);
    QList<int> counts;
    // Records the live count on each change of the list. The first recorded value must be 20,
    // which shows the first page holds 20 documents and not all 25.
    QObject::connect(list, &LiveCardList::changed, list, [&] { counts << list->live().count(); });
    panel->tabController()->animateTo(1);
    // The counter reads 25 while only 20 documents are loaded, so it does not take its number from
    // the list's pages.
    ASSERT_TRUE(counterReads(panel->pendingCleansCard(), QStringLiteral("25")));
    ASSERT_TRUE(loadedWith(list, 20));
    EXPECT_TRUE(list->live().hasMore());
    EXPECT_EQ(list->live().at(0).id(), QStringLiteral("c24")); // newest first
    // Fewer than 20 cards are built at this point, because the view builds only the rows near the
    // visible area.
    EXPECT_LT(list->listView()->builtCount(), 20);
    // Scrolling to row 19, the last loaded row, brings in the next page, which holds the remaining
    // 5.
    list->listView()->scrollToRow(19);
    ASSERT_TRUE(loadedWith(list, 25));
    EXPECT_FALSE(list->live().hasMore());
    EXPECT_EQ(list->live().at(24).id(), QStringLiteral("c00"));
    EXPECT_EQ(counts.value(0), 20);
    EXPECT_EQ(panel->pendingCleansCard()->countText(), QStringLiteral("25"));
}

TEST_F(Panel, CancelLeavesAPoemAndDeleteRemovesItsDocumentButNotItsRecording)
{
    const QString recording = QStringLiteral("poems/kept-recording");
    // Stores a small byte payload under "poems/kept-recording" as the server caller, to stand as
    // the poem's recording.
    run(backend::storage::StorageService::shared().putData(recording, QByteArray("RIFF....WAVE"), Caller::server()));
    const QString link = run(backend::storage::StorageService::shared().downloadUrl(recording, Caller::server()));
    ASSERT_FALSE(link.isEmpty());
    // The poem links its recording, as a submission writes it.
    writePoem(QStringLiteral("p1"), QStringLiteral("Нана"), QString(), QStringLiteral("x"), false, 1);
    // mediaLink is set in a separate update, after the poem has been written.
    run(DocumentStore::shared().update(QStringLiteral("poems/p1"), {{QStringLiteral("mediaLink"), link}}, Caller::server()));
    AdminPanel *panel = openPanel();
    ASSERT_TRUE(loadedWith(poemList(panel), 1));
    // Delete, then cancel: the document stays in the store and on the list.
    review(cardFor<PendingPoemCard>(poemList(panel), QStringLiteral("p1")), false, false);
    // Lets any outstanding writes land before the document is checked, so the check cannot pass
    // just because a delete has not happened yet.
    settleWrites();
    EXPECT_TRUE(stored(QStringLiteral("poems/p1")).exists);
    EXPECT_EQ(poemList(panel)->live().count(), 1);

    review(cardFor<PendingPoemCard>(poemList(panel), QStringLiteral("p1")), false, true);
    ASSERT_TRUE(loadedWith(poemList(panel), 0));
    ASSERT_TRUE(counterReads(panel->pendingPoemsCard(), QStringLiteral("0")));
    EXPECT_FALSE(stored(QStringLiteral("poems/p1")).exists);
    // The recording is still there, under the address the poem held.
    EXPECT_EQ(run(backend::storage::StorageService::shared().downloadUrl(recording, Caller::server())), link);
    // A review shows no snack bar, so its message stays empty.
    EXPECT_TRUE(screen->snackBarText().isEmpty()); // nothing is shown after a review
}

TEST_F(Panel, AProposalAcceptedOnThePanelAppearsOnAnOpenBoard)
{
    writeProposal(QStringLiteral("w1"), QStringLiteral("вокзал"), QStringLiteral("цIерпошт"), false, 5);
    writeProposal(QStringLiteral("d1"), QStringLiteral("мусор"), QStringLiteral("нехаш"), false, 4);
    // The public board is opened before the panel and stays open, so the check below sees a live
    // update rather than a fresh load.
    auto *board = new Cleaning;
    screen->navigator->pushPage(board, QStringLiteral("/cleanings"));
    screen->navigator->finishTransition();
    ASSERT_TRUE(waitUntil([&] { return board->board()->live().status() == cloud_firestore::LiveQueryList::Status::Loaded; }));
    // Both proposals are still unreviewed, so the board starts empty.
    EXPECT_EQ(board->board()->live().count(), 0);
    AdminPanel *panel = openPanel();
    panel->tabController()->animateTo(1);
    ASSERT_TRUE(loadedWith(cleanList(panel), 2));
    review(cardFor<PendingCleanCard>(cleanList(panel), QStringLiteral("w1")), true, true);
    ASSERT_TRUE(loadedWith(cleanList(panel), 1));
    ASSERT_TRUE(counterReads(panel->pendingCleansCard(), QStringLiteral("1")));
    // Accepting w1 removes it from the panel and, without any reload, adds it to the open board.
    ASSERT_TRUE(waitUntil([&] { return board->board()->live().count() == 1; }));
    EXPECT_EQ(board->board()->live().at(0).id(), QStringLiteral("w1"));
    review(cardFor<PendingCleanCard>(cleanList(panel), QStringLiteral("d1")), false, true);
    ASSERT_TRUE(loadedWith(cleanList(panel), 0));
    EXPECT_FALSE(stored(QStringLiteral("cleanings/d1")).exists);
    // Deleting d1 removes its document, and the board still holds only w1.
    EXPECT_EQ(board->board()->live().count(), 1);
}

TEST_F(Panel, PendingDocumentsThatCannotBeReadShowTheirFailureAndTheOthersStay)
{
    // The readable poem is dated minute 1; the broken one below is dated minute 9 and sorts ahead
    // of it, into row 0.
    writePoem(QStringLiteral("good"), QStringLiteral("Нана"), QString(), QStringLiteral("x"), false, 1);
    // No title: the poem reader refuses it.
    run(DocumentStore::shared().set(QStringLiteral("poems/broken"),
                                    {{QStringLiteral("isApproved"), false}, {QStringLiteral("poemContent"), QStringLiteral("y")},
                                     {QStringLiteral("date"), timestampValue(minuteStamp(9))}},
                                    Caller::server()));
    AdminPanel *panel = openPanel();
    ASSERT_TRUE(loadedWith(poemList(panel), 2));
    // The unreadable document is still counted, so the counter reads 2.
    ASSERT_TRUE(counterReads(panel->pendingPoemsCard(), QStringLiteral("2")));
    poemList(panel)->listView()->scrollToRow(0);
    ASSERT_TRUE(waitUntil([&] { return poemList(panel)->cardAt(0) && poemList(panel)->cardAt(1); }));
    // The row that cannot be read gets a placeholder card named "unreadableReviewCard", and the
    // readable poem in row 1 still gets its normal card.
    EXPECT_EQ(poemList(panel)->cardAt(0)->objectName(), QStringLiteral("unreadableReviewCard"));
    EXPECT_NE(qobject_cast<PendingPoemCard *>(poemList(panel)->cardAt(1)), nullptr);
}

// A user sends a poem with its recording; the administrator sees it, and a second one come
// live, accepts one, and the public list has it, its author's count risen.
TEST_F(Panel, ASubmittedPoemReachesThePanelLiveAndOnceAcceptedThePoemsList)
{
    // The user's own document exists from the first sign-in.
    signInAsUser();
    // Keeps the user's caller before switching back to the administrator, so the second submission
    // below can be written as that user.
    const Caller user = backend::functions::callerOf(*backend::accounts::AccountService::shared().caller());
    const QString userDoc = QStringLiteral("users/") + kUserEmail;
    ASSERT_TRUE(waitUntil([&] { return stored(userDoc).exists; }));
    // The poem count the user had before submitting. A missing field converts to 0.
    const qint64 poemsBefore = stored(userDoc).data.value(QStringLiteral("nbPoems")).toLongLong();

    QTemporaryDir files;
    const QString wav = files.filePath(QStringLiteral("reading.wav"));
    {
        QFile file(wav);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Writes a small file that begins with the RIFF and "WAVEfmt " markers and is padded with
        // zero bytes.
        file.write(QByteArray("RIFF") + QByteArray(4, '\0') + QByteArray("WAVEfmt ") + QByteArray(2000, '\0'));
    }
    // Answers the file picker channel with one file entry, this file's path and name, so the
    // upload button attaches it without a real dialog.
    engine::MethodChannel(QString(channels::kFilePicker)).setMethodCallHandler([wav](engine::MethodCall) -> QCoro::Task<QVariant> {
        co_return QVariantList{QVariantMap{{QStringLiteral("path"), wav}, {QStringLiteral("name"), QStringLiteral("reading.wav")}}};
    });
    auto *sheet = new PoemSubmission;
    screen->navigator->showBottomSheet(sheet, QStringLiteral("poemSubmission"));
    click(sheet->findChild<QPushButton *>(QStringLiteral("poemUploadButton")));
    // Sending is only tried once the sheet reports that it holds the recording.
    ASSERT_TRUE(waitUntil([&] { return sheet->hasRecording(); }));
    sheet->findChild<QLineEdit *>(QStringLiteral("poemTitleField"))->setText(QStringLiteral("Гуьйре"));
    click(sheet->sendButton());
    // Waits until the send button is in its success state before the handler is removed and the
    // sheet is left to close.
    ASSERT_TRUE(waitUntil([&] { return sheet->sendButton()->currentState() == RoundedLoadingButton::ButtonState::success; }));
    // Removes the fake picker handler once the file has been picked.
    engine::MethodChannel(QString(channels::kFilePicker)).setMethodCallHandler({});
    // This wait allows up to four seconds for the bottom sheet to close and a page to be on top
    // again.
    ASSERT_TRUE(waitUntil([&] { return screen->top()->kind() == router::RouteKind::Page; }, std::chrono::seconds(4))); // the sheet closes

    signInAsAdmin();
    AdminPanel *panel = openPanel();
    ASSERT_TRUE(loadedWith(poemList(panel), 1));
    ASSERT_TRUE(counterReads(panel->pendingPoemsCard(), QStringLiteral("1")));
    // The only pending poem is the user's submission, and its id is generated by the store. It is
    // kept to find the card now and to match the public list later.
    const QString id = poemList(panel)->live().at(0).id();
    EXPECT_EQ(cardFor<PendingPoemCard>(poemList(panel), id)->poem()->title(), QStringLiteral("Гуьйре"));

    // Another submission of the user's (from another device) joins the open panel at once.
    QVariantMap second{{QStringLiteral("title"), QStringLiteral("Бода")}, {QStringLiteral("author"), QString()}, {QStringLiteral("poemContent"), QStringLiteral("x")},
                       {QStringLiteral("isApproved"), false}, {QStringLiteral("authorEmail"), kUserEmail}, {QStringLiteral("likes"), 0},
                       {QStringLiteral("date"), timestampValue(QDateTime::currentDateTime().addSecs(60))}};
    // Added as the user, with a generated id, while the panel is open, so it has to arrive through
    // the live listener.
    run(DocumentStore::shared().add(QStringLiteral("poems"), second, user));
    ASSERT_TRUE(loadedWith(poemList(panel), 2));
    ASSERT_TRUE(counterReads(panel->pendingPoemsCard(), QStringLiteral("2")));

    // Accepts the first submission by its id. The second stays pending, so both the list and the
    // counter drop to 1.
    review(cardFor<PendingPoemCard>(poemList(panel), id), true, true);
    ASSERT_TRUE(loadedWith(poemList(panel), 1));
    ASSERT_TRUE(counterReads(panel->pendingPoemsCard(), QStringLiteral("1")));
    // Accepting raises the user's nbPoems by exactly one.
    ASSERT_TRUE(waitUntil([&] { return stored(userDoc).data.value(QStringLiteral("nbPoems")).toLongLong() == poemsBefore + 1; }));

    // The public list now holds it, with its recording's address.
    PoemBloc holder;
    const poems::PoemEvent fetch = poems::PoemFetch{};
    // A fresh fetch of the public poems, which has to contain only the accepted poem even though
    // another poem is still pending.
    holder.add(fetch);
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<poems::PoemSuccess>(holder.state()); }));
    const auto &poems = std::get<poems::PoemSuccess>(holder.state()).poems;
    ASSERT_EQ(poems.size(), 1);
    EXPECT_EQ(poems.front()->title(), QStringLiteral("Гуьйре"));
    EXPECT_EQ(poems.front()->id(), id);
    ASSERT_TRUE(poems.front()->mediaLink().has_value());
    // The accepted poem keeps the recording address that the submission stored, which begins with
    // the storage scheme.
    EXPECT_TRUE(poems.front()->mediaLink()->startsWith(QLatin1String("lumivar-storage://")));
}

TEST_F(Panel, WhenTheSessionIsNoLongerAnAdministratorsThePanelShowsNothingPending)
{
    writePoem(QStringLiteral("p1"), QStringLiteral("Нана"), QString(), QStringLiteral("x"), false, 1);
    writeProposal(QStringLiteral("c1"), QStringLiteral("вокзал"), QStringLiteral("цIерпошт"), false, 1);
    AdminPanel *panel = openPanel();
    ASSERT_TRUE(loadedWith(poemList(panel), 1));
    ASSERT_TRUE(counterReads(panel->pendingPoemsCard(), QStringLiteral("1")));
    ASSERT_TRUE(counterReads(panel->pendingCleansCard(), QStringLiteral("1")));
    // Another account signs in on this device: the open panel's listeners end refused.
    signInAsUser();
    ASSERT_TRUE(waitUntil([&] { return poemList(panel)->live().status() == cloud_firestore::LiveQueryList::Status::Failed; }));
    ASSERT_TRUE(waitUntil([&] { return cleanList(panel)->live().status() == cloud_firestore::LiveQueryList::Status::Failed; }));
    // The refusal carries the code "permission-denied", and the poems tab replaces its cards with
    // the error view.
    EXPECT_EQ(poemList(panel)->live().error()->code(), QStringLiteral("permission-denied"));
    EXPECT_EQ(poemList(panel)->currentView()->objectName(), QStringLiteral("liveCardListError"));
    // With the listeners refused, both counters fall to 0 rather than keeping their last values.
    ASSERT_TRUE(counterReads(panel->pendingPoemsCard(), QStringLiteral("0")));
    ASSERT_TRUE(counterReads(panel->pendingCleansCard(), QStringLiteral("0")));
    testing_support::saveScreenshot(screen->root.get(), QStringLiteral("admin_panel_refused"));
}

} // namespace
