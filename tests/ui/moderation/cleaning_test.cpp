// The cleaning board over the embedded document store: the proposal dialog (counters, the
// 50-character cap, sends that go and sends that do not), the flip cards and the swap of
// the language shown first.
#include "backend/documents/document_value.h"
#include "lib/cleaning/cleanings_screen.h"
#include "lib/core/widgets/lazy_list_view.h"
#include "lib/core/widgets/live_card_list.h"
#include "lib/main/my_app.h"
#include "packages/rounded_loading_button/rounded_loading_button.h"
#include "tests/ui/focus_ring.h"
#include "tests/ui/moderation/moderation_root.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>

using namespace moderation_test;
using testing_support::FocusRing;
using testing_support::focusRingOf;
using testing_support::stopNames;
using testing_support::stopsWithoutAClearRing;
using testing_support::tabStops;

namespace {

// Fixture for the board tests: on top of the shared moderation root, its helpers open the cleaning
// page and its proposal dialog, find the dialog's parts by object name, seed proposals through the
// store and read back what the store holds.
class CleaningBoard : public ModerationScreenTest {
protected:
    // Pushes a fresh page under the board's route and ends the transition at once, so the page is
    // on top without waiting for the animation; processing events afterwards lets the work the
    // push queued run before the test looks at the page.
    Cleaning *openBoard()
    {
        auto *page = new Cleaning;
        screen->navigator->pushPage(page, QStringLiteral("/cleanings"));
        screen->navigator->finishTransition();
        QCoreApplication::processEvents();
        return page;
    }

    // Opens the dialog the way a user does, by clicking the add button, and waits until the page
    // reports it; the check is EXPECT, not ASSERT, so a timeout still returns the page's null
    // dialog, which each caller checks with ASSERT_NE.
    QWidget *openDialog(Cleaning *page)
    {
        click(page->findChild<QAbstractButton *>(QStringLiteral("addWordButton")));
        EXPECT_TRUE(waitUntil([&] { return page->addWordDialog() != nullptr; }));
        return page->addWordDialog();
    }

    // Looks a field up by object name; a wrong name gives null.
    static QLineEdit *field(QWidget *dialog, const char *name) { return dialog->findChild<QLineEdit *>(QLatin1String(name)); }
    // The counter is the painted text named after its field plus "Counter", e.g.
    // "russianWordField" gives "russianWordFieldCounter"; when it is missing the empty string is
    // returned, so the comparison fails instead of crashing.
    static QString counter(QWidget *dialog, const char *name)
    {
        auto *text = dialog->findChild<PaintedText *>(QLatin1String(name) + QStringLiteral("Counter"));
        return text ? text->text() : QString();
    }
    static RoundedLoadingButton *sendButton(QWidget *dialog) { return dialog->findChild<RoundedLoadingButton *>(QStringLiteral("sendProposalButton")); }

    // A proposal as the store keeps it, written with the back end's rights; minute m of the
    // day gives its date, so a later minute is newer.
    static QString writePair(const QString &id, const QString &russian, const QString &chechen, bool reviewed, int minute)
    {
        // Documents live under the collection path, e.g. id "p1" gives "cleanings/p1".
        const QString path = QStringLiteral("cleanings/") + id;
        // Every minute adds 60'000'000 to the same base, so minute 2 sorts after minute 1 and
        // minute 99 after both; the device token is stored as null.
        run(DocumentStore::shared().set(path,
                                        {{QStringLiteral("russian"), russian},
                                         {QStringLiteral("chechen"), chechen},
                                         {QStringLiteral("isReviewed"), reviewed},
                                         {QStringLiteral("authorEmail"), kUserEmail},
                                         {QStringLiteral("deviceToken"), QVariant()},
                                         {QStringLiteral("date"), backend::documents::timestampValue(qint64(1'700'000'000'000'000) + qint64(minute) * 60'000'000)}},
                                        Caller::server()));
        // The path is returned so a test can later update or remove the same document.
        return path;
    }
    // Only built cards that are flip cards count, in the order the board built them; other
    // widgets, such as the failure text of an unreadable pair, are skipped.
    static QStringList frontWords(const Cleaning *page)
    {
        QStringList words;
        for (QWidget *w : page->board()->builtCards())
            if (auto *card = qobject_cast<CleaningFlipCard *>(w))
                words << card->front().word;
        return words;
    }
    static void waitForCount(const Cleaning *page, int count)
    {
        // An ASSERT inside this void helper ends only the helper, not the calling test; on timeout
        // the message shows the count last seen.
        ASSERT_TRUE(waitUntil([&] { return page->board()->live().count() == count; })) << page->board()->live().count();
    }

    // Read with the server caller, so unreviewed proposals are listed too, whatever the rules
    // allow the signed-in user.
    static QList<QVariantMap> proposals()
    {
        QList<QVariantMap> all;
        for (const auto &doc : storedIn(QStringLiteral("cleanings")))
            all << doc.data;
        return all;
    }
};

// The dialog shows its title and both labels, starts at 0/50, and stops taking text at 50
// characters whether typed or pasted.
TEST_F(CleaningBoard, DialogCountsCharactersAndTakesNoFiftyFirst)
{
    Cleaning *page = openBoard();
    QWidget *dialog = openDialog(page);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(hasText(dialog, Cleaning::kDialogTitle));
    EXPECT_TRUE(hasText(dialog, localization::tr(QStringLiteral("russianWord"))));
    EXPECT_TRUE(hasText(dialog, localization::tr(QStringLiteral("chechenWord"))));
    EXPECT_EQ(counter(dialog, "russianWordField"), QStringLiteral("0/50"));
    // The dialog stays narrow: 400 pixels at most.
    EXPECT_LE(dialog->width(), 400);

    QLineEdit *russian = field(dialog, "russianWordField");
    ASSERT_NE(russian, nullptr);
    russian->setFocus();
    // 49 typed letters leave room for one more: the counter reads 49/50.
    QTest::keyClicks(russian, QString(49, QLatin1Char('a')));
    EXPECT_EQ(counter(dialog, "russianWordField"), QStringLiteral("49/50"));
    // Of "bc" only "b" gets in, making 50; the "c" is dropped and the counter stops at 50/50.
    QTest::keyClicks(russian, QStringLiteral("bc"));
    EXPECT_EQ(russian->text(), QString(49, QLatin1Char('a')) + QStringLiteral("b"));
    EXPECT_EQ(counter(dialog, "russianWordField"), QStringLiteral("50/50"));

    // A letter with its combining accent is one character, as the back end counts it.
    QLineEdit *chechen = field(dialog, "chechenWordField");
    // 51 letters, each a base letter plus a combining accent, so 102 UTF-16 units for 51
    // characters.
    QString marked;
    for (int i = 0; i < 51; ++i)
        marked += QStringLiteral("а\u0301");
    chechen->setFocus();
    chechen->insert(marked); // a paste beyond the cap is cut to it
    // The cut keeps 50 whole characters and reads 50/50 rather than 51 or 100.
    EXPECT_EQ(counter(dialog, "chechenWordField"), QStringLiteral("50/50"));
    // 50 characters of two units each give 100; the cut never splits a letter from its accent.
    EXPECT_EQ(chechen->text().size(), 100);
    testing_support::saveScreenshot(screen->root.get(), QStringLiteral("cleaning_dialog_full"));
}

// The dialog's fields are filled and without a line; the focus still draws one, in the
// focus colour, in every theme (also when the theme changes with the dialog open).
TEST_F(CleaningBoard, TheDialogsFieldsShowTheFocusInEveryTheme)
{
    Cleaning *page = openBoard();
    QWidget *dialog = openDialog(page);
    ASSERT_NE(dialog, nullptr);
    // Each of the four themes is switched while the same dialog stays open.
    for (AppTheme theme : {AppTheme::Dark, AppTheme::Light, AppTheme::HighDark, AppTheme::YellowDark}) {
        SCOPED_TRACE(appThemeName(theme).toStdString());
        screen->useTheme(theme);
        for (const char *name : {"russianWordField", "chechenWordField"}) {
            SCOPED_TRACE(name);
            // The ring is looked for in the colour the theme's data names for focus.
            const FocusRing ring = focusRingOf(screen->root.get(), field(dialog, name), focusColorFor(themeDataFor(theme)));
            EXPECT_GE(ring.pixels, 40) << "the ring is drawn in the focus colour";
            EXPECT_GE(ring.contrast, 3.0) << "against what it covers";
        }
        testing_support::saveScreenshot(screen->root.get(), QStringLiteral("cleaning_dialog_focus_") + appThemeName(theme).toLower());
    }
    // Ends on the Dark theme again.
    screen->useTheme(AppTheme::Dark);
}

// Every control Tab reaches on the board and in its dialog shows a ring that stands out
// from what it covers, in every theme.
TEST_F(CleaningBoard, EveryControlShowsTheFocusInEveryTheme)
{
    // Two accepted pairs give the board cards, so the Tab order has more than the page's own
    // buttons.
    writePair(QStringLiteral("p1"), QStringLiteral("стол"), QStringLiteral("стол"), true, 1);
    writePair(QStringLiteral("p2"), QStringLiteral("окно"), QStringLiteral("кор"), true, 2);
    Cleaning *page = openBoard();
    waitForCount(page, 2);
    for (AppTheme theme : {AppTheme::Dark, AppTheme::Light, AppTheme::HighDark, AppTheme::YellowDark}) {
        SCOPED_TRACE(appThemeName(theme).toStdString());
        screen->useTheme(theme);
        // Focus starts at the root so the Tab walk covers the board from its start.
        screen->root->setFocus();
        auto stops = tabStops(screen->root.get());
        EXPECT_GE(stops.size(), 4) << stopNames(stops).toStdString();
        QStringList faults = stopsWithoutAClearRing(screen->root.get(), stops);
        EXPECT_TRUE(faults.isEmpty()) << "board: " << faults.join(QStringLiteral(", ")).toStdString();
        // The dialog is opened anew in each theme, after the board's stops were checked.
        QWidget *dialog = openDialog(page);
        ASSERT_NE(dialog, nullptr);
        stops = tabStops(screen->root.get());
        EXPECT_GE(stops.size(), 3) << stopNames(stops).toStdString();
        faults = stopsWithoutAClearRing(screen->root.get(), stops);
        EXPECT_TRUE(faults.isEmpty()) << "dialog: " << faults.join(QStringLiteral(", ")).toStdString();
        // Popping the dialog's route and ending its transition closes it; waiting until the page
        // drops its dialog keeps the next theme's openDialog from seeing the old one.
        screen->navigator->pop();
        screen->navigator->finishTransition();
        ASSERT_TRUE(waitUntil([&] { return page->addWordDialog() == nullptr; }));
    }
    screen->useTheme(AppTheme::Dark);
}

// From the keyboard: Escape closes the dialog without sending; Enter in a field sends the
// two words, as the button does.
TEST_F(CleaningBoard, TheDialogSendsWithEnterAndClosesWithEscape)
{
    // A window-wide Escape shortcut hands a pop intent to the desktop escape handler, so Escape
    // works wherever focus sits in the window.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), screen->root.get());
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, [] { _DesktopEscapeHandler::invoke(_PopIntent{}); });
    // The window is made active and awaited, so that the shortcut and the key clicks reach it.
    screen->root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen->root.get()));
    Cleaning *page = openBoard();
    QWidget *dialog = openDialog(page);
    ASSERT_NE(dialog, nullptr);
    // Only the Russian field is filled before Escape.
    field(dialog, "russianWordField")->insert(QStringLiteral("стол"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return page->addWordDialog() == nullptr; }));
    // Waiting for the detached writes first makes the empty store a real sign that nothing was
    // sent.
    settleWrites();
    EXPECT_TRUE(proposals().isEmpty());

    // On reopening, the Russian word from the first opening is still there, so Return in the
    // Chechen field sends both words.
    dialog = openDialog(page);
    ASSERT_NE(dialog, nullptr);
    QLineEdit *chechen = field(dialog, "chechenWordField");
    chechen->setFocus();
    chechen->insert(QStringLiteral("стол"));
    QTest::keyClick(chechen, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return page->addWordDialog() == nullptr; }));
    settleWrites();
    ASSERT_EQ(proposals().size(), 1);
    EXPECT_EQ(proposals().first().value(QStringLiteral("russian")).toString(), QStringLiteral("стол"));
    EXPECT_EQ(proposals().first().value(QStringLiteral("chechen")).toString(), QStringLiteral("стол"));
}

TEST_F(CleaningBoard, ASendWithAnEmptyFieldSendsNothingAndTheButtonComesBackToIdle)
{
    Cleaning *page = openBoard();
    QWidget *dialog = openDialog(page);
    // Each case names itself for SCOPED_TRACE and gives the text of both fields.
    struct Case {
        const char *name;
        QString russian;
        QString chechen;
    };
    // Both empty, then each field empty alone.
    const Case cases[] = {{"both empty", {}, {}}, {"Chechen empty", QStringLiteral("вокзал"), {}}, {"Russian empty", {}, QStringLiteral("цIерпошт")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The same dialog serves every case, since a send with an empty field leaves it open
        // (checked below); setText replaces what the previous case left.
        field(dialog, "russianWordField")->setText(c.russian);
        field(dialog, "chechenWordField")->setText(c.chechen);
        RoundedLoadingButton *send = sendButton(dialog);
        click(send);
        // The tap shows progress at once ...
        EXPECT_EQ(send->currentState(), RoundedLoadingButton::ButtonState::loading);
        // ... and, with nothing to send, goes back to idle once the handler has run.
        ASSERT_TRUE(waitUntil([&] { return send->currentState() == RoundedLoadingButton::ButtonState::idle && !send->isAnimating(); }));
        // No snack bar appears for a refused send.
        EXPECT_TRUE(screen->snackBarText().isEmpty());
        // The dialog is still the top route's content.
        EXPECT_EQ(screen->top()->content(), dialog);
    }
    settleWrites();
    EXPECT_TRUE(proposals().isEmpty());
}

TEST_F(CleaningBoard, AProposalIsSentOnceWithItsWordsAndTheWordsStayForTheNextOne)
{
    Cleaning *page = openBoard();
    QWidget *dialog = openDialog(page);
    testing_support::saveScreenshot(screen->root.get(), QStringLiteral("cleaning_dialog_empty"));
    // Blanks count as words: the texts are not trimmed.
    QTest::keyClicks(field(dialog, "russianWordField"), QStringLiteral("  "));
    QTest::keyClicks(field(dialog, "chechenWordField"), QStringLiteral("  "));
    RoundedLoadingButton *send = sendButton(dialog);
    // A second tap while the first send runs starts nothing more.
    click(send);
    click(send);
    ASSERT_TRUE(waitUntil([&] { return page->addWordDialog() == nullptr; }));
    EXPECT_EQ(screen->snackBarText(), localization::tr(QStringLiteral("thanksWillBeNotifiedIfAccepted")));
    // Once the dialog has closed the page is no longer in progress.
    EXPECT_FALSE(page->isInProgress());
    settleWrites();
    ASSERT_EQ(proposals().size(), 1);
    const QVariantMap first = proposals().first();
    EXPECT_EQ(first.value(QStringLiteral("russian")).toString(), QStringLiteral("  "));
    EXPECT_EQ(first.value(QStringLiteral("chechen")).toString(), QStringLiteral("  "));
    // A new proposal waits for review.
    EXPECT_EQ(first.value(QStringLiteral("isReviewed")), QVariant(false));
    // The author is the user signed in by the fixture's SetUp.
    EXPECT_EQ(first.value(QStringLiteral("authorEmail")).toString(), kUserEmail);

    // Opened again during the same visit: the same words, and a second identical proposal.
    dialog = openDialog(page);
    EXPECT_EQ(field(dialog, "russianWordField")->text(), QStringLiteral("  "));
    EXPECT_EQ(field(dialog, "chechenWordField")->text(), QStringLiteral("  "));
    // Nothing prevents the same words being sent twice: the store then holds two proposals.
    click(sendButton(dialog));
    ASSERT_TRUE(waitUntil([&] { return page->addWordDialog() == nullptr; }));
    settleWrites();
    EXPECT_EQ(proposals().size(), 2);
}

TEST_F(CleaningBoard, ADialogClosedByATapBesideItSendsNothing)
{
    Cleaning *page = openBoard();
    QWidget *dialog = openDialog(page);
    field(dialog, "russianWordField")->insert(QStringLiteral("вокзал"));
    field(dialog, "chechenWordField")->insert(QStringLiteral("цIерпошт"));
    // The dialog's content sits in a parent that covers the page; a click at (5, 5) on that parent
    // lands beside the dialog.
    QWidget *barrier = screen->top()->content()->parentWidget();
    ASSERT_NE(barrier, nullptr);
    QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(waitUntil([&] { return page->addWordDialog() == nullptr; }));
    settleWrites();
    EXPECT_TRUE(proposals().isEmpty());
    // The words stay with the screen.
    EXPECT_EQ(page->russianText(), QStringLiteral("вокзал"));
}

TEST_F(CleaningBoard, CardsTurnToTheOtherFaceAndTheSwapChangesWhichLanguageIsInFront)
{
    Cleaning *page = openBoard();
    // A pair with the Russian word, the Chechen word, no third value and the id "p1".
    const Sentence pair{QStringLiteral("вокзал"), QStringLiteral("цIерпошт"), std::nullopt, QStringLiteral("p1")};
    // By default the Russian word is in front, tagged "RU" in the Russian accent, and the Chechen
    // side is on the back, tagged "CE".
    auto [front, back] = page->sidesFor(pair);
    EXPECT_EQ(front.word, QStringLiteral("вокзал"));
    EXPECT_EQ(front.tag, QStringLiteral("RU"));
    EXPECT_EQ(front.accent, QColor::fromRgba(Cleaning::kRussianAccent));
    EXPECT_EQ(back.tag, QStringLiteral("CE"));
    EXPECT_EQ(back.accent, QColor::fromRgba(Cleaning::kChechenAccent));

    // A card built on its own, outside the board, to test the flip alone.
    CleaningFlipCard card(front, back);
    // At width 600 the card takes the height it asks for, which must come to 110.
    card.resize(600, card.sizeHint().height());
    card.show();
    EXPECT_EQ(card.height(), 110);
    EXPECT_TRUE(card.isFrontUp());
    EXPECT_EQ(card.visibleSide().word, QStringLiteral("вокзал"));
    // A click in the middle starts the flip at once; the turn then ends within 1.5 seconds and
    // shows the Chechen word.
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(300, 50));
    EXPECT_TRUE(card.isFlipping());
    ASSERT_TRUE(waitUntil([&] { return !card.isFlipping(); }, std::chrono::milliseconds(1500)));
    EXPECT_FALSE(card.isFrontUp());
    EXPECT_EQ(card.visibleSide().word, QStringLiteral("цIерпошт"));

    // The swap: Chechen in front, the colours staying with their languages.
    QToolButton *swap = page->findChild<QToolButton *>(QStringLiteral("cleaningSwap"));
    click(swap);
    EXPECT_FALSE(page->isRussianFirst());
    // The structured bindings are reassigned from the page's new sides.
    std::tie(front, back) = page->sidesFor(pair);
    EXPECT_EQ(front.word, QStringLiteral("цIерпошт"));
    EXPECT_EQ(front.tag, QStringLiteral("CE"));
    EXPECT_EQ(front.accent, QColor::fromRgba(Cleaning::kChechenAccent));
    EXPECT_EQ(back.accent, QColor::fromRgba(Cleaning::kRussianAccent));
    // A second swap brings Russian back to the front.
    click(swap);
    EXPECT_TRUE(page->isRussianFirst());
}

TEST_F(CleaningBoard, WithoutAnAcceptedPairTheBoardSaysNoData)
{
    // The only proposal is unreviewed, so the board's query finds nothing.
    writePair(QStringLiteral("waiting"), QStringLiteral("вокзал"), QStringLiteral("цIерпошт"), false, 1);
    Cleaning *page = openBoard();
    // Waiting for the Loaded status, not for a count, makes the empty result final rather than
    // still loading.
    ASSERT_TRUE(waitUntil([&] { return page->board()->live().status() == cloud_firestore::LiveQueryList::Status::Loaded; }));
    // With no rows the board shows another view than its list, holding "No data".
    EXPECT_NE(page->board()->currentView(), page->board()->listView());
    EXPECT_TRUE(hasText(page->board()->currentView(), QStringLiteral("No data")));
    EXPECT_EQ(page->board()->live().count(), 0);
    testing_support::saveScreenshot(screen->root.get(), QStringLiteral("cleaning_board_empty"));
}

TEST_F(CleaningBoard, ShowsAcceptedPairsNewestFirstTwelveAtATime)
{
    // Ids p00 to p12, with minutes 0 to 12, so p12 is newest; the zero padding gives "p07", not
    // "p7".
    for (int i = 0; i < 13; ++i)
        writePair(QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("слово %1").arg(i), QStringLiteral("дош %1").arg(i), true, i);
    // Minute 99 would be the newest of all, but unreviewed it must not show.
    writePair(QStringLiteral("pending"), QStringLiteral("ждёт"), QStringLiteral("хьоьжу"), false, 99);
    Cleaning *page = openBoard();
    QList<int> counts;
    // Records the count at each change, to see how the rows came in.
    QObject::connect(page->board(), &LiveCardList::changed, page, [&] { counts << page->board()->live().count(); });
    waitForCount(page, 12);
    // The first change already brings all twelve, not a smaller batch.
    EXPECT_EQ(counts.value(0), 12);
    // Newest first; the unreviewed one is not on the board.
    EXPECT_EQ(page->board()->live().at(0).id(), QStringLiteral("p12"));
    ASSERT_TRUE(waitUntil([&] { return !frontWords(page).isEmpty(); }));
    EXPECT_EQ(frontWords(page).first(), QStringLiteral("слово 12"));
    // The list builds only the cards near the view, fewer than the twelve it holds.
    EXPECT_LT(page->board()->listView()->builtCount(), 12); // only the cards near the view
    testing_support::saveScreenshot(screen->root.get(), QStringLiteral("cleaning_board_russian_first"));

    // The twelfth card, once built, brings the thirteenth.
    LazyListView *view = page->board()->listView();
    // Scrolling to row 11 builds the twelfth card, which loads the next page: one more row, and
    // then no more.
    view->scrollToRow(11);
    waitForCount(page, 13);
    EXPECT_EQ(counts.first(), 12);
    EXPECT_EQ(counts.last(), 13);
    EXPECT_FALSE(page->board()->live().hasMore());
    // The oldest pair, p00, is last.
    EXPECT_EQ(page->board()->live().at(12).id(), QStringLiteral("p00"));

    // The swap turns every front to Chechen.
    view->scrollToRow(0);
    ASSERT_TRUE(waitUntil([&] { return view->widgetAt(0) != nullptr; }));
    click(page->findChild<QToolButton *>(QStringLiteral("cleaningSwap")));
    EXPECT_EQ(frontWords(page).first(), QStringLiteral("дош 12"));
    // Every card already built, not only the first, changes its front to Chechen in the Chechen
    // accent.
    for (QWidget *w : page->board()->builtCards()) {
        auto *card = qobject_cast<CleaningFlipCard *>(w);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->front().tag, QStringLiteral("CE"));
        EXPECT_EQ(card->front().accent, QColor::fromRgba(Cleaning::kChechenAccent));
    }
    // Events run once more so the screenshot shows the repainted cards.
    QCoreApplication::processEvents();
    testing_support::saveScreenshot(screen->root.get(), QStringLiteral("cleaning_board_chechen_first"));
}

TEST_F(CleaningBoard, FollowsAcceptedAndDeletedPairsLive)
{
    // Minutes 1, 10 and 5: once accepted, "middle" belongs between the other two.
    writePair(QStringLiteral("old"), QStringLiteral("старое"), QStringLiteral("шира"), true, 1);
    writePair(QStringLiteral("new"), QStringLiteral("новое"), QStringLiteral("керла"), true, 10);
    const QString waiting = writePair(QStringLiteral("middle"), QStringLiteral("среднее"), QStringLiteral("юккъера"), false, 5);
    Cleaning *page = openBoard();
    waitForCount(page, 2);
    // Accepted meanwhile: it takes its date's place, without anything done on the board.
    run(DocumentStore::shared().update(waiting, {{QStringLiteral("isReviewed"), true}}, Caller::server()));
    waitForCount(page, 3);
    // Sorted by date, "middle" comes second, after "new".
    EXPECT_EQ(page->board()->live().at(1).id(), QStringLiteral("middle"));
    // Removing the newest leaves "middle" first.
    run(DocumentStore::shared().remove(QStringLiteral("cleanings/new"), Caller::server()));
    waitForCount(page, 2);
    EXPECT_EQ(page->board()->live().at(0).id(), QStringLiteral("middle"));
}

TEST_F(CleaningBoard, APairThatCannotBeReadShowsItsFailureAlone)
{
    writePair(QStringLiteral("good"), QStringLiteral("вокзал"), QStringLiteral("цIерпошт"), true, 1);
    // A document with no Chechen word and no author, dated after the good pair so it comes first.
    run(DocumentStore::shared().set(QStringLiteral("cleanings/broken"),
                                    {{QStringLiteral("russian"), QStringLiteral("без пары")}, {QStringLiteral("isReviewed"), true},
                                     {QStringLiteral("date"), backend::documents::timestampValue(qint64(1'800'000'000'000'000))}},
                                    Caller::server()));
    Cleaning *page = openBoard();
    waitForCount(page, 2);
    // Both rows must be built as widgets before their kinds are checked.
    ASSERT_TRUE(waitUntil([&] { return page->board()->builtCards().size() == 2; }));
    const QList<QWidget *> cards = page->board()->builtCards();
    // The unreadable pair becomes a text widget whose message names the missing "chechen" field,
    // while the good pair below it is still a normal flip card.
    EXPECT_EQ(cards[0]->objectName(), QStringLiteral("unreadablePair"));
    EXPECT_TRUE(static_cast<PaintedText *>(cards[0])->text().contains(QStringLiteral("chechen")));
    auto *good = qobject_cast<CleaningFlipCard *>(cards[1]);
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->front().word, QStringLiteral("вокзал"));
}

} // namespace
