// The letter index bar driven with the mouse: which letter a press selects, the
// by-letter request each list receives, the search it ends, drags across letters, the
// hint bubble and the pressed look.
#include "lib/alphabet_list_view/az_listview.h"
#include "lib/alphabet_list_view/index_bar.h"
#include "lib/core/theme/theme_cubit.h"
#include "lib/core/theme/theme_style.h"
#include "lib/dictionnaries/orlevant_dozazo/bloc/orlevant_bloc.h"
#include "lib/dictionnaries/proverbs_dozazo/bloc/proverb_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/dunhaver_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/search_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/tarkun_bloc.h"
#include "lib/dictionnaries/widgets/alphabitical_list.h"
#include "packages/bloc/bloc_provider.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using testing_support::saveScreenshot;
using testing_support::waitUntil;

namespace {

// This is the delay handed to each list bloc. It finishes at once, so paging never waits.
QCoro::Task<> noDelay(std::chrono::milliseconds) { co_return; }

// The letters each list was asked for, in order.
struct Requests {
    // These hold the letters recorded by each list's by-letter source, in call order.
    QStringList tarkun, dunhaver, orlevant, proverbs;
    // Assigning a value-initialised Requests empties all four lists at once.
    void clear() { *this = {}; }
};

// Full pages from this source are always empty. By-letter pages first append the asked letter to
// the given list, so that list must outlive the source; the fixture's member does.
template<typename Entry>
paged_list::PageSource<Entry> recordingSource(QStringList *letters)
{
    paged_list::PageSource<Entry> source;
    source.fullPage = [](int, int) -> QCoro::Task<paged_list::Page<Entry>> { co_return paged_list::Page<Entry>{}; };
    // The letter is appended when the bloc calls this source, so tests settle before reading the
    // lists.
    source.letterPage = [letters](QString letter, int) -> QCoro::Task<paged_list::Page<Entry>> {
        letters->append(letter);
        co_return paged_list::Page<Entry>{};
    };
    return source;
}

// Every look-up finds nothing, so each search ends in an empty success state.
class EmptySearchQueries : public SearchQueries {
public:
    QCoro::Task<WordList> searchTarkunWord(QString) override { co_return WordList{}; }
    QCoro::Task<WordList> searchDunhaverWord(QString) override { co_return WordList{}; }
    QCoro::Task<WordList> searchCustomWord(QString) override { co_return WordList{}; }
    QCoro::Task<WordList> searchTarkunWordBetweenTranslations(QString) override { co_return WordList{}; }
    QCoro::Task<WordList> searchDunhaverWordBetweenTranslations(QString) override { co_return WordList{}; }
    QCoro::Task<WordList> searchCustomWordBetweenTranslations(QString) override { co_return WordList{}; }
    QCoro::Task<WordList> searchTarkunSimilarWords(QString) override { co_return WordList{}; }
    QCoro::Task<WordList> searchDunhaverSimilarWords(QString) override { co_return WordList{}; }
    QCoro::Task<WordList> searchCustomSimilarWords(QString) override { co_return WordList{}; }
    QCoro::Task<std::vector<Verse>> searchQuranicVerses(QString) override { co_return std::vector<Verse>{}; }
};

// These are the bar's last letter in two forms. Which form a list receives depends on the list, as
// the LetterRequest cases show.
const QString kPalochka = QString(QChar(0x04C0));
const QString kSmallPalochka = QString(QChar(0x04CF));

class LetterIndex : public ::testing::Test {
protected:
    // Each factory captures a pointer to the fixture's Requests, so every bloc's by-letter calls
    // land in the matching list. The lists are cleared first.
    void SetUp() override
    {
        requests.clear();
        Requests *r = &requests;
        bloc::ProviderRegistry registry;
        registry.provide<TarkunWordBloc>([r] { return std::make_unique<TarkunWordBloc>(recordingSource<TarkunWord>(&r->tarkun), noDelay); });
        registry.provide<DunhaverWordBloc>(
            [r] { return std::make_unique<DunhaverWordBloc>(recordingSource<DunhaverWord>(&r->dunhaver), noDelay); });
        registry.provide<SearchWordBloc>([] { return std::make_unique<SearchWordBloc>(std::make_shared<EmptySearchQueries>()); });
        registry.provide<ThemeCubit>();
        registry.provide<OrlevantBloc>([r] { return std::make_unique<OrlevantBloc>(recordingSource<Expression>(&r->orlevant), noDelay); });
        registry.provide<ProverbBloc>([r] { return std::make_unique<ProverbBloc>(recordingSource<Proverb>(&r->proverbs), noDelay); });
        root = std::make_unique<bloc::BlocProvider>(std::move(registry));
        // The theme is applied to the root, so later palette checks, such as the bubble's
        // Highlight colour, see the theme's colours.
        applyAppTheme(root->registry().lookup<ThemeCubit>(), root.get());
    }
    // Drops the provider and the blocs it holds before the next test builds new ones.
    void TearDown() override { root.reset(); }

    // A page with a list stand-in and the index at its right.
    void build(DictionaryType type, QSize size = QSize(420, 600))
    {
        // The placeholder takes all spare width through its stretch of 1, which leaves BuildAzList
        // at the right edge at its own width.
        page = new QWidget;
        auto *row = new QHBoxLayout(page);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new QWidget, 1);
        azList = new BuildAzList(type);
        row->addWidget(azList);
        root->setChild(page);
        root->resize(size);
        root->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    }

    IndexBar *bar() const { return azList->azListView()->indexBar(); }
    BaseIndexBar *base() const { return bar()->baseBar(); }
    // Gives the middle of a cell: x is half the bar width and y is index times the cell height
    // plus half a cell. With 16 px cells, index 3 gives y 56.
    QPoint cellCentre(int index) const { return QPoint(base()->width() / 2, index * base()->cellHeight() + base()->cellHeight() / 2); }
    QStringList &requestsOf(DictionaryType type)
    {
        // Each of the four list types maps to its own request list. Any other value falls back to
        // the tarkun list.
        switch (type) {
        case DictionaryType::TarkunDozazo: return requests.tarkun;
        case DictionaryType::DunhaverDozazo: return requests.dunhaver;
        case DictionaryType::OrlevantDozazo: return requests.orlevant;
        case DictionaryType::ProverbsDozazo: return requests.proverbs;
        }
        return requests.tarkun;
    }
    SearchWordBloc *search() const { return root->registry().lookup<SearchWordBloc>(); }
    void showSearchResult()
    {
        // EmptySearchQueries makes this search succeed with no words. The success state is what a
        // letter click is then expected to end, or to leave alone.
        search()->add(SearchWord{QStringLiteral("дош")});
        ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<SearchWordSuccess>(search()->state()); }));
    }
    // The letters drawn pressed now.
    QStringList pressedLetters() const
    {
        QStringList pressed;
        // Walks one bar item per letter and keeps the text of those drawn pressed. Items that are
        // not IndexBarItem are skipped.
        for (int i = 0; i < azListLetters().size(); ++i) {
            auto *item = qobject_cast<IndexBarItem *>(base()->item(i));
            if (item && item->isPressed())
                pressed << item->text();
        }
        return pressed;
    }
    // Returns empty when there is no bubble or it is hidden. Otherwise it returns the bubble's
    // accessible name, which the tests compare with the letter shown.
    QString hintText() const { return IndexBar::overlayEntry() && IndexBar::overlayEntry()->isVisible() ? IndexBar::overlayEntry()->accessibleName() : QString(); }
    void settle()
    {
        // Queued events run first. The wait then lasts until no handler is running in the four
        // list blocs or the search bloc, so recorded requests and states are final.
        QCoreApplication::processEvents();
        ASSERT_TRUE(waitUntil([&] {
            return root->registry().lookup<TarkunWordBloc>()->runningHandlers() == 0 && root->registry().lookup<DunhaverWordBloc>()->runningHandlers() == 0
                && root->registry().lookup<OrlevantBloc>()->runningHandlers() == 0 && root->registry().lookup<ProverbBloc>()->runningHandlers() == 0
                && search()->runningHandlers() == 0;
        }));
    }

    Requests requests;
    std::unique_ptr<bloc::BlocProvider> root;
    QWidget *page = nullptr;
    BuildAzList *azList = nullptr;
};

// The bar holds 31 letters, with Ё and Й in their own cells. Three letters are left out, and the
// last place goes to kPalochka.
TEST(LetterIndexLetters, ThirtyOneLettersEndingWithThePalochka)
{
    const QStringList &letters = azListLetters();
    ASSERT_EQ(letters.size(), 31);
    EXPECT_EQ(letters.first(), QStringLiteral("А"));
    EXPECT_EQ(letters.at(6), QStringLiteral("Ё"));
    EXPECT_EQ(letters.at(10), QStringLiteral("Й"));
    EXPECT_EQ(letters.at(29), QStringLiteral("Я"));
    EXPECT_EQ(letters.last(), kPalochka);
    for (const char *absent : {"Ъ", "Ы", "Ь"})
        EXPECT_FALSE(letters.contains(QString::fromUtf8(absent))) << absent;
}

TEST_F(LetterIndex, PositionGivesTheLetterUnderIt)
{
    build(DictionaryType::TarkunDozazo);
    // 31 cells of 16 px make the 496 px bar height at the default 600 px host.
    ASSERT_EQ(base()->cellHeight(), 16);
    ASSERT_EQ(base()->size(), QSize(30, 496));
    const struct {
        double y;
        int index;
    } cases[] = {{0, 0}, {15.9, 0}, {16, 1}, {31.9, 1}, {32, 2}, {479.9, 29}, {480, 30}, {495, 30}, {2000, 30}, {-8, 0}, {-15.9, 0}, {-16, -1}, {-40, -2}};
    for (const auto &c : cases)
        EXPECT_EQ(base()->getIndex(c.y), c.index) << c.y;
}

struct LetterRequestCase {
    DictionaryType type;
    int index;           // the letter clicked
    const char *request; // what the list is asked for
    bool endsSearch;
};

class LetterRequest : public LetterIndex, public ::testing::WithParamInterface<LetterRequestCase> {};

TEST_P(LetterRequest, ClickAsksTheListForTheLetter)
{
    const LetterRequestCase &c = GetParam();
    build(c.type);
    showSearchResult();
    // y = index * 16 + 8 is the cell's middle at 16 px cells, and x 15 is half the 30 px width.
    QTest::mouseClick(base(), Qt::LeftButton, {}, QPoint(15, c.index * 16 + 8));
    settle();
    // Index 30 is the last letter, and the case's request text chooses between the small and the
    // capital form. Other cases give the letter as written: lower case for TarkunDozazo, capitals
    // for the rest.
    const QString expected = c.index == 30 ? (QString(c.request) == QLatin1String("small") ? kSmallPalochka : kPalochka) : QString::fromUtf8(c.request);
    EXPECT_EQ(requestsOf(c.type), QStringList{expected});
    for (DictionaryType other : {DictionaryType::TarkunDozazo, DictionaryType::DunhaverDozazo, DictionaryType::OrlevantDozazo, DictionaryType::ProverbsDozazo}) {
        if (other != c.type) {
            EXPECT_TRUE(requestsOf(other).isEmpty()) << toString(other).toStdString();
        }
    }
    // Per the cases, a click ends a shown search, returning it to SearchWordInitial, only for the
    // TarkunDozazo and DunhaverDozazo lists.
    EXPECT_EQ(std::holds_alternative<SearchWordInitial>(search()->state()), c.endsSearch);
}

INSTANTIATE_TEST_SUITE_P(EachList, LetterRequest,
                         ::testing::Values(LetterRequestCase{DictionaryType::TarkunDozazo, 0, "а", true},
                                           LetterRequestCase{DictionaryType::TarkunDozazo, 30, "small", true},
                                           LetterRequestCase{DictionaryType::TarkunDozazo, 6, "ё", true},
                                           LetterRequestCase{DictionaryType::DunhaverDozazo, 0, "А", true},
                                           LetterRequestCase{DictionaryType::DunhaverDozazo, 30, "capital", true},
                                           LetterRequestCase{DictionaryType::OrlevantDozazo, 0, "А", false},
                                           LetterRequestCase{DictionaryType::OrlevantDozazo, 11, "К", false},
                                           LetterRequestCase{DictionaryType::ProverbsDozazo, 0, "А", false},
                                           LetterRequestCase{DictionaryType::ProverbsDozazo, 29, "Я", false}));

TEST_F(LetterIndex, NoSearchShownMeansNoCancel)
{
    build(DictionaryType::TarkunDozazo);
    // The spy counts every state change of the search bloc. None may happen when no search result
    // was shown.
    QSignalSpy changes(search(), &bloc::BlocBase::stateChanged);
    QTest::mouseClick(base(), Qt::LeftButton, {}, cellCentre(3));
    settle();
    // Cell 3 is asked for in lower case, as the tarkun list requires.
    EXPECT_EQ(requests.tarkun, QStringList{QStringLiteral("г")});
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(LetterIndex, DragAcrossLettersAsksForEachAndShowsTheBubble)
{
    build(DictionaryType::TarkunDozazo);
    // The press itself already asks for the first letter and shows the bubble, before any move.
    QTest::mousePress(base(), Qt::LeftButton, {}, cellCentre(0));
    EXPECT_EQ(hintText(), QStringLiteral("А"));
    EXPECT_EQ(pressedLetters(), QStringList{QStringLiteral("А")});
    QStringList hints;
    for (int index = 1; index <= 3; ++index) {
        QTest::mouseMove(base(), cellCentre(index));
        hints << hintText();
        EXPECT_EQ(pressedLetters(), QStringList{azListLetters().at(index)});
    }
    // Within one letter nothing new is reported.
    QTest::mouseMove(base(), cellCentre(3) + QPoint(0, 3));
    settle();
    EXPECT_EQ(hints, (QStringList{QStringLiteral("Б"), QStringLiteral("В"), QStringLiteral("Г")}));
    EXPECT_EQ(requests.tarkun, (QStringList{QStringLiteral("а"), QStringLiteral("б"), QStringLiteral("в"), QStringLiteral("г")}));
    saveScreenshot(root.get(), QStringLiteral("letter_index_drag"));

    QTest::mouseRelease(base(), Qt::LeftButton, {}, cellCentre(3) + QPoint(0, 3));
    settle();
    // Releasing removes the bubble entirely, rather than hiding it.
    EXPECT_EQ(IndexBar::overlayEntry(), nullptr);
    EXPECT_TRUE(pressedLetters().isEmpty()) << "after a drag no letter stays pressed";
    EXPECT_EQ(requests.tarkun.size(), 4) << "lifting the finger asks for nothing";
    // indexTag keeps the last letter reached during the drag.
    EXPECT_EQ(bar()->indexTag(), QStringLiteral("Г"));
}

TEST_F(LetterIndex, DragFarBelowKeepsTheLastLetter)
{
    build(DictionaryType::DunhaverDozazo);
    QTest::mousePress(base(), Qt::LeftButton, {}, cellCentre(28));
    // The three moves all land on the clamped last letter, which is asked for only once, so
    // repeating a letter reports nothing.
    QTest::mouseMove(base(), QPoint(15, 700));
    QTest::mouseMove(base(), QPoint(15, 900));
    QTest::mouseMove(base(), QPoint(15, 1400));
    settle();
    // A move reports the letter it lands on, not those it jumps over.
    EXPECT_EQ(requests.dunhaver, (QStringList{QStringLiteral("Ю"), kPalochka}));
    EXPECT_EQ(hintText(), kPalochka);
    // Back above the bar by more than a cell: ignored, the last letter stays.
    QTest::mouseMove(base(), QPoint(15, -20));
    settle();
    EXPECT_EQ(requests.dunhaver.size(), 2);
    // At -4 the index truncates to 0, so the first letter is asked for.
    QTest::mouseMove(base(), QPoint(15, -4));
    settle();
    EXPECT_EQ(requests.dunhaver.last(), QStringLiteral("А")) << "less than a cell above still selects the first letter";
    // The release sits in the same place as the last move, so it asks for nothing new.
    QTest::mouseRelease(base(), Qt::LeftButton, {}, QPoint(15, -4));
}

TEST_F(LetterIndex, ClickLeavesTheLetterPressedAndHidesTheBubble)
{
    build(DictionaryType::OrlevantDozazo);
    // The K cell is found by looking the letter up, not by a fixed index.
    const int k = int(azListLetters().indexOf(QStringLiteral("К")));
    QTest::mousePress(base(), Qt::LeftButton, {}, cellCentre(k));
    EXPECT_EQ(hintText(), QStringLiteral("К"));
    QTest::mouseRelease(base(), Qt::LeftButton, {}, cellCentre(k));
    settle();
    EXPECT_EQ(requests.orlevant, QStringList{QStringLiteral("К")});
    EXPECT_EQ(IndexBar::overlayEntry(), nullptr);
    EXPECT_EQ(pressedLetters(), QStringList{QStringLiteral("К")});
    // After a click, the bar's drag action reads actionCancel.
    EXPECT_EQ(bar()->action(), IndexBarDragDetails::actionCancel);
    saveScreenshot(root.get(), QStringLiteral("letter_index_clicked"));
}

TEST_F(LetterIndex, BubbleSitsBesideTheTouchedLetter)
{
    build(DictionaryType::ProverbsDozazo);
    QTest::mousePress(base(), Qt::LeftButton, {}, cellCentre(5));
    QWidget *hint = IndexBar::overlayEntry();
    ASSERT_NE(hint, nullptr);
    const int cellTop = base()->mapTo(root.get(), QPoint(0, 5 * 16)).y();
    // The expected x is the root width less the 30 px bar, the 60 px bubble and a 20 px gap. The
    // expected y puts the 50 px bubble's middle on the cell's middle: cell top + 8 - 25. With the
    // 420 px default host, x is 310.
    EXPECT_EQ(hint->geometry(), QRect(root->width() - 30 - 60 - 20, cellTop + 8 - 25, 60, 50));
    // Its circle is drawn in the theme's primary colour.
    const QImage shot = root->grab().toImage();
    const QColor centre = shot.pixelColor(hint->geometry().center() + QPoint(14, 12));
    // The sample is taken from the grabbed window, so it checks what is painted, not just the
    // palette.
    EXPECT_EQ(centre.rgb(), root->palette().color(QPalette::Highlight).rgb());
    QTest::mouseRelease(base(), Qt::LeftButton, {}, cellCentre(5));
}

TEST_F(LetterIndex, LeavingWhilePressedRemovesTheBubble)
{
    build(DictionaryType::TarkunDozazo);
    QTest::mousePress(base(), Qt::LeftButton, {}, cellCentre(2));
    ASSERT_NE(IndexBar::overlayEntry(), nullptr);
    // Deleting the page while the letter is still pressed must remove the shared bubble. page is
    // then nulled so nothing later touches the deleted widget.
    delete page;
    EXPECT_EQ(IndexBar::overlayEntry(), nullptr);
    page = nullptr;
}

TEST_F(LetterIndex, ControllerSelectsOnlyOutsideADrag)
{
    build(DictionaryType::TarkunDozazo);
    // Outside a drag, a tag selects its letter's index: Д is at 4. A tag the bar lacks gives -1.
    azList->azListView()->controller().updateTagIndex(QStringLiteral("Д"));
    EXPECT_EQ(bar()->selectIndex(), 4);
    azList->azListView()->controller().updateTagIndex(QStringLiteral("Ъ"));
    EXPECT_EQ(bar()->selectIndex(), -1);
    QTest::mousePress(base(), Qt::LeftButton, {}, cellCentre(1));
    // While a letter is pressed, the controller's tag does not move the selection from the pressed
    // index 1.
    azList->azListView()->controller().updateTagIndex(QStringLiteral("Д"));
    EXPECT_EQ(bar()->selectIndex(), 1);
    QTest::mouseRelease(base(), Qt::LeftButton, {}, cellCentre(1));
}

TEST_F(LetterIndex, ShortHostKeepsEveryLetterReachable)
{
    // At 400 px high the cells shrink below 16 px, so all 31 fit within the bar's height and the
    // last cell is still clickable.
    build(DictionaryType::DunhaverDozazo, QSize(420, 400));
    EXPECT_LT(base()->cellHeight(), 16);
    EXPECT_LE(base()->height(), bar()->height());
    QTest::mouseClick(base(), Qt::LeftButton, {}, cellCentre(30));
    settle();
    EXPECT_EQ(requests.dunhaver, QStringList{kPalochka});
}

} // namespace
