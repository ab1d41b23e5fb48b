// The cleaning board over the embedded document store: the proposal dialog (counters, the
// 50-character cap, sends that go and sends that do not), the flip cards and the swap of
// the language shown first.
#include "lib/cleaning/cleanings_screen.h"
#include "packages/rounded_loading_button/rounded_loading_button.h"
#include "tests/ui/moderation/moderation_root.h"

#include <QLineEdit>
#include <QToolButton>

using namespace moderation_test;

namespace {

class CleaningBoard : public ModerationScreenTest {
protected:
    Cleaning *openBoard()
    {
        auto *page = new Cleaning;
        screen->navigator->pushPage(page, QStringLiteral("/cleanings"));
        screen->navigator->finishTransition();
        QCoreApplication::processEvents();
        return page;
    }

    QWidget *openDialog(Cleaning *page)
    {
        click(page->findChild<QAbstractButton *>(QStringLiteral("addWordButton")));
        EXPECT_TRUE(waitUntil([&] { return page->addWordDialog() != nullptr; }));
        return page->addWordDialog();
    }

    static QLineEdit *field(QWidget *dialog, const char *name) { return dialog->findChild<QLineEdit *>(QLatin1String(name)); }
    static QString counter(QWidget *dialog, const char *name)
    {
        auto *text = dialog->findChild<PaintedText *>(QLatin1String(name) + QStringLiteral("Counter"));
        return text ? text->text() : QString();
    }
    static RoundedLoadingButton *sendButton(QWidget *dialog) { return dialog->findChild<RoundedLoadingButton *>(QStringLiteral("sendProposalButton")); }

    static QList<QVariantMap> proposals()
    {
        QList<QVariantMap> all;
        for (const auto &doc : storedIn(QStringLiteral("cleanings")))
            all << doc.data;
        return all;
    }
};

TEST_F(CleaningBoard, DialogCountsCharactersAndTakesNoFiftyFirst)
{
    Cleaning *page = openBoard();
    QWidget *dialog = openDialog(page);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(hasText(dialog, Cleaning::kDialogTitle));
    EXPECT_TRUE(hasText(dialog, localization::tr(QStringLiteral("russianWord"))));
    EXPECT_TRUE(hasText(dialog, localization::tr(QStringLiteral("chechenWord"))));
    EXPECT_EQ(counter(dialog, "russianWordField"), QStringLiteral("0/50"));
    EXPECT_LE(dialog->width(), 400);

    QLineEdit *russian = field(dialog, "russianWordField");
    ASSERT_NE(russian, nullptr);
    russian->setFocus();
    QTest::keyClicks(russian, QString(49, QLatin1Char('a')));
    EXPECT_EQ(counter(dialog, "russianWordField"), QStringLiteral("49/50"));
    QTest::keyClicks(russian, QStringLiteral("bc"));
    EXPECT_EQ(russian->text(), QString(49, QLatin1Char('a')) + QStringLiteral("b"));
    EXPECT_EQ(counter(dialog, "russianWordField"), QStringLiteral("50/50"));

    // A letter with its combining accent is one character, as the back end counts it.
    QLineEdit *chechen = field(dialog, "chechenWordField");
    QString marked;
    for (int i = 0; i < 51; ++i)
        marked += QStringLiteral("а\u0301");
    chechen->setFocus();
    chechen->insert(marked); // a paste beyond the cap is cut to it
    EXPECT_EQ(counter(dialog, "chechenWordField"), QStringLiteral("50/50"));
    EXPECT_EQ(chechen->text().size(), 100);
    testing_support::saveScreenshot(screen->root.get(), QStringLiteral("cleaning_dialog_full"));
}

TEST_F(CleaningBoard, ASendWithAnEmptyFieldSendsNothingAndTheButtonComesBackToIdle)
{
    Cleaning *page = openBoard();
    QWidget *dialog = openDialog(page);
    struct Case {
        const char *name;
        QString russian;
        QString chechen;
    };
    const Case cases[] = {{"both empty", {}, {}}, {"Chechen empty", QStringLiteral("вокзал"), {}}, {"Russian empty", {}, QStringLiteral("цIерпошт")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        field(dialog, "russianWordField")->setText(c.russian);
        field(dialog, "chechenWordField")->setText(c.chechen);
        RoundedLoadingButton *send = sendButton(dialog);
        click(send);
        // The tap shows progress at once ...
        EXPECT_EQ(send->currentState(), RoundedLoadingButton::ButtonState::loading);
        // ... and, with nothing to send, goes back to idle once the handler has run.
        ASSERT_TRUE(waitUntil([&] { return send->currentState() == RoundedLoadingButton::ButtonState::idle && !send->isAnimating(); }));
        EXPECT_TRUE(screen->snackBarText().isEmpty());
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
    EXPECT_FALSE(page->isInProgress());
    settleWrites();
    ASSERT_EQ(proposals().size(), 1);
    const QVariantMap first = proposals().first();
    EXPECT_EQ(first.value(QStringLiteral("russian")).toString(), QStringLiteral("  "));
    EXPECT_EQ(first.value(QStringLiteral("chechen")).toString(), QStringLiteral("  "));
    EXPECT_EQ(first.value(QStringLiteral("isReviewed")), QVariant(false));
    EXPECT_EQ(first.value(QStringLiteral("authorEmail")).toString(), kUserEmail);

    // Opened again during the same visit: the same words, and a second identical proposal.
    dialog = openDialog(page);
    EXPECT_EQ(field(dialog, "russianWordField")->text(), QStringLiteral("  "));
    EXPECT_EQ(field(dialog, "chechenWordField")->text(), QStringLiteral("  "));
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
    const Sentence pair{QStringLiteral("вокзал"), QStringLiteral("цIерпошт"), std::nullopt, QStringLiteral("p1")};
    auto [front, back] = page->sidesFor(pair);
    EXPECT_EQ(front.word, QStringLiteral("вокзал"));
    EXPECT_EQ(front.tag, QStringLiteral("RU"));
    EXPECT_EQ(front.accent, QColor::fromRgba(Cleaning::kRussianAccent));
    EXPECT_EQ(back.tag, QStringLiteral("CE"));
    EXPECT_EQ(back.accent, QColor::fromRgba(Cleaning::kChechenAccent));

    CleaningFlipCard card(front, back);
    card.resize(600, card.sizeHint().height());
    card.show();
    EXPECT_EQ(card.height(), 110);
    EXPECT_TRUE(card.isFrontUp());
    EXPECT_EQ(card.visibleSide().word, QStringLiteral("вокзал"));
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(300, 50));
    EXPECT_TRUE(card.isFlipping());
    ASSERT_TRUE(waitUntil([&] { return !card.isFlipping(); }, std::chrono::milliseconds(1500)));
    EXPECT_FALSE(card.isFrontUp());
    EXPECT_EQ(card.visibleSide().word, QStringLiteral("цIерпошт"));

    // The swap: Chechen in front, the colours staying with their languages.
    QToolButton *swap = page->findChild<QToolButton *>(QStringLiteral("cleaningSwap"));
    click(swap);
    EXPECT_FALSE(page->isRussianFirst());
    std::tie(front, back) = page->sidesFor(pair);
    EXPECT_EQ(front.word, QStringLiteral("цIерпошт"));
    EXPECT_EQ(front.tag, QStringLiteral("CE"));
    EXPECT_EQ(front.accent, QColor::fromRgba(Cleaning::kChechenAccent));
    EXPECT_EQ(back.accent, QColor::fromRgba(Cleaning::kRussianAccent));
    click(swap);
    EXPECT_TRUE(page->isRussianFirst());
}

} // namespace
