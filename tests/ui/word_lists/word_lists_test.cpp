// The two dictionary tabs over the embedded database, driven offscreen: the search's
// sections in their order, the nothing-found view, the shimmer of the first page, the
// rows and the loading row, the next page on reaching the end, a letter's list, the
// failure view and its retry, and pinned section headers.
#include "lib/dictionnaries/tarkun_dozazo/dunhaver_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/search_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/tarkun_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/build_abstract_word.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/build_tarkun_word.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/dunhaver_list.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/nothing_found_widget.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/sliver_list_section.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/tarkun_list.h"
#include "lib/dictionnaries/widgets/list_shimmer.h"
#include "tests/support/embedded_dictionary_fixture.h"
#include "tests/ui/entry_cards/cards_test_support.h"

#include "lib/dictionnaries/tarkun_dozazo/widgets/build_verse.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/word_save_button.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QSet>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <map>

using testing_support::saveScreenshot;
using testing_support::waitUntil;

namespace {

// The search holder of the application, with a way to show a given result.
class ShownSearch : public SearchWordBloc {
public:
    // Puts any state straight onto the lists, skipping the search itself, so a test can show a
    // made-up result, the loading state or the initial state in whatever order it needs.
    void show(SearchWordState state) { emitState(std::move(state)); }
};

using Row = std::pair<QString, QVariantMap>;

// A page of the real dictionary, or a failure while `failing` holds.
QCoro::Task<paged_list::Page<TarkunWord>> pageOrFailure(std::shared_ptr<bool> failing, paged_list::PageSource<TarkunWord> real,
                                                        int offset, int count)
{
    // The flag is read on every call rather than once when the source is made, so a test that
    // clears it after a failure gets real pages on the next load. The throw leaves through the
    // task to whatever awaits it.
    if (*failing)
        throw std::runtime_error("the dictionary is out of reach");
    // With the flag cleared, the same offset and count go to the real source unchanged.
    co_return co_await real.fullPage(offset, count);
}

// The embedded database is filled once for the whole suite. Each test calls build() for a fresh
// window, and some call it more than once in a loop, which replaces the window and both lists.
class WordLists : public ::testing::Test {
protected:
    // Runs once before any test of the suite, so every test reads the same 133 rows.
    static void SetUpTestSuite()
    {
        // The section titles and failure texts the tests compare are the English ones.
        cards_test::useEnglish();
        // Each row pairs a table name with its columns.
        std::vector<Row> rows;
        // 130 first-dictionary words in "word1" order: 37 under "Б", 93 under "Д".
        for (int i = 0; i < 37; ++i) {
            // The number is padded to three digits so that text order matches i: i = 5 gives
            // "Ба005", and "Ба036" is the last of the Б words.
            const QString w = QStringLiteral("Ба%1").arg(i, 3, 10, QLatin1Char('0'));
            // Ids 1 to 37. The bold markup in the translation is what ACardOfTheListOpensOnClick
            // reads back: for i = 1 the opened card shows "перевод 1" with only "перевод" in bold.
            rows.push_back({"tarkun_dozazo", {{"id", i + 1}, {"word", w}, {"word1", w}, {"translate", QStringLiteral("<b>перевод</b> %1").arg(i)}}});
        }
        // The tests expect 60 rows after the first fetch and all 130 after the second, so the
        // first page ends inside the Д words.
        for (int i = 0; i < 93; ++i) {
            // "Да000" to "Да092". Only "Да000" to "Да009" contain "да00", the query of the real
            // search test.
            const QString w = QStringLiteral("Да%1").arg(i, 3, 10, QLatin1Char('0'));
            // Ids start at 100, so they never meet the 37 ids above.
            rows.push_back({"tarkun_dozazo", {{"id", 100 + i}, {"word", w}, {"word1", w}, {"translate", QStringLiteral("слово %1").arg(i)}}});
        }
        // The second tab's table, with three rows "Ӏа0" to "Ӏа2". Its text column is
        // "translation", not "translate".
        for (int i = 0; i < 3; ++i)
            rows.push_back({"dunhaver_dozazo", {{"id", i + 1}, {"word", QStringLiteral("Ӏа%1").arg(i)}, {"translation", QStringLiteral("зима")}}});
        // The rows above go into "word_lists.sqlite" once, for every test of the suite.
        useEmbeddedDictionary("word_lists.sqlite", rows);
    }
    // Installs no client once the suite is done, undoing the database set up above.
    static void TearDownTestSuite() { supabase::SupabaseClient::install(nullptr); }

    // The two tabs, as the dictionary screen holds them; `provide` may replace holders.
    void build(std::function<void(bloc::ProviderRegistry &)> provide = {})
    {
        // The test's own providers are registered before the defaults.
        // FailureShowsRetryWhichLoadsTheFirstPageAgain depends on its wrapped TarkunWordBloc being
        // the one the lists look up.
        window = std::make_unique<cards_test::ThemedRoot>([provide](bloc::ProviderRegistry &registry) {
            if (provide)
                provide(registry);
            registry.provide<TarkunWordBloc>();
            registry.provide<DunhaverWordBloc>();
            // The search holder is a ShownSearch, which is what lets search() cast it and call
            // show().
            registry.provide<SearchWordBloc>([] { return std::make_unique<ShownSearch>(); });
        });
        // The lists fill the page with no margins, so the viewport width and header positions the
        // tests measure are the list's own.
        auto *layout = new QVBoxLayout(window->page);
        layout->setContentsMargins(0, 0, 0, 0);
        // Only one tab is on screen at a time. Tests switch between them with setCurrentWidget.
        tabs = new QStackedWidget(window->page);
        layout->addWidget(tabs);
        // Each tab gets its own scroll controller. Tests read its offset and its current view to
        // see which list a tab is showing.
        tarkunList = new TarkunWordList(&tarkunScroll);
        dunhaverList = new DunhaverWordList(&dunhaverScroll);
        tabs->addWidget(tarkunList);
        tabs->addWidget(dunhaverList);
        // Lets the queued events run, so the tabs are set up and shown before the test acts.
        QCoreApplication::processEvents();
    }

    TarkunWordBloc *tarkunHolder() const { return window->root->registry().lookup<TarkunWordBloc>(); }
    DunhaverWordBloc *dunhaverHolder() const { return window->root->registry().lookup<DunhaverWordBloc>(); }
    // The cast is valid only because build() provides ShownSearch for SearchWordBloc.
    ShownSearch *search() const { return static_cast<ShownSearch *>(window->root->registry().lookup<SearchWordBloc>()); }

    // An empty list while the tab has no results view yet.
    static QStringList titles(WordTabList *list) { return list->resultView() ? list->resultView()->titles() : QStringList(); }
    // Reaching the end the way a user does: the scroll bar dragged to its end.
    static void scrollToEnd(WordTabList *list)
    {
        // The dictionary list's own scroll bar, not the results view's.
        QScrollBar *bar = list->listView()->verticalScrollBar();
        // Once the rows are laid out there is somewhere to scroll to.
        ASSERT_TRUE(waitUntil([&] { return bar->maximum() > bar->value(); }));
        // Moves the bar the way a drag to its end does. The screen's reachedEnd handler then asks
        // for the next page.
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
    }
    // Waits until the tab shows its list with exactly `count` cards and the card at the current
    // offset is visible with a size. A card count alone would pass before the rows are placed.
    void waitForRows(WordTabList *list, int count)
    {
        // The rows are there and the list has placed their cards.
        ASSERT_TRUE(waitUntil([&] {
            if (list->shows() != WordTabList::Shows::List || list->listView()->cardCount() != count)
                return false;
            // The row at the list's current offset, which after a letter or a reset should be the
            // top one.
            const QWidget *first = list->listView()->widgetAt(list->listView()->rowAtOffset(list->listView()->offset()));
            return first && first->isVisible() && !first->rect().isEmpty();
        }))
            << "rows: " << (list->listView() ? list->listView()->cardCount() : -1);
    }

    // Owns the themed root, and through it the page, the stack and both lists.
    std::unique_ptr<cards_test::ThemedRoot> window;
    QStackedWidget *tabs = nullptr;
    // Members of the fixture, handed to the lists by pointer, so they stay the same across
    // repeated build() calls.
    ScrollController tarkunScroll;
    ScrollController dunhaverScroll;
    TarkunWordList *tarkunList = nullptr;
    DunhaverWordList *dunhaverList = nullptr;
};

// ---- search sections ---------------------------------------------------------------

struct SectionCase {
    // A label for failure messages, the entry count of each of the four sections, and the titles
    // expected on screen.
    const char *what;
    int words, translations, verses, similar;
    QStringList titles;
};

// Runs the same check once for each SectionCase listed below.
class ResultSections : public WordLists, public ::testing::WithParamInterface<SectionCase> {};

// Cycles three entry kinds by i % 3: tarkun, dunhaver, custom. With count 4 and firstId 1 this
// gives ids 1 to 4 as "дош0" tarkun, "дош1" dunhaver, "дош2" custom and "дош3" tarkun.
WordList someWords(int count, int firstId, const QString &stem = QStringLiteral("дош"))
{
    WordList list;
    for (int i = 0; i < count; ++i) {
        if (i % 3 == 0)
            list.push_back(cards_test::tarkun(firstId + i, QStringLiteral("%1%2").arg(stem).arg(i), QStringLiteral("слово")));
        else if (i % 3 == 1)
            list.push_back(cards_test::dunhaver(firstId + i, QStringLiteral("%1%2").arg(stem).arg(i), QStringLiteral("слово")));
        else
            list.push_back(cards_test::custom(firstId + i, QStringLiteral("%1%2").arg(stem).arg(i), QStringLiteral("слово")));
    }
    return list;
}

// The four lists use id ranges from 1, 100 and 200, so their entries never share an id. Verses get
// the text "аят дош i" and the reference "2:" followed by i + 1.
SearchWordSuccess result(int words, int translations, int verses, int similar, QString query = QStringLiteral("дош"))
{
    SearchWordSuccess s;
    // The words contain the query (the first search's "дош" words otherwise).
    const QString stem = query == QStringLiteral("дош") ? query : query + QStringLiteral("ьхкар");
    s.words = someWords(words, 1, stem);
    s.wordsInTranslations = someWords(translations, 100, stem);
    s.similarWords = someWords(similar, 200, stem);
    for (int i = 0; i < verses; ++i)
        s.verses.push_back(Verse{QStringLiteral("аят дош %1").arg(i), QStringLiteral("2:%1").arg(i + 1)});
    s.query = std::move(query);
    return s;
}

TEST_P(ResultSections, AppearInTheirOrderOnlyWhenNotEmptyInBothTabs)
{
    const SectionCase &c = GetParam();
    build();
    search()->show(result(c.words, c.translations, c.verses, c.similar));
    // Both tabs listen to the same search holder, so one shown result must give both the same
    // sections.
    for (WordTabList *list : {static_cast<WordTabList *>(tarkunList), static_cast<WordTabList *>(dunhaverList)}) {
        SCOPED_TRACE(list->objectName().toStdString());
        tabs->setCurrentWidget(list);
        // The tab switches to results as soon as the state arrives, before any row comes in.
        ASSERT_EQ(list->shows(), WordTabList::Shows::Results) << c.what;
        // The rows come over a few events.
        ASSERT_TRUE(waitUntil([list] { return list->resultView()->allRowsShown(); }));
        EXPECT_TRUE(list->resultView()->isVisible());
        EXPECT_EQ(titles(list), c.titles) << c.what;
        EXPECT_EQ(list->scrollController()->view(), list->resultView());
        // The counts in section order. A zero count means no section, so `at` counts only the
        // sections shown. For "words and verses" (1, 0, 1, 0), k = 0 is section 0 and k = 2 is
        // section 1.
        const int expected[] = {c.words, c.translations, c.verses, c.similar};
        int at = 0;
        for (int k = 0; k < 4; ++k) {
            if (!expected[k])
                continue;
            SectionScrollView *view = list->resultView();
            const int section = at++;
            EXPECT_EQ(view->section(section).count, expected[k]);
            // Headers are built only near the view, so the header row is scrolled to first.
            view->scrollToRow(view->headerRow(section));
            SectionHeader *header = view->header(section);
            ASSERT_NE(header, nullptr);
            EXPECT_EQ(header->title(), view->section(section).title);
            // k == 2 is the verses section, the only one whose header carries a tag.
            EXPECT_EQ(header->trailing() != nullptr, k == 2) << "only the verses carry a tag";
            if (k == 2) {
                EXPECT_EQ(static_cast<_SectionTag *>(header->trailing())->text(), QStringLiteral("Quran"));
                // Verse headers keep a fixed colour, while the other headers take the palette's
                // highlight colour.
                EXPECT_EQ(header->colour(), QColor(0xFF, 0x98, 0x00));
                EXPECT_NE(qobject_cast<BuildVerseWidget *>(view->entry(section, 0)), nullptr);
            } else {
                EXPECT_EQ(header->colour(), list->palette().color(QPalette::Highlight));
                auto *card = qobject_cast<BuildWordWidget *>(view->entry(section, 0));
                ASSERT_NE(card, nullptr);
                // Cards in search results keep the query, "дош" in every case here.
                EXPECT_EQ(card->card()->query(), std::optional<QString>(QStringLiteral("дош")));
                EXPECT_FALSE(card->card()->badge().isEmpty()) << "search results show their source";
            }
        }
    }
}

// The expected titles follow the order words, translations, verses, similar, whatever the counts.
INSTANTIATE_TEST_SUITE_P(
    Lists, ResultSections,
    ::testing::Values(
        SectionCase{"all four", 2, 3, 2, 4,
                    {QStringLiteral("Words that contain \"дош\""), QStringLiteral("\"дош\" in translations"),
                     QStringLiteral("Verses that contain \"дош\""), QStringLiteral("Maybe you meant")}},
        SectionCase{"only similar words", 0, 0, 0, 2, {QStringLiteral("Maybe you meant")}},
        SectionCase{"words and verses", 1, 0, 1, 0, {QStringLiteral("Words that contain \"дош\""), QStringLiteral("Verses that contain \"дош\"")}},
        SectionCase{"translations and similar", 0, 2, 0, 1, {QStringLiteral("\"дош\" in translations"), QStringLiteral("Maybe you meant")}}));

// Verses alone are not enough: with no word in any list, both tabs show "Nothing found".
TEST_F(WordLists, NoWordAtAllShowsNothingFoundEvenWithVerses)
{
    build();
    search()->show(result(0, 0, 3, 0));
    for (WordTabList *list : {static_cast<WordTabList *>(tarkunList), static_cast<WordTabList *>(dunhaverList)}) {
        tabs->setCurrentWidget(list);
        ASSERT_EQ(list->shows(), WordTabList::Shows::NothingFound);
        auto *nothing = qobject_cast<NothingFoundWidget *>(list->currentView());
        ASSERT_NE(nothing, nullptr);
        EXPECT_TRUE(nothing->isVisible());
        EXPECT_EQ(nothing->label()->text(), QStringLiteral("Nothing found"));
        // The nothing-found view runs its animation while shown.
        EXPECT_TRUE(nothing->animation()->isAnimating());
        // The nothing-found view does not scroll, so the tab's scroll controller has no view
        // attached.
        EXPECT_FALSE(list->scrollController()->hasClients());
    }
    tabs->setCurrentWidget(tarkunList);
    QCoreApplication::processEvents();
    // One picture per theme. The test only checks that the returned value is not empty.
    for (AppTheme theme : {AppTheme::Dark, AppTheme::Light}) {
        window->useTheme(theme);
        EXPECT_FALSE(saveScreenshot(window->root.get(), QStringLiteral("word_lists_nothing_found_%1").arg(appThemeName(theme))).isEmpty());
    }
}

TEST_F(WordLists, SearchInProgressShowsASpinnerAndItsEndBringsTheListBack)
{
    build();
    tarkunHolder()->add(tarkun::WordFetch{});
    waitForRows(tarkunList, 60);
    // QPointer turns to null if the widget is deleted, so the comparisons below fail instead of
    // reading a dangling pointer.
    QPointer<DictionaryListView> listView = tarkunList->listView();
    QPointer<QWidget> firstCard = listView->cardAt(0);
    search()->show(SearchWordLoading{});
    EXPECT_EQ(tarkunList->shows(), WordTabList::Shows::Spinner);
    // The spinner hides the dictionary list; it does not delete it.
    EXPECT_FALSE(listView->isVisible());
    search()->show(result(1, 0, 0, 0));
    EXPECT_EQ(tarkunList->shows(), WordTabList::Shows::Results);
    search()->show(SearchWordInitial{});
    EXPECT_EQ(tarkunList->shows(), WordTabList::Shows::List);
    // Going back to the initial state brings back the same list and the same first card, so the
    // loaded page is not fetched or built again.
    EXPECT_EQ(tarkunList->listView(), listView.data()) << "the dictionary list stayed under the search";
    EXPECT_EQ(listView->cardAt(0), firstCard.data());
    EXPECT_TRUE(listView->isVisible());
    EXPECT_EQ(tarkunScroll.view(), listView.data());
}

TEST_F(WordLists, EachNewResultStartsAtTheTop)
{
    build();
    search()->show(result(30, 0, 0, 0));
    QScrollBar *bar = tarkunList->resultView()->verticalScrollBar();
    // Waits for enough height for the value 200 to be reachable, so setValue is not clamped below
    // it.
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 200; }));
    bar->setValue(200);
    // The scroll controller reports the results view's offset, because that is the view the tab
    // shows.
    ASSERT_EQ(tarkunScroll.offset(), 200);
    // A different query and one more section: the offset returns to 0 and the titles follow the
    // new query.
    search()->show(result(30, 2, 0, 0, QStringLiteral("да")));
    EXPECT_EQ(tarkunScroll.offset(), 0);
    EXPECT_EQ(titles(tarkunList).first(), QStringLiteral("Words that contain \"да\""));
}

TEST_F(WordLists, HeadersStayPinnedUntilTheNextPushesThemAway)
{
    build();
    search()->show(result(20, 20, 0, 0));
    SectionScrollView *view = tarkunList->resultView();
    // All rows in (the scroll bar has the whole list's range from the first of them).
    ASSERT_TRUE(waitUntil([&] { return view->allRowsShown() && view->verticalScrollBar()->maximum() > 0; }));
    // The y of a widget's top inside the viewport. 0 means the widget sits at the very top of the
    // view.
    const auto topOf = [&](QWidget *w) { return w->mapTo(view->viewport(), QPoint(0, 0)).y(); };
    ASSERT_NE(view->header(0), nullptr);
    EXPECT_EQ(topOf(view->header(0)), 0);
    // Scrolls halfway to the second header, deep inside the first section's entries.
    const int secondTop = view->rowTop(view->headerRow(1));
    view->verticalScrollBar()->setValue(secondTop / 2);
    ASSERT_NE(view->header(0), nullptr) << "the pinned header stays although its row is above the view";
    EXPECT_EQ(topOf(view->header(0)), 0) << "pinned while its entries scroll under it";
    EXPECT_EQ(view->pinnedSection(), 0);
    // The next header, arriving, pushes the first one up.
    view->verticalScrollBar()->setValue(view->rowTop(view->headerRow(1)) - SectionHeader::boxHeight() / 2);
    ASSERT_NE(view->header(1), nullptr);
    EXPECT_LT(topOf(view->header(0)), 0);
    EXPECT_EQ(topOf(view->header(0)) + view->header(0)->height(), topOf(view->header(1)));
    // 40 pixels past the second header's row, so the second header is the one pinned.
    view->verticalScrollBar()->setValue(view->rowTop(view->headerRow(1)) + 40);
    EXPECT_EQ(topOf(view->header(1)), 0);
    EXPECT_EQ(view->pinnedSection(), 1);
    // Entries scroll under the pinned header: it is drawn over them.
    const QObjectList &drawn = view->viewport()->children();
    EXPECT_EQ(drawn.indexOf(view->header(1)), drawn.size() - 1);
    QCoreApplication::processEvents();
    for (AppTheme theme : {AppTheme::Dark, AppTheme::Light}) {
        window->useTheme(theme);
        EXPECT_FALSE(saveScreenshot(window->root.get(), QStringLiteral("word_lists_sections_pinned_%1").arg(appThemeName(theme))).isEmpty());
    }
    // The header colour is read again after the theme change, so it follows the theme and is not
    // fixed when the header is first made.
    EXPECT_EQ(view->colourOf(0), tarkunList->palette().color(QPalette::Highlight)) << "the header follows the theme";
    EXPECT_EQ(view->header(1)->colour(), tarkunList->palette().color(QPalette::Highlight));
    // Back to the top, then a small result with all four sections for the pictures.
    view->verticalScrollBar()->setValue(0);
    search()->show(result(2, 1, 2, 2));
    QCoreApplication::processEvents();
    for (AppTheme theme : {AppTheme::Dark, AppTheme::Light}) {
        window->useTheme(theme);
        EXPECT_FALSE(saveScreenshot(window->root.get(), QStringLiteral("word_lists_sections_%1").arg(appThemeName(theme))).isEmpty());
    }
}

TEST_F(WordLists, ARealSearchShowsItsSectionsInBothTabs)
{
    build();
    // A real SearchWord event, so the holder queries the embedded database instead of receiving a
    // made-up state.
    search()->add(SearchWord{QStringLiteral("да00")});
    // The search runs asynchronously: the test waits on the holder's state rather than on the
    // widgets.
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<SearchWordSuccess>(search()->state()); }));
    ASSERT_EQ(tarkunList->shows(), WordTabList::Shows::Results);
    const QStringList shown = titles(tarkunList);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.first(), QStringLiteral("Words that contain \"да00\""));
    SectionScrollView *view = tarkunList->resultView();
    ASSERT_GT(view->section(0).count, 0);
    // The rows come in over a few events, as many in each as its time allows.
    ASSERT_TRUE(waitUntil([&] { return view->allRowsShown(); }));
    for (int i = 0; i < view->section(0).count; ++i) {
        // Each card is built only once its row is near the view, so every row is scrolled into
        // view before it is read.
        view->scrollToRow(view->entryRow(0, i), LazyListView::ScrollHint::EnsureVisible);
        auto *entry = qobject_cast<BuildWordWidget *>(view->entry(0, i));
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(entry->card()->word().contains(QStringLiteral("да00"), Qt::CaseInsensitive));
    }
    // The second tab shows the same sections from the same holder.
    EXPECT_EQ(titles(dunhaverList), shown);
    // Cancelling goes back to the dictionary list. No page was ever fetched in this test, so the
    // list shows its shimmer.
    search()->add(CancelSearch{});
    EXPECT_EQ(tarkunList->shows(), WordTabList::Shows::Shimmer) << "the dictionary list is back";
}

// ---- cards refilled between searches ------------------------------------------------

// What each built result row shows, as the user sees it: its picture, and the state a
// picture may not show (the card opened, its opened part made, focus inside it).
struct ShownRow {
    // The row as drawn, so a reused card can be compared pixel by pixel with a new one.
    QImage picture;
    bool open = false;
    bool bodyMade = false;
    bool focused = false;
    QString word;
    QString badge;
};

// Keyed by row index, so two passes over the same result can be compared row by row. Rows that are
// built but hidden or outside the viewport are skipped, since only shown rows can be compared by
// picture.
std::map<int, ShownRow> shownRows(SectionScrollView *view)
{
    std::map<int, ShownRow> rows;
    for (int row : view->builtRows()) {
        QWidget *w = view->widgetAt(row);
        // The geometry is in viewport coordinates: a bottom above 0 or a top below the viewport's
        // height is off screen.
        if (!w->isVisible() || w->geometry().bottom() < 0 || w->geometry().top() > view->viewport()->height())
            continue;
        ShownRow shown;
        shown.picture = w->grab().toImage();
        // Focus can sit on a child of the row, such as the card's header, so both the row and its
        // descendants are checked.
        shown.focused = w->isAncestorOf(QApplication::focusWidget()) || w->hasFocus();
        if (auto *card = qobject_cast<BuildWordWidget *>(w)) {
            shown.open = card->card()->isExpanded();
            shown.bodyMade = card->card()->body() != nullptr;
            shown.word = card->card()->word();
            shown.badge = card->card()->badge();
        } else if (auto *verse = qobject_cast<BuildVerseWidget *>(w)) {
            shown.word = verse->label()->text();
        } else if (auto *header = qobject_cast<SectionHeader *>(w)) {
            shown.word = header->title();
        }
        // Verse and header rows keep only their text; their open, body and focus fields stay
        // false.
        rows[row] = std::move(shown);
    }
    return rows;
}

struct RefillCase {
    // A label, the result shown first, and the result that should refill its cards.
    const char *what;
    SearchWordSuccess first, second;
};

TEST_F(WordLists, ASecondSearchRefillsTheFirstSearchsCardsAndShowsWhatNewCardsWould)
{
    // The cases keep the same section kinds, make the verses and their tagged header come and go,
    // and shift kinds into fewer sections, so a refilled row may receive a different kind of
    // entry.
    const RefillCase cases[] = {
        {"same sections, other words", result(20, 10, 0, 5), result(20, 10, 0, 5, QStringLiteral("да"))},
        {"verses and their tagged header come and go", result(3, 2, 4, 3), result(6, 0, 0, 8, QStringLiteral("ба"))},
        {"fewer sections, kinds shifted", result(2, 12, 2, 1), result(13, 0, 3, 0, QStringLiteral("д"))},
    };
    // Each case gets a fresh window in each theme: six builds in all.
    for (AppTheme theme : {AppTheme::Light, AppTheme::Dark}) {
        for (const RefillCase &c : cases) {
            SCOPED_TRACE(std::string(c.what) + " / " + appThemeName(theme).toStdString());
            build();
            window->useTheme(theme);
            SectionScrollView *first = nullptr;
            search()->show(c.first);
            first = tarkunList->resultView();
            ASSERT_NE(first, nullptr);
            // Both conditions are needed: all rows have arrived, and none of them waits to be
            // placed.
            ASSERT_TRUE(waitUntil([&] { return first->allRowsShown() && !first->hasPendingRows(); }));
            // The user opens the first word card, leaves focus in it and the pointer over it.
            auto *opened = qobject_cast<BuildWordWidget *>(first->entry(0, 0));
            ASSERT_NE(opened, nullptr);
            // The card is opened, given focus and hovered, leaving the state a reused card must
            // not carry over into the next search.
            QTest::mouseClick(opened->card()->header(), Qt::LeftButton);
            ASSERT_TRUE(opened->card()->isExpanded());
            opened->card()->header()->setFocus();
            QTest::mouseMove(opened->card()->header());
            // The first search's widgets, recorded by address, to count how many the second search
            // reuses.
            QSet<QWidget *> firstWidgets;
            for (int row : first->builtRows())
                firstWidgets.insert(first->widgetAt(row));

            // Back to the list, then the second search.
            search()->show(SearchWordInitial{});
            search()->show(SearchWordLoading{});
            search()->show(c.second);
            SectionScrollView *view = tarkunList->resultView();
            ASSERT_TRUE(waitUntil([&] { return view->allRowsShown() && !view->hasPendingRows(); }));
            QCoreApplication::processEvents();
            int refilled = 0;
            for (int row : view->builtRows())
                refilled += firstWidgets.contains(view->widgetAt(row));
            // At least half of the built rows must reuse the first search's widgets.
            EXPECT_GE(refilled, view->builtCount() / 2) << "most rows take the first search's widgets";
            const std::map<int, ShownRow> reused = shownRows(view);
            ASSERT_FALSE(reused.empty());
            // The picture is taken only in the first case.
            if (&c == &cases[0]) {
                EXPECT_FALSE(saveScreenshot(window->root.get(), QStringLiteral("word_lists_refilled_%1").arg(appThemeName(theme))).isEmpty());
            }

            // The same result shown with no widget kept: every card is made new.
            view->setPoolLimit(0);
            search()->show(SearchWordInitial{});
            search()->show(c.second);
            ASSERT_TRUE(waitUntil([&] { return view->allRowsShown() && !view->hasPendingRows(); }));
            QCoreApplication::processEvents();
            for (int row : view->builtRows())
                EXPECT_FALSE(firstWidgets.contains(view->widgetAt(row))) << "row " << row << " is made new";
            const std::map<int, ShownRow> fresh = shownRows(view);
            // The same number of rows is shown either way, so reuse leaves no row missing or
            // extra.
            ASSERT_EQ(reused.size(), fresh.size());
            for (const auto &[row, shown] : fresh) {
                SCOPED_TRACE("row " + std::to_string(row));
                ASSERT_TRUE(reused.count(row));
                const ShownRow &again = reused.at(row);
                EXPECT_EQ(again.word, shown.word);
                EXPECT_EQ(again.badge, shown.badge);
                EXPECT_EQ(again.open, shown.open);
                // The first search's open card must come back closed, with no body made and no
                // focus.
                EXPECT_FALSE(again.open) << "the first search's opened card does not stay open";
                EXPECT_FALSE(again.bodyMade) << "nor keeps its opened part";
                EXPECT_FALSE(again.focused) << "nor the focus";
                EXPECT_EQ(again.focused, shown.focused);
                EXPECT_EQ(again.picture.size(), shown.picture.size());
                // Pixel equality covers hover and style state that the fields above do not record.
                EXPECT_TRUE(again.picture == shown.picture) << "a refilled card looks like a new one";
            }
            // Puts the limit back at 48 for the next case.
            view->setPoolLimit(48);
        }
    }
}

// The opened card measured and every row around it placed.
void settle(SectionScrollView *view)
{
    // Three rounds, each waiting for the pending rows and then for 10 ms. Placements queued by one
    // round, such as rows moved by the opened card's new height, get a chance to finish in the
    // next.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(waitUntil([view] { return !view->hasPendingRows(); }));
        QTest::qWait(10);
    }
}

// Headers and card arrows keep a picture of their look: after a change of theme while
// they are shown, and with a card opened (its arrow in the primary colour), they look as
// the same rows made afresh in that theme.
TEST_F(WordLists, ShownHeadersAndCardsFollowAThemeChangeAsFreshOnesLook)
{
    build();
    window->useTheme(AppTheme::Dark);
    // The same result is shown twice, so the changed rows and the fresh rows hold the same
    // entries.
    const SearchWordSuccess shown = result(6, 4, 2, 3);
    search()->show(shown);
    SectionScrollView *view = tarkunList->resultView();
    ASSERT_TRUE(waitUntil([&] { return view->allRowsShown() && !view->hasPendingRows(); }));
    QCoreApplication::processEvents();
    // Pictures in the dark theme, taken before the change, so the changed rows can be shown to
    // differ from them.
    const std::map<int, ShownRow> dark = shownRows(view);
    window->useTheme(AppTheme::Light);
    // The second word card, opened after the switch to the light theme. Its arrow must take the
    // primary colour of the new theme.
    auto *opened = qobject_cast<BuildWordWidget *>(view->entry(0, 1));
    ASSERT_NE(opened, nullptr);
    opened->card()->setExpanded(true);
    settle(view);
    const std::map<int, ShownRow> changed = shownRows(view);

    view->setPoolLimit(0);
    search()->show(SearchWordInitial{});
    search()->show(shown);
    ASSERT_TRUE(waitUntil([&] { return view->allRowsShown() && !view->hasPendingRows(); }));
    // The same card opened in the fresh build, so both sides have the same open row.
    qobject_cast<BuildWordWidget *>(view->entry(0, 1))->card()->setExpanded(true);
    settle(view);
    const std::map<int, ShownRow> fresh = shownRows(view);
    ASSERT_EQ(changed.size(), fresh.size());
    for (const auto &[row, again] : changed) {
        SCOPED_TRACE("row " + std::to_string(row) + " " + again.word.toStdString());
        ASSERT_TRUE(fresh.count(row));
        EXPECT_EQ(again.word, fresh.at(row).word);
        EXPECT_TRUE(again.picture == fresh.at(row).picture) << "looks as a fresh row in the new theme";
        // Only rows that were also on screen in the dark pass are compared with it.
        if (dark.count(row)) {
            EXPECT_FALSE(again.picture == dark.at(row).picture) << "and no longer as in the old one";
        }
    }
    view->setPoolLimit(48);
}

TEST_F(WordLists, ARefilledCardOpensOnItsOwnEntryAndKeepsItsOpenStateForItsRowOnly)
{
    build();
    search()->show(result(9, 0, 0, 0));
    SectionScrollView *view = tarkunList->resultView();
    ASSERT_TRUE(waitUntil([&] { return view->allRowsShown() && !view->hasPendingRows(); }));
    auto *card = qobject_cast<BuildWordWidget *>(view->entry(0, 0));
    ASSERT_NE(card, nullptr);
    QTest::mouseClick(card->card()->header(), Qt::LeftButton);
    ASSERT_TRUE(card->card()->isExpanded());

    const SearchWordSuccess second = result(9, 0, 0, 0, QStringLiteral("да"));
    // Shown straight over the first result, with no initial or loading state in between, so the
    // view refills the rows in place.
    search()->show(second);
    ASSERT_TRUE(waitUntil([&] { return view->allRowsShown() && !view->hasPendingRows(); }));
    // Entries whose rows are not built are skipped.
    for (int i = 0; i < 9; ++i) {
        auto *entry = qobject_cast<BuildWordWidget *>(view->entry(0, i));
        if (!entry)
            continue;
        SCOPED_TRACE(i);
        EXPECT_FALSE(entry->card()->isExpanded());
        // The card holds the second result's own entry pointer, not a copy and not the first
        // search's entry.
        EXPECT_EQ(entry->entry(), second.words[std::size_t(i)]);
        EXPECT_EQ(entry->card()->word(), second.words[std::size_t(i)]->word());
        EXPECT_EQ(entry->card()->query(), std::optional<QString>(QStringLiteral("да")));
    }
    // Opening a refilled card shows its new entry's bookmark; its open state belongs to
    // its new row: released and made again, it opens again.
    auto *again = qobject_cast<BuildWordWidget *>(view->entry(0, 1));
    ASSERT_NE(again, nullptr);
    QTest::mouseClick(again->card()->header(), Qt::LeftButton);
    ASSERT_TRUE(again->card()->isExpanded());
    ASSERT_NE(again->card()->saveButton(), nullptr);
    // someWords numbers the words from 1, so the second word's save button must hold id 2.
    EXPECT_EQ(again->card()->saveButton()->entryId(), second.words[1]->id());
    // Invalidating both rows makes the view release and rebuild them. The open state must come
    // back for row 1 only, since the card that was opened for row 0 belonged to the first search.
    view->invalidateRow(view->entryRow(0, 1));
    view->invalidateRow(view->entryRow(0, 0));
    ASSERT_TRUE(waitUntil([&] { return !view->hasPendingRows() && view->entry(0, 1) && view->entry(0, 0); }));
    EXPECT_TRUE(qobject_cast<BuildWordWidget *>(view->entry(0, 1))->card()->isExpanded());
    EXPECT_FALSE(qobject_cast<BuildWordWidget *>(view->entry(0, 0))->card()->isExpanded())
        << "the row opened in the first search is closed in the second";
}

// ---- the dictionary list -----------------------------------------------------------

TEST_F(WordLists, FirstPageShowsTheShimmerThenRowsAndALoadingRowThenTheNextPage)
{
    build();
    // The screen asks for the next page when its list reaches the end.
    QObject::connect(&tarkunScroll, &ScrollController::reachedEnd, [this] { tarkunHolder()->add(tarkun::WordFetch{}); });

    ASSERT_EQ(tarkunList->shows(), WordTabList::Shows::Shimmer);
    auto *shimmer = qobject_cast<ListShimmer *>(tarkunList->currentView());
    ASSERT_NE(shimmer, nullptr);
    // The first-page placeholder has 12 cards.
    EXPECT_EQ(shimmer->cards().size(), 12);
    EXPECT_TRUE(shimmer->isVisible());
    for (AppTheme theme : {AppTheme::Dark, AppTheme::Light}) {
        window->useTheme(theme);
        EXPECT_FALSE(saveScreenshot(window->root.get(), QStringLiteral("word_lists_shimmer_%1").arg(appThemeName(theme))).isEmpty());
    }

    tarkunHolder()->add(tarkun::WordFetch{});
    // The page loads asynchronously, so right after the fetch the shimmer is still shown.
    EXPECT_EQ(tarkunList->shows(), WordTabList::Shows::Shimmer) << "the first page takes its time";
    waitForRows(tarkunList, 60);
    DictionaryListView *list = tarkunList->listView();
    ASSERT_NE(list->loadingRow(), nullptr);
    EXPECT_TRUE(list->loadingRow()->isVisible());
    EXPECT_EQ(tarkunScroll.view(), list);
    auto *firstCard = qobject_cast<BuildTarkunWordWidget *>(list->cardAt(0));
    ASSERT_NE(firstCard, nullptr);
    // "Ба000", the first word in "word1" order.
    EXPECT_EQ(firstCard->word(), QStringLiteral("Ба000"));
    EXPECT_TRUE(firstCard->badge().isEmpty()) << "no source badge in the dictionary's own list";
    // Cards are built lazily: far fewer than the 60 rows.
    EXPECT_LT(list->builtCount(), 40) << "only the rows near the view have cards";

    // Reaching the end fires reachedEnd, which asks for the second page.
    scrollToEnd(tarkunList);
    // The cards shown at the end of the first page, before the next page arrives.
    std::map<int, QPointer<QWidget>> shown;
    for (int row : list->builtRows())
        shown[row] = list->cardAt(row);
    // Row 59, the last of the first page, is built because the list is scrolled to its end.
    ASSERT_NE(list->cardAt(59), nullptr);
    // The build count before the second page, so the new page's builds can be counted.
    const int built = list->buildCount();
    waitForRows(tarkunList, 130);
    for (const auto &[row, card] : shown)
        ASSERT_EQ(list->cardAt(row), card.data()) << "the cards of the first page were kept, row " << row;
    EXPECT_LE(list->buildCount() - built, 40) << "the page's rows near the view only";
    // The second page does not end the list: the loading row stays until an empty page comes back.
    ASSERT_NE(list->loadingRow(), nullptr) << "a short page does not end the list";
    list->scrollToRow(129);
    ASSERT_NE(list->cardAt(129), nullptr);
    // Row 129 is the 93rd Д word, i = 92, so "Да092".
    EXPECT_EQ(list->cardAt(129)->word(), QStringLiteral("Да092"));

    // The last row brought into view is the end again: the next page comes back empty.
    EXPECT_EQ(list->offset(), list->verticalScrollBar()->maximum());
    ASSERT_TRUE(waitUntil([&] { return list->loadingRow() == nullptr; })) << "an empty page ends the list";
    EXPECT_EQ(list->cardCount(), 130);
}

TEST(Shimmer, LooksTheSameAtEveryBuildWithBarsInTheirRanges)
{
    // Two separate shimmers with the same card count, to check that the bar widths do not change
    // from one build to the next.
    ListShimmer first(12);
    ListShimmer second(12);
    ASSERT_EQ(first.cards().size(), 12);
    ASSERT_EQ(second.cards().size(), 12);
    QSet<double> widths;
    for (int i = 0; i < 12; ++i) {
        const _ShimmerCard *a = first.cards().at(i);
        const _ShimmerCard *b = second.cards().at(i);
        EXPECT_EQ(a->firstBarWidth(), b->firstBarWidth());
        EXPECT_EQ(a->secondBarWidth(), b->secondBarWidth());
        // The expected ranges are 100 to 179 for the first bar and 60 to 109 for the second.
        EXPECT_GE(a->firstBarWidth(), 100);
        EXPECT_LE(a->firstBarWidth(), 179);
        EXPECT_GE(a->secondBarWidth(), 60);
        EXPECT_LE(a->secondBarWidth(), 109);
        widths.insert(a->firstBarWidth());
    }
    // The widths differ between cards of one shimmer, though not between builds.
    EXPECT_GT(widths.size(), 1) << "the cards differ from one another";
}

TEST_F(WordLists, ACardOfTheListOpensOnClick)
{
    build();
    tarkunHolder()->add(tarkun::WordFetch{});
    waitForRows(tarkunList, 60);
    // Row 1 holds "Ба001", whose translation is "<b>перевод</b> 1".
    auto *card = qobject_cast<WordCardFrame *>(tarkunList->listView()->cardAt(1));
    ASSERT_NE(card, nullptr);
    // The click must land on a shown header, so the test waits for the card to be placed.
    ASSERT_TRUE(waitUntil([&] { return card->header()->isVisible() && !card->header()->rect().isEmpty(); })) << "the card is on screen";
    QTest::mouseClick(card->header(), Qt::LeftButton, {}, card->header()->rect().center());
    ASSERT_TRUE(card->isExpanded());
    const auto shown = cards_test::shownBy(card->body());
    // The markup is not shown as text: the body reads "перевод 1", and only "перевод" is in bold.
    EXPECT_EQ(shown.text, QStringLiteral("перевод 1"));
    EXPECT_EQ(shown.bold, QStringList{QStringLiteral("перевод")});
    QCoreApplication::processEvents();
    for (AppTheme theme : {AppTheme::Dark, AppTheme::Light}) {
        window->useTheme(theme);
        EXPECT_FALSE(saveScreenshot(window->root.get(), QStringLiteral("word_lists_rows_%1").arg(appThemeName(theme))).isEmpty());
    }
}

TEST_F(WordLists, ALetterShowsItsWordsFromTheTopWithoutALoadingRow)
{
    build();
    tarkunHolder()->add(tarkun::WordFetch{});
    waitForRows(tarkunList, 60);
    QScrollBar *bar = tarkunList->listView()->verticalScrollBar();
    // Waits for enough range to scroll 600 pixels, so the reset to the top below is a real change.
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 600; }));
    bar->setValue(600);
    ASSERT_GT(tarkunScroll.offset(), 0);
    // The lower-case letter still lists the 37 words that start with upper-case "Б".
    tarkunHolder()->add(tarkun::WordFetchByLetter{QStringLiteral("б")});
    waitForRows(tarkunList, 37);
    // A letter's list has no loading row: its words come as one page.
    EXPECT_EQ(tarkunList->listView()->loadingRow(), nullptr);
    EXPECT_EQ(tarkunScroll.offset(), 0);
    for (int i = 0; i < 37; ++i) {
        // Each row is scrolled into view first, since cards are built only there.
        tarkunList->listView()->scrollToRow(i, LazyListView::ScrollHint::EnsureVisible);
        EXPECT_TRUE(tarkunList->listView()->cardAt(i)->word().startsWith(QStringLiteral("Ба")));
    }
}

TEST_F(WordLists, ALetterWithoutWordsShowsNothingFound)
{
    build();
    // No sample word starts with "я".
    tarkunHolder()->add(tarkun::WordFetchByLetter{QStringLiteral("я")});
    ASSERT_TRUE(waitUntil([&] { return tarkunList->shows() == WordTabList::Shows::NothingFound; }));
    EXPECT_NE(qobject_cast<NothingFoundWidget *>(tarkunList->currentView()), nullptr);
    // With nothing found the tab has no dictionary list at all.
    EXPECT_EQ(tarkunList->listView(), nullptr);
    tarkunHolder()->add(tarkun::WordFetchByLetter{QStringLiteral("д")});
    waitForRows(tarkunList, 93);
    // All 93 "Д" words come at once, and no loading row follows them.
    EXPECT_EQ(tarkunList->listView()->loadingRow(), nullptr) << "93 words: the letter's only page";
}

// The list keeps the entries its cards are made from and adds each page's to them: after
// pages, a letter and the whole list again, every row's card shows the holder's entry.
TEST_F(WordLists, EveryRowShowsItsOwnEntryAcrossPagesLettersAndTheWholeListAgain)
{
    build();
    QObject::connect(&tarkunScroll, &ScrollController::reachedEnd, [this] { tarkunHolder()->add(tarkun::WordFetch{}); });
    // Words of the holder's current state, in order. A state with no `items` member gives an empty
    // list.
    const auto holderWords = [this] {
        QStringList words;
        std::visit(
            [&](const auto &s) {
                // Checked at compile time for each alternative of the state variant, so states
                // without items are skipped rather than failing to compile.
                if constexpr (requires { s.items; })
                    for (const auto &item : s.items)
                        words << item->word();
            },
            tarkunHolder()->state());
        return words;
    };
    // Every row must show the holder's entry at the same index. A stale row left from an earlier,
    // longer list would fail here.
    const auto expectRowsShowTheHolder = [&](const char *step) {
        const QStringList words = holderWords();
        DictionaryListView *list = tarkunList->listView();
        ASSERT_EQ(list->cardCount(), words.size()) << step;
        for (int row = 0; row < list->cardCount(); ++row) {
            list->scrollToRow(row, LazyListView::ScrollHint::EnsureVisible);
            ASSERT_NE(list->cardAt(row), nullptr) << step << ", row " << row;
            ASSERT_EQ(list->cardAt(row)->word(), words.at(row)) << step << ", row " << row;
        }
    };

    tarkunHolder()->add(tarkun::WordFetch{});
    waitForRows(tarkunList, 60);
    scrollToEnd(tarkunList);
    waitForRows(tarkunList, 130);
    expectRowsShowTheHolder("two pages");

    // From 130 rows to 93, and then to 37, so rows past the new end must be dropped.
    tarkunHolder()->add(tarkun::WordFetchByLetter{QStringLiteral("д")});
    waitForRows(tarkunList, 93);
    expectRowsShowTheHolder("a letter");
    tarkunHolder()->add(tarkun::WordFetchByLetter{QStringLiteral("б")});
    waitForRows(tarkunList, 37);
    expectRowsShowTheHolder("another letter, shorter");

    // Resets the holder before fetching, so the whole list starts again from its first page of 60.
    tarkunHolder()->add(tarkun::ReinitializeBloc{});
    tarkunHolder()->add(tarkun::WordFetch{});
    waitForRows(tarkunList, 60);
    expectRowsShowTheHolder("the whole list again");
}

TEST_F(WordLists, SecondTabShowsItsOwnDictionary)
{
    build();
    tabs->setCurrentWidget(dunhaverList);
    EXPECT_EQ(dunhaverList->shows(), WordTabList::Shows::Shimmer);
    dunhaverHolder()->add(dunhaver::WordFetch{});
    // Three words in all, yet the list still shows a loading row after them.
    waitForRows(dunhaverList, 3);
    EXPECT_NE(dunhaverList->listView()->loadingRow(), nullptr);
    EXPECT_EQ(qobject_cast<WordCardFrame *>(dunhaverList->listView()->cardAt(0))->word(), QStringLiteral("Ӏа0"));
    // Fetching the second tab leaves the first tab's holder untouched.
    EXPECT_EQ(tarkunList->shows(), WordTabList::Shows::Shimmer) << "the first tab's holder was not asked";
}

TEST_F(WordLists, FailureShowsRetryWhichLoadsTheFirstPageAgain)
{
    // Shared between the test and the page source, so clearing it later affects the next load.
    auto failing = std::make_shared<bool>(true);
    build([failing](bloc::ProviderRegistry &registry) {
        registry.provide<TarkunWordBloc>([failing] {
            // The real source is copied and only its fullPage is replaced. The wrapper holds its
            // own copy of the real source, so the wrapper's call does not lead back to itself.
            paged_list::PageSource<TarkunWord> real = TarkunWordBloc::supabaseSource();
            paged_list::PageSource<TarkunWord> source = real;
            source.fullPage = [failing, real](int offset, int count) { return pageOrFailure(failing, real, offset, count); };
            return std::make_unique<TarkunWordBloc>(source);
        });
    });
    tarkunHolder()->add(tarkun::WordFetch{});
    ASSERT_TRUE(waitUntil([&] { return tarkunList->shows() == WordTabList::Shows::Failure; }));
    QWidget *failure = tarkunList->currentView();
    EXPECT_EQ(failure->findChild<QLabel *>(QStringLiteral("failureText"))->text(), QStringLiteral("Failed to load"));
    auto *retry = failure->findChild<QPushButton *>(QStringLiteral("retryButton"));
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->text(), QStringLiteral("Try again"));
    QCoreApplication::processEvents();
    for (AppTheme theme : {AppTheme::Dark, AppTheme::Light}) {
        window->useTheme(theme);
        EXPECT_FALSE(saveScreenshot(window->root.get(), QStringLiteral("word_lists_failure_%1").arg(appThemeName(theme))).isEmpty());
    }

    *failing = false;
    QTest::mouseClick(retry, Qt::LeftButton, {}, retry->rect().center());
    // The retry restarts the holder at once, which brings back the first-page shimmer.
    EXPECT_EQ(tarkunList->shows(), WordTabList::Shows::Shimmer) << "the holder starts again";
    waitForRows(tarkunList, 60);
}

// What the rows of the result sections show, top to bottom: each header's title, each
// card's entry (a word card's entry itself, a verse's text).
QStringList rowsInOrder(SectionScrollView *view)
{
    QStringList rows;
    // Every row is scrolled into view first, so each one is built before it is read.
    for (int row = 0; row < view->rowCount(); ++row) {
        view->scrollToRow(row, LazyListView::ScrollHint::EnsureVisible);
        QWidget *w = view->widgetAt(row);
        if (auto *header = qobject_cast<SectionHeader *>(w))
            rows << QStringLiteral("header ") + header->title();
        else if (auto *card = qobject_cast<BuildWordWidget *>(w))
            rows << QStringLiteral("word %1 %2").arg(quintptr(card->entry().get())).arg(card->card()->word());
        else if (auto *verse = qobject_cast<BuildVerseWidget *>(w))
            rows << QStringLiteral("verse ") + verse->verse().text;
        else
            rows << QStringLiteral("nothing built");
    }
    return rows;
}

// The rows a result must end in: its sections in order, each header then its entries.
QStringList expectedRows(const SearchWordSuccess &s)
{
    QStringList rows;
    // Empty lists are skipped, header included, as the view skips them.
    const auto words = [&](const WordList &list, const QString &title) {
        if (list.empty())
            return;
        rows << QStringLiteral("header ") + title;
        for (const auto &w : list)
            rows << QStringLiteral("word %1 %2").arg(quintptr(w.get())).arg(w->word());
    };
    // Section order: words, translations, verses, similar words. The same formats as rowsInOrder.
    words(s.words, QStringLiteral("Words that contain \"%1\"").arg(s.query));
    words(s.wordsInTranslations, QStringLiteral("\"%1\" in translations").arg(s.query));
    if (!s.verses.empty()) {
        rows << QStringLiteral("header Verses that contain \"%1\"").arg(s.query);
        for (const Verse &v : s.verses)
            rows << QStringLiteral("verse ") + v.text;
    }
    words(s.similarWords, QStringLiteral("Maybe you meant"));
    return rows;
}

// A tab on screen readies its results view while nothing happens (its widgets made and
// drawn once from sample rows, then kept for reuse): the first results show only their
// own rows, whether the readying is over or still going on, and the
// view stays hidden under the list until then.
TEST_F(WordLists, TheFirstResultsShowOnlyTheirRowsWhetherOrNotTheViewIsReady)
{
    // One pass lets the view finish getting ready before the first result; the other shows the
    // result while it is still getting ready.
    for (const bool waitForReady : {true, false}) {
        SCOPED_TRACE(waitForReady ? "readied before" : "while being readied");
        build();
        // The view is made once the tab is on screen, and readied over the next events.
        ASSERT_TRUE(waitUntil([&] { return tarkunList->resultView() != nullptr; }));
        SectionScrollView *view = tarkunList->resultView();
        if (waitForReady) {
            tarkunHolder()->add(tarkun::WordFetch{});
            waitForRows(tarkunList, 60);
            ASSERT_TRUE(waitUntil([&] { return view->isPrepared(); }));
            // The sample rows are removed once the view is ready, but the widgets made for them
            // are kept.
            EXPECT_EQ(view->rowCount(), 0) << "the sample rows are gone";
            EXPECT_GT(view->buildCount(), 0) << "widgets were made for the sample rows";
            EXPECT_EQ(tarkunList->shows(), WordTabList::Shows::List);
            EXPECT_TRUE(tarkunList->listView()->isVisible());
        }
        // Until a result comes, the view stays hidden under the list.
        EXPECT_FALSE(view->isVisible());
        const SearchWordSuccess shown = result(3, 2, 1, 2, QStringLiteral("да"));
        search()->show(shown);
        // The result goes to the view that was being readied, not to a new one.
        EXPECT_EQ(tarkunList->resultView(), view) << "the readied view shows the results";
        ASSERT_TRUE(waitUntil([view] { return view->allRowsShown() && !view->hasPendingRows(); }));
        // Its later steps, had it gone on, would have come by now.
        QTest::qWait(50);
        EXPECT_TRUE(view->isPrepared());
        EXPECT_TRUE(view->isVisible());
        EXPECT_EQ(view->titles(), QStringList({QStringLiteral("Words that contain \"да\""), QStringLiteral("\"да\" in translations"),
                                               QStringLiteral("Verses that contain \"да\""), QStringLiteral("Maybe you meant")}));
        // Only this result's rows, in order: no sample row is left among them.
        EXPECT_EQ(rowsInOrder(view), expectedRows(shown));
        // The rows made from the readied widgets look as rows made new.
        view->scrollToRow(0);
        ASSERT_TRUE(waitUntil([view] { return !view->hasPendingRows(); }));
        const std::map<int, ShownRow> readied = shownRows(view);
        // Rows built with no kept widget, to compare with the rows built from readied widgets.
        view->setPoolLimit(0);
        search()->show(SearchWordInitial{});
        search()->show(shown);
        ASSERT_TRUE(waitUntil([view] { return view->allRowsShown() && !view->hasPendingRows(); }));
        const std::map<int, ShownRow> fresh = shownRows(view);
        ASSERT_FALSE(readied.empty());
        ASSERT_EQ(readied.size(), fresh.size());
        for (const auto &[row, seen] : readied) {
            SCOPED_TRACE("row " + std::to_string(row) + " " + seen.word.toStdString());
            ASSERT_TRUE(fresh.count(row));
            EXPECT_EQ(seen.word, fresh.at(row).word);
            EXPECT_TRUE(seen.picture == fresh.at(row).picture) << "looks as a row made new";
        }
        view->setPoolLimit(48);
    }
}

TEST_F(WordLists, ResultsShownOverSeveralEventsEndInTheirSectionsAndOrder)
{
    build();
    const SearchWordSuccess shown = result(20, 12, 3, 15);
    search()->show(shown);
    SectionScrollView *view = tarkunList->resultView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(tarkunList->shows(), WordTabList::Shows::Results);
    // 4 headers and 20 + 12 + 3 + 15 entries: 54 rows.
    const int total = 4 + 20 + 12 + 3 + 15;
    // The first event adds only some of the rows; the rest come in later events.
    EXPECT_LT(view->rowCount(), total) << "the first event holds only the first rows";
    EXPECT_FALSE(view->allRowsShown());
    ASSERT_TRUE(waitUntil([view] { return view->allRowsShown(); }));
    EXPECT_EQ(view->rowCount(), total);
    EXPECT_EQ(rowsInOrder(view), expectedRows(shown));
    // Shown at once (as the other views of sections are), the same rows.
    SectionScrollView once;
    once.resize(view->size());
    std::vector<Section> sections;
    for (int i = 0; i < view->sectionCount(); ++i)
        sections.push_back(view->section(i));
    once.setSections(std::move(sections));
    once.show();
    EXPECT_EQ(once.rowCount(), total);
    EXPECT_EQ(rowsInOrder(&once), expectedRows(shown));
}

// While the rows come in over several events, those still to come hold their place:
// the scroll bar is there from the first event when the whole list reaches past the
// view, so the view never narrows and the rows shown first keep their width and cards;
// a short list has no scroll bar at any step.
TEST_F(WordLists, ResultsComingInKeepTheScrollBarAndTheWidthOfTheirFirstRows)
{
    struct Case {
        const char *what;
        int words, translations;
        bool bar;
    };
    // A result that is taller than the view, and one that is not.
    for (const Case c : {Case{"longer than the view", 30, 20, true}, Case{"shorter than the view", 2, 1, false}}) {
        SCOPED_TRACE(c.what);
        build();
        const SearchWordSuccess shown = result(c.words, c.translations, 0, 0);
        search()->show(shown);
        SectionScrollView *view = tarkunList->resultView();
        ASSERT_NE(view, nullptr);
        QScrollBar *bar = view->verticalScrollBar();
        // Width and first card are taken from the first event, so each later step can be compared
        // with them.
        const int width = view->viewport()->width();
        QWidget *firstCard = view->entry(0, 0);
        ASSERT_NE(firstCard, nullptr) << "the first rows come with the answer";
        const QRect firstGeometry = firstCard->geometry();
        if (c.bar) {
            EXPECT_FALSE(view->allRowsShown());
            // The rows still to come reserve their height, which is what lets the bar appear in
            // the first event.
            EXPECT_GT(view->heightToCome(), 0);
            EXPECT_TRUE(bar->isVisibleTo(view)) << "the bar of the whole list from the first event";
            EXPECT_GT(bar->maximum(), 0);
        }
        int steps = 0;
        while (!view->allRowsShown()) {
            // rows is captured when the lambda is made, so the wait ends once the count grows past
            // the count of the step before.
            ASSERT_TRUE(waitUntil([&, rows = view->rowCount()] { return view->rowCount() > rows; }));
            ++steps;
            EXPECT_EQ(view->viewport()->width(), width) << "step " << steps;
            EXPECT_EQ(bar->isVisibleTo(view), c.bar) << "step " << steps;
            EXPECT_EQ(view->entry(0, 0), firstCard) << "the first card stays, step " << steps;
            EXPECT_EQ(firstCard->geometry(), firstGeometry) << "and keeps its place and width, step " << steps;
        }
        EXPECT_EQ(view->heightToCome(), 0);
        // Once every row is in, the content ends at the bottom of the last row, with no reserved
        // height left.
        EXPECT_EQ(view->contentHeight(), view->rowTop(view->rowCount() - 1) + view->rowHeight(view->rowCount() - 1))
            << "nothing held after the rows once all are in";
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->isVisibleTo(view), c.bar);
        EXPECT_EQ(view->viewport()->width(), width);
        EXPECT_EQ(rowsInOrder(view), expectedRows(shown));
    }
}

TEST_F(WordLists, ANewSearchWhileResultsAreStillComingNeverMixesTheTwo)
{
    struct Case {
        const char *what;
        bool loadingBetween;
    };
    for (const Case c : {Case{"straight after", false}, Case{"after its loading state", true}}) {
        SCOPED_TRACE(c.what);
        build();
        // 25 + 10 + 10 entries and 3 headers, more than the first event adds, so rows are still
        // coming when the second result arrives.
        search()->show(result(25, 10, 0, 10));
        SectionScrollView *view = tarkunList->resultView();
        ASSERT_NE(view, nullptr);
        ASSERT_FALSE(view->allRowsShown());
        if (c.loadingBetween) {
            search()->show(SearchWordLoading{});
            // The loading state shows the spinner while the first result's rows are still coming
            // in.
            EXPECT_EQ(tarkunList->shows(), WordTabList::Shows::Spinner);
        }
        const SearchWordSuccess second = result(4, 9, 2, 7, QStringLiteral("да"));
        search()->show(second);
        ASSERT_TRUE(waitUntil([view] { return view->allRowsShown(); }));
        // The first search's later steps would have come by now.
        QTest::qWait(50);
        // Only the second result's rows: 4 headers and 4 + 9 + 2 + 7 entries, 26 in all.
        EXPECT_EQ(view->rowCount(), 4 + 4 + 9 + 2 + 7);
        EXPECT_EQ(view->titles(), QStringList({QStringLiteral("Words that contain \"да\""), QStringLiteral("\"да\" in translations"),
                                               QStringLiteral("Verses that contain \"да\""), QStringLiteral("Maybe you meant")}));
        EXPECT_EQ(rowsInOrder(view), expectedRows(second));
    }
}

} // namespace
