// The set-expressions screen over the embedded dictionary and back end: paging to the
// end, a letter touched, the failure view and its retry, the details sheet in each
// interface language, saving and removing (and a save the back end refuses), sharing.
#include "lib/dictionnaries/orlevant_dozazo/screens/orlevant_screen.h"
#include "lib/dictionnaries/orlevant_dozazo/widgets/entry_parts.h"
#include "lib/dictionnaries/orlevant_dozazo/widgets/expression_widget.h"
#include "lib/core/app_settings.h"
#include "lib/core/widgets/draggable_sheet.h"
#include "lib/dictionnaries/widgets/line_height_label.h"
#include "lib/dictionnaries/widgets/list_shimmer.h"
#include "tests/support/embedded_dictionary_fixture.h"
#include "tests/ui/expressions/screen_root.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>

using namespace screen_test;

namespace {

using Row = std::pair<QString, QVariantMap>;

// 85 expressions under "А", 4 plain ones under "Б" and one rich one under "Б".
constexpr int kUnderA = 85;
constexpr int kUnderB = 5;
constexpr int kAll = kUnderA + kUnderB;
// 500 sits apart from the ids 1 to 85 and 200 to 203 used by the other rows, so cardOf finds
// exactly one entry for it.
constexpr qint64 kRichId = 500;
const QString kRichWord = QStringLiteral("Бӏаьрг хьажа");

// Builds the rows of the "orlevant_alarsh" table. Padding the index to three digits keeps text
// order equal to index order: "Ала 009" comes before "Ала 010", where an unpadded "Ала 10" would
// come before "Ала 9". The tests rely on this for their first and last words ("Ала 000", "Ала
// 079").
std::vector<Row> dictionaryRows()
{
    std::vector<Row> rows;
    for (int i = 0; i < kUnderA; ++i)
        rows.push_back({"orlevant_alarsh", {{"id", i + 1}, {"word", QStringLiteral("Ала %1").arg(i, 3, 10, QLatin1Char('0'))},
                                            {"translation", QStringLiteral("перевод %1").arg(i)}}});
    // kUnderB - 1 gives the four plain rows, ids 200 to 203, with no translation. The fifth entry
    // under "Б" is the rich row below.
    for (int i = 0; i < kUnderB - 1; ++i)
        rows.push_back({"orlevant_alarsh", {{"id", 200 + i}, {"word", QStringLiteral("Бе %1").arg(i)}}});
    // Every section the details sheet knows is filled here, with literal "/n" markers in the
    // texts. The expected texts in DetailsSheetLanguage show how each block renders them. Only the
    // first two translations have English forms and only the third has a French one, so each
    // locale falls back differently.
    rows.push_back({"orlevant_alarsh",
                    {{"id", kRichId},
                     {"word", kRichWord},
                     {"translation", QStringLiteral("смотреть/nвнимательно")},
                     {"translation_en", QStringLiteral("to look/nclosely")},
                     {"example", QStringLiteral("Пример один/nещё")},
                     {"translation2", QStringLiteral("2. следить/nза")},
                     {"translation_en2", QStringLiteral("2. to watch")},
                     {"example2", QStringLiteral("Пример два")},
                     {"translation3", QStringLiteral("3. беречь")},
                     {"translation_fr3", QStringLiteral("3. garder")},
                     {"example3", QStringLiteral("Пример/nтри")},
                     {"synonym", QStringLiteral("хьовсa")},
                     {"antonym", QStringLiteral("ца хьежа")}}});
    return rows;
}

// The suite builds the embedded dictionary once. Each test then gets the English locale, no
// favourites, a signed-in user and a fresh ScreenRoot whose registry is filled by provideHolder,
// so derived fixtures can swap the bloc.
class ExpressionsScreen : public ::testing::Test {
protected:
    // Runs once per test suite, before any fixture of that suite is made. Each parameterised
    // subclass therefore reuses the same database file and plugin registration.
    static void SetUpTestSuite()
    {
        useEmbeddedDictionary(QStringLiteral("expressions.sqlite"), dictionaryRows());
        registerBackEndPlugins();
    }

    // Favourites and sign-in are set before the ScreenRoot is made, so the screen starts from an
    // empty favourites set and a signed-in user.
    void SetUp() override
    {
        useLocale(QStringLiteral("en"));
        Globals::userFavourites() = UserFavourites::empty();
        signIn();
        // The lambda calls the virtual provideHolder through this. SetUp runs after the derived
        // fixture is fully constructed, so a subclass override such as FailingExpressionsScreen's
        // is the one used.
        screen = std::make_unique<ScreenRoot>([this](bloc::ProviderRegistry &r) { provideHolder(r); });
    }
    // The screen is destroyed before signing out. The trailing processEvents drains whatever the
    // teardown queued, before the next test begins.
    void TearDown() override
    {
        screen.reset();
        signOut();
        QCoreApplication::processEvents();
    }

    virtual void provideHolder(bloc::ProviderRegistry &registry) { registry.provide<OrlevantBloc>(); }

    // Reads the bloc from the root's registry, so it is valid only while screen is alive.
    OrlevantBloc *holder() const { return screen->root->registry().lookup<OrlevantBloc>(); }

    // The page is handed to the navigator and no owner is kept here. Tests hold only the raw
    // pointer, which stays usable while the page is on the stack.
    OrlevantPage *openPage()
    {
        auto *page = new OrlevantPage;
        screen->navigator->pushPage(page, QStringLiteral("/expressions"));
        QCoreApplication::processEvents();
        return page;
    }

    // The words the list shows, in order: its entries, each card made now checked
    // against its entry (the others are made as they come near).
    static QStringList words(const OrlevantPage *page)
    {
        // The words come from the list's entries, not from its cards, so rows that have no card
        // yet still count.
        QStringList shown;
        for (const auto &entry : page->list()->entries())
            shown << entry->word();
        // Only rows with a built card are checked. shown.value(row) yields an empty string for a
        // row past the entries, so such a card fails the comparison instead of reading out of
        // range.
        for (int row : page->list()->scrollArea()->builtRows()) {
            ExpressionWidget *card = page->list()->cardAt(row);
            EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("expressionWord"))->text(), shown.value(row));
        }
        return shown;
    }
    // Waits for the entry count, then for the lazily built rows to finish. With 80 or 90 entries
    // the number of cards must stay at 40 or fewer, which shows they are made near the view only.
    static void waitForCards(const OrlevantPage *page, int count)
    {
        ASSERT_TRUE(waitUntil([&] { return page->list()->entryCount() == count; })) << "shown: " << page->list()->entryCount();
        // The rows around the view are built over the next events.
        ASSERT_TRUE(waitUntil([&] { return !page->list()->scrollArea()->hasPendingRows(); }));
        EXPECT_FALSE(page->list()->cards().empty());
        EXPECT_LE(int(page->list()->cards().size()), 40) << "cards are made near the view only";
    }
    // Cards taking part in the entrance animation carry a graphics effect on their parent. The
    // wait ends once no card's parent has one, and the last processEvents lets the final layout
    // pass run.
    static void waitForEntrance(const OrlevantPage *page)
    {
        ASSERT_TRUE(waitUntil([&] {
            for (ExpressionWidget *card : page->list()->cards())
                if (card->parentWidget()->graphicsEffect())
                    return false;
            return true;
        }));
        QCoreApplication::processEvents();
    }
    // Used after scrolls and clicks so that later checks read the bloc's state only once every
    // handler it started has finished.
    void settle() { ASSERT_TRUE(waitUntil([&] { return holder()->runningHandlers() == 0; })); }

    // The card of the entry, scrolled into view.
    ExpressionWidget *cardOf(const OrlevantPage *page, qint64 id) const
    {
        const auto &entries = page->list()->entries();
        for (std::size_t row = 0; row < entries.size(); ++row)
            if (entries[row]->id() == id) {
                page->list()->scrollArea()->scrollToRow(int(row), LazyListView::ScrollHint::EnsureVisible);
                return page->list()->cardAt(int(row));
            }
        return nullptr;
    }

    // Shows the letter "Б" and opens the rich expression's sheet.
    ExpressionDetails *openRichSheet(OrlevantPage *page)
    {
        touchLetter(page->letterIndex(), QStringLiteral("Б"));
        waitForCards(page, kUnderB);
        click(cardOf(page, kRichId));
        EXPECT_TRUE(waitUntil([&] { return screen->topName() == QLatin1String("expressionDetails"); }));
        return screen->top() ? screen->top()->content()->findChild<ExpressionDetails *>() : nullptr;
    }

    std::unique_ptr<ScreenRoot> screen;
};

TEST_F(ExpressionsScreen, PagesUntilTheEndOfTheList)
{
    // The list holds 80 entries after the first read. The next read brings the remaining 10 (80 +
    // 10 = kAll = 90), and a further read comes back empty, which sets hasReachedMax.
    OrlevantPage *page = openPage();
    // The placeholder shows until the first page is there.
    EXPECT_NE(page->list()->findChild<ListShimmer *>(), nullptr);
    // The first rows enter one after the other (the first at once, for 375 ms)...
    ASSERT_TRUE(waitUntil([&] { return page->list()->entryCount() == 80; }));
    ASSERT_FALSE(page->list()->cards().empty());
    // While the entrance runs, the first card's parent carries the animation's effect.
    EXPECT_NE(page->list()->cards().front()->parentWidget()->graphicsEffect(), nullptr);
    waitForCards(page, 80);
    EXPECT_TRUE(page->list()->showsLoadingRow());
    EXPECT_EQ(words(page).first(), QStringLiteral("Ала 000"));
    EXPECT_EQ(words(page).last(), QStringLiteral("Ала 079"));
    // ...the rows made ahead below the view stand still.
    EXPECT_EQ(page->list()->cards().back()->parentWidget()->graphicsEffect(), nullptr);
    waitForEntrance(page);
    // Back in place: no offset left above the first card.
    EXPECT_EQ(page->list()->cards().front()->parentWidget()->contentsMargins().top(), 0);
    testing_support::saveScreenshot(screen->root.get(), QStringLiteral("expressions_list_dark"));

    // The first scroll to the end reads the second page. Index 80 is its first word, "Ала 080".
    scrollToEnd(page->list()->scrollArea());
    waitForCards(page, kAll);
    settle();
    EXPECT_EQ(words(page).at(80), QStringLiteral("Ала 080"));
    // The page was not empty, so more may come.
    EXPECT_TRUE(page->list()->showsLoadingRow());

    // This read returns nothing, and that empty read is what drops the loading row.
    scrollToEnd(page->list()->scrollArea());
    ASSERT_TRUE(waitUntil([&] { return !page->list()->showsLoadingRow(); }));
    settle();
    // get_if yields null if the bloc is in any other state, so the ASSERT stops the test before
    // state is dereferenced.
    const auto *state = std::get_if<orlevant::PhraseSuccess>(&holder()->state());
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->hasReachedMax);
    EXPECT_EQ(page->list()->entryCount(), kAll);
    const QStringList all = words(page);
    // The set collapses repeated words, so a size of 90 means no page overlapped another.
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), kAll) << "no expression twice";

    // At the end nothing more is read.
    scrollToEnd(page->list()->scrollArea());
    QCoreApplication::processEvents();
    EXPECT_EQ(holder()->runningHandlers(), 0);
}

TEST_F(ExpressionsScreen, LetterTouchedShowsItsEntriesFromTheTop)
{
    // The whole list is loaded first, so each touched letter replaces a list that was scrolled
    // away from the top.
    OrlevantPage *page = openPage();
    waitForCards(page, 80);
    scrollToEnd(page->list()->scrollArea());
    waitForCards(page, kAll);

    const struct {
        const char *letter;
        int firstPage;
        bool more;
    } cases[] = {{"Б", kUnderB, false}, {"А", 80, true}};
    for (const auto &c : cases) {
        const QString letter = QString::fromUtf8(c.letter);
        SCOPED_TRACE(c.letter);
        touchLetter(page->letterIndex(), letter);
        // The size check comes first, so shown.first() is never called on an empty list.
        ASSERT_TRUE(waitUntil([&] {
            const QStringList shown = words(page);
            return shown.size() == c.firstPage && shown.first().startsWith(letter);
        }));
        for (const QString &w : words(page))
            EXPECT_TRUE(w.startsWith(letter)) << w.toStdString();
        EXPECT_EQ(page->list()->scrollArea()->verticalScrollBar()->value(), 0);
        EXPECT_EQ(page->list()->showsLoadingRow(), c.more);
    }
    // The end of the letter's list loads its next page.
    scrollToEnd(page->list()->scrollArea());
    waitForCards(page, kUnderA);
    settle();
    EXPECT_NE(std::get_if<orlevant::PhraseByLetterSuccess>(&holder()->state()), nullptr);
}

TEST_F(ExpressionsScreen, OpeningAgainAppendsTheNextPageAndStartsAtTheTop)
{
    // The bloc lives in the root's registry, not in the page, so its 80 entries outlast the pop.
    // Opening the page again adds the next 10, 90 in all, and the list still starts at scroll
    // value 0.
    OrlevantPage *first = openPage();
    waitForCards(first, 80);
    screen->navigator->pop();
    QCoreApplication::processEvents();
    OrlevantPage *again = openPage();
    waitForCards(again, kAll);
    EXPECT_EQ(again->list()->scrollArea()->verticalScrollBar()->value(), 0);
}

TEST_F(ExpressionsScreen, PageShownOutsideTheRootWaitsForIt)
{
    // Shown on its own, outside the navigator, the page builds no list and starts no read, so the
    // bloc stays in PhraseInitial.
    auto *page = new OrlevantPage;
    page->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(page->list(), nullptr);
    EXPECT_EQ(holder()->runningHandlers(), 0);
    EXPECT_NE(std::get_if<orlevant::PhraseInitial>(&holder()->state()), nullptr);
    page->hide();
    // Once pushed into the navigator, the same page builds its list and reads the first 80
    // entries.
    screen->navigator->pushPage(page, QStringLiteral("/expressions"));
    ASSERT_TRUE(waitUntil([&] { return page->list() != nullptr; }));
    waitForCards(page, 80);
}

// The dictionary's pages, or a failure while the flag is up.
QCoro::Task<paged_list::Page<Expression>> pageOrFailure(std::shared_ptr<bool> failing, int offset, int count)
{
    // The flag is read on each call, so lowering it lets the next read through without rebuilding
    // the bloc.
    if (*failing)
        throw std::runtime_error("dictionary unreachable");
    // With the flag down, the read goes to the unchanged source's fullPage, so the pages match
    // those of the plain fixture.
    co_return co_await OrlevantBloc::supabaseSource().fullPage(offset, count);
}

// Reads of the whole list fail until the test lets them through.
class FailingExpressionsScreen : public ExpressionsScreen {
protected:
    // Only fullPage is replaced. The other readers of the source are kept as supabaseSource gives
    // them, so reads by letter are not affected.
    void provideHolder(bloc::ProviderRegistry &registry) override
    {
        // The shared_ptr is copied into the factory and into each reader, so the test and the bloc
        // see the same bool.
        registry.provide<OrlevantBloc>([failing = failing] {
            paged_list::PageSource<Expression> source = OrlevantBloc::supabaseSource();
            source.fullPage = [failing](int offset, int count) { return pageOrFailure(failing, offset, count); };
            return std::make_unique<OrlevantBloc>(source);
        });
    }
    // Starts as true, so the first read of the page fails.
    std::shared_ptr<bool> failing = std::make_shared<bool>(true);
};

TEST_F(FailingExpressionsScreen, FailureShowsTheRetryWhichStartsOver)
{
    OrlevantPage *page = openPage();
    QWidget *failure = nullptr;
    // failure is assigned inside the predicate so it can be used after the wait. The wait needs
    // the view both to exist and to be visible.
    ASSERT_TRUE(waitUntil([&] { return (failure = page->list()->findChild<QWidget *>(QStringLiteral("failureView"))) && failure->isVisible(); }));
    EXPECT_EQ(failure->findChild<QLabel *>(QStringLiteral("failureText"))->text(), localization::tr(QStringLiteral("failedToLoad")));
    testing_support::saveScreenshot(screen->root.get(), QStringLiteral("expressions_failure"));

    // Opening the screen again keeps the failure: only the button reloads.
    screen->navigator->pop();
    page = openPage();
    settle();
    ASSERT_NE(page->list()->findChild<QWidget *>(QStringLiteral("failureView")), nullptr);

    *failing = false;
    click(page->list()->findChild<QAbstractButton *>(QStringLiteral("retryButton")));
    waitForCards(page, 80);
    EXPECT_EQ(words(page).first(), QStringLiteral("Ала 000"));
}

// gptHint tells whether the sheet shows the translatedWithGPT button for that interface language.
struct LocaleCase {
    const char *locale;
    QStringList translations; // the blocks' texts, in order
    bool gptHint;
};

class DetailsSheetLanguage : public ExpressionsScreen, public ::testing::WithParamInterface<LocaleCase> {};

TEST_P(DetailsSheetLanguage, ShowsTheTranslationsOfTheInterfaceLanguage)
{
    const LocaleCase &c = GetParam();
    // The locale is set before the page opens, so the sheet is built in that language from the
    // start.
    useLocale(QString::fromLatin1(c.locale));
    OrlevantPage *page = openPage();
    waitForCards(page, 80);
    ExpressionDetails *details = openRichSheet(page);
    ASSERT_NE(details, nullptr);

    EXPECT_EQ(details->findChild<QLabel *>(QStringLiteral("detailsWord"))->text(), kRichWord);
    QStringList blocks;
    // Collected in child order, which the test expects to match the order of the blocks on the
    // sheet.
    for (QLabel *label : details->findChildren<QLabel *>(QStringLiteral("translationText")))
        blocks << label->text();
    EXPECT_EQ(blocks, c.translations);
    QStringList examples;
    for (QLabel *label : details->findChildren<QLabel *>(QStringLiteral("exampleText")))
        examples << label->text();
    // The examples are the same in every locale: the first turns its marker into a blank line, the
    // second has none, the third keeps "/n" as written.
    EXPECT_EQ(examples, (QStringList{QStringLiteral("Пример один\n\nещё"), QStringLiteral("Пример два"), QStringLiteral("Пример/nтри")}));
    QStringList tags;
    for (QLabel *label : details->findChildren<QLabel *>(QStringLiteral("tagText")))
        tags << label->text();
    EXPECT_EQ(tags, (QStringList{QStringLiteral("хьовсa"), QStringLiteral("ца хьежа")}));
    EXPECT_EQ(details->findChild<QToolButton *>(QStringLiteral("translatedWithGPT")) != nullptr, c.gptHint);
    EXPECT_EQ(details->saveChip()->text(), localization::tr(QStringLiteral("save")));
    EXPECT_EQ(details->shareChip()->text(), localization::tr(QStringLiteral("share")));

    // The card under the sheet shows the first translation on one line.
    const QString cardLine = cardOf(page, kRichId)->findChild<QLabel *>(QStringLiteral("expressionTranslation"))->text();
    // The card shows the first block with its line breaks turned into spaces: "to look\nclosely"
    // becomes "to look closely".
    EXPECT_EQ(cardLine, QString(c.translations.first()).replace(QLatin1Char('\n'), QLatin1Char(' ')));

    // Only the English case takes the extra screenshots. It closes the sheet, reopens it in the
    // light theme and returns to the dark theme at the end.
    if (QLatin1String(c.locale) == QLatin1String("en")) {
        testing_support::saveScreenshot(screen->root.get(), QStringLiteral("expression_details_dark"));
        screen->navigator->pop();
        screen->useTheme(AppTheme::Light);
        testing_support::saveScreenshot(screen->root.get(), QStringLiteral("expressions_letter_light"));
        click(cardOf(page, kRichId));
        ASSERT_EQ(screen->topName(), QStringLiteral("expressionDetails"));
        testing_support::saveScreenshot(screen->root.get(), QStringLiteral("expression_details_light"));
        screen->useTheme(AppTheme::Dark);
    }
}

// English takes its own texts for the first two blocks and the Russian third. French finds only
// the third in French. Russian and Norwegian use the base texts. The name generator turns each
// locale into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Locales, DetailsSheetLanguage,
    ::testing::Values(
        LocaleCase{"en", {"to look\nclosely", "2. to watch", "3. беречь"}, true},
        // No French first or second translation: the Russian ones.
        LocaleCase{"fr", {"смотреть\nвнимательно", "2. следить\n\nза", "3. garder"}, true},
        LocaleCase{"ru", {"смотреть\nвнимательно", "2. следить\n\nза", "3. беречь"}, false},
        LocaleCase{"no", {"смотреть\nвнимательно", "2. следить\n\nза", "3. беречь"}, false}),
    [](const auto &info) { return std::string(info.param.locale); });

// An expression with long synonyms and translations: the tags wrap onto further runs,
// the texts keep their line heights, the wheel scrolls the sheet's content and a drag
// resizes it.
TEST_F(ExpressionsScreen, DetailsSheetWithManySynonymsWrapsItsTagsAndScrolls)
{
    // The row is built in place and opened straight into a sheet, with no page and no read from
    // the dictionary.
    QVariantMap row{{"id", 900},
                    {"word", QStringLiteral("Дог дика хилар")},
                    {"translation", QStringLiteral("доброта, сердечность, душевная теплота, участие к людям и готовность помочь/nв любой беде")},
                    {"example", QStringLiteral("Цуьнан дог дика ду./nУ него доброе сердце, и это видно каждому, кто его знает.")},
                    {"translation2", QStringLiteral("2. щедрость")},
                    {"example2", QStringLiteral("Дог дика стаг./nЩедрый человек.")},
                    {"synonym", QStringLiteral("къинхетам болу, дог дика долу, майра ца хилар")},
                    {"synonym2", QStringLiteral("оьздангалла, гӀиллакх, хьанал хилар, собар")},
                    {"antonym", QStringLiteral("дог вон хилар, къиза хилар")}};
    std::shared_ptr<Expression> expression = Expression::fromSupabase(row);
    // The root is sized so that the long tags cannot fit on one run and the content is taller than
    // the sheet.
    screen->root->resize(720, 700);
    ExpressionWidget::showDetailsSheet(screen->navigator, expression);
    ASSERT_EQ(screen->topName(), QStringLiteral("expressionDetails"));
    auto *sheet = qobject_cast<DraggableSheet *>(screen->top()->content());
    ASSERT_NE(sheet, nullptr);
    auto *details = sheet->findChild<ExpressionDetails *>();
    ASSERT_NE(details, nullptr);
    QCoreApplication::processEvents();

    // Three tags in reading order; the row is too narrow for them on one run.
    QList<QWidget *> tags;
    // Two synonym tags and one antonym tag make the three.
    for (const char *name : {"synonymTag", "antonymTag"})
        tags += details->findChildren<QWidget *>(QString::fromLatin1(name));
    ASSERT_EQ(tags.size(), 3);
    // Sorting by (y, x) puts the tags in reading order: runs from top to bottom, then left to
    // right on each run.
    std::sort(tags.begin(), tags.end(), [](QWidget *a, QWidget *b) { return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x()); });
    EXPECT_EQ(tags[0]->findChild<QLabel *>(QStringLiteral("tagText"))->text(), row.value("synonym").toString());
    EXPECT_EQ(tags[2]->objectName(), QStringLiteral("antonymTag"));
    // The area is the details widget less its layout margins: the width the tags may use.
    const QRect area = details->contentsRect().marginsRemoved(details->layout()->contentsMargins());
    QSet<int> runs;
    for (QWidget *tag : tags) {
        runs.insert(tag->y());
        EXPECT_GE(tag->geometry().left(), area.left());
        EXPECT_LE(tag->geometry().right(), area.right()) << "no tag runs past the sheet's edge";
        // A tag is as wide as its size hint, cut to the area's width when the hint is wider.
        EXPECT_EQ(tag->width(), std::min(tag->sizeHint().width(), area.width())) << "a tag keeps its own width";
    }
    EXPECT_GE(runs.size(), 2) << "the tags wrap";
    // Qt's right() and bottom() are one less than left + width and top + height, hence the -1. A
    // tag at x 10 with width 100 has right() 109, so the next tag on the run at x 118 gives 118 -
    // 109 - 1 = 8.
    for (qsizetype i = 1; i < tags.size(); ++i) {
        if (tags[i]->y() == tags[i - 1]->y())
            EXPECT_EQ(tags[i]->x() - tags[i - 1]->geometry().right() - 1, 8) << "8 apart on a run";
        else
            EXPECT_EQ(tags[i]->y() - tags[i - 1]->geometry().bottom() - 1, 6) << "runs 6 apart";
    }
    // The translation stands at line height 1.5 of 14, the examples at 1.4 of 13.
    auto *translation = details->findChild<LineHeightLabel *>(QStringLiteral("translationText"));
    auto *example = details->findChild<LineHeightLabel *>(QStringLiteral("exampleText"));
    ASSERT_NE(translation, nullptr);
    ASSERT_NE(example, nullptr);
    // 14 × 1.5 = 21 for the translation. For the example, 13 × 1.4 = 18.2, which the label holds
    // as 18.
    EXPECT_EQ(translation->font().pixelSize(), 14);
    EXPECT_EQ(translation->lineSpacing(), 21);
    EXPECT_EQ(example->font().pixelSize(), 13);
    EXPECT_EQ(example->lineSpacing(), 18);
    EXPECT_GE(translation->lineCount(translation->width()), 2);
    // Each text is exactly its line count times its spacing high, so a translation wrapped over 3
    // lines is 63 px tall.
    EXPECT_EQ(translation->height(), translation->lineCount(translation->width()) * 21);
    EXPECT_EQ(example->height(), example->lineCount(example->width()) * 18);
    testing_support::saveScreenshot(screen->root.get(), QStringLiteral("expression_details_many_synonyms_dark"));

    // The wheel scrolls the content and leaves the sheet's height.
    const int height = sheet->height();
    // A maximum above 0 shows the content is taller than the viewport, so a wheel turn has room to
    // scroll.
    QScrollBar *bar = sheet->scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    QWidget *viewport = sheet->scrollArea()->viewport();
    const QPointF at = QRectF(viewport->rect()).center();
    // An angle delta of (0, -120) is one wheel notch downward, with no pixel delta, sent at the
    // viewport's centre.
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    EXPECT_GT(bar->value(), 0);
    EXPECT_EQ(sheet->height(), height);
    // Dragging the handle up grows it, not past 0.85 of the height.
    const QPoint handle(sheet->width() / 2, 6);
    QTest::mousePress(sheet, Qt::LeftButton, {}, handle);
    QTest::mouseMove(sheet, handle - QPoint(0, 2000));
    QTest::mouseRelease(sheet, Qt::LeftButton, {}, handle - QPoint(0, 2000));
    EXPECT_DOUBLE_EQ(sheet->extent(), 0.85);
    EXPECT_NEAR(sheet->height(), screen->navigator->height() * 0.85, 1);
    // The same sheet opened in the light theme.
    screen->navigator->pop();
    screen->useTheme(AppTheme::Light);
    // The same shared Expression is shown again, so the light sheet has the same content as the
    // dark one.
    ExpressionWidget::showDetailsSheet(screen->navigator, expression);
    ASSERT_EQ(screen->topName(), QStringLiteral("expressionDetails"));
    QCoreApplication::processEvents();
    testing_support::saveScreenshot(screen->root.get(), QStringLiteral("expression_details_many_synonyms_light"));
    screen->navigator->pop();
    screen->useTheme(AppTheme::Dark);
}

TEST_F(ExpressionsScreen, SaveWaitsForTheBackEndAndRemovalAsksFirst)
{
    OrlevantPage *page = openPage();
    waitForCards(page, 80);
    ExpressionDetails *details = openRichSheet(page);
    ASSERT_NE(details, nullptr);
    // Favourites are keyed by the id's text, "500".
    const QString id = QString::number(kRichId);

    // The chip reads "saved" only after the back end answers. The favourites set, the card's
    // expression and the stored list must then all agree, with no snack bar shown.
    click(details->saveChip());
    ASSERT_TRUE(waitUntil([&] { return details->saveChip()->text() == localization::tr(QStringLiteral("saved")); }));
    EXPECT_TRUE(Globals::userFavourites().contains(UserFavourites::Expressions, id));
    EXPECT_TRUE(cardOf(page, kRichId)->expression()->isSaved());
    EXPECT_EQ(storedFavourites(QStringLiteral("expressions")), QStringList{id});
    EXPECT_TRUE(screen->snackBarText().isEmpty()) << screen->snackBarText().toStdString();

    // Cancelling keeps it; confirming removes it, here and in the back end.
    const struct {
        const char *button;
        bool saved;
    } answers[] = {{kRemoveFavouriteCancelName, true}, {kRemoveFavouriteConfirmName, false}};
    // Each click on a saved chip asks first. Cancel keeps all three places saved; confirm clears
    // them. The stored list is awaited separately because the back end may empty it after the chip
    // settles.
    for (const auto &a : answers) {
        SCOPED_TRACE(a.button);
        click(details->saveChip());
        ASSERT_TRUE(waitUntil([&] { return dialogButton(*screen, a.button) != nullptr; }));
        if (!a.saved)
            testing_support::saveScreenshot(screen->root.get(), QStringLiteral("expression_remove_confirmation"));
        click(dialogButton(*screen, a.button));
        ASSERT_TRUE(waitUntil([&] { return !details->isSaving(); }));
        EXPECT_EQ(details->saveChip()->text(), localization::tr(a.saved ? QStringLiteral("saved") : QStringLiteral("save")));
        EXPECT_EQ(Globals::userFavourites().contains(UserFavourites::Expressions, id), a.saved);
        EXPECT_EQ(cardOf(page, kRichId)->expression()->isSaved(), a.saved);
    }
    EXPECT_TRUE(waitUntil([&] { return storedFavourites(QStringLiteral("expressions")).isEmpty(); }));
}

// The function answers this failure to every call.
class RefusingFunctions {
public:
    // Replaces the cloud-functions handler for as long as this object lives. The handler captures
    // this, so the object must outlive every call, and the destructor puts the real functions
    // back.
    explicit RefusingFunctions(QString message)
    {
        engine::MethodChannel(QString(channels::kCloudFunctions)).setMethodCallHandler([this, message](engine::MethodCall call) -> QCoro::Task<QVariant> {
            // Records each call's "name" argument, so tests can check which function was asked.
            names << call.argument(QStringLiteral("name")).toString();
            throw engine::PlatformException(QStringLiteral("internal"), message);
            // The co_return makes the lambda a coroutine returning a Task, so the throw above
            // reaches the caller through the task.
            co_return QVariant();
        });
    }
    ~RefusingFunctions() { restoreFunctions(); }
    QStringList names;
};

struct RefusalCase {
    const char *name;
    bool signedIn;
    const char *functionFailure; // "" when the real functions answer
};

class RefusedSave : public ExpressionsScreen, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedSave, LeavesTheExpressionUnsavedBesideTheError)
{
    const RefusalCase &c = GetParam();
    // Relies on earlier tests leaving the stored favourites empty, as the save test's final wait
    // ensures.
    ASSERT_TRUE(storedFavourites(QStringLiteral("expressions")).isEmpty());
    if (!c.signedIn)
        signOut();
    // Declared before the page, so the refusal is in place for the click, and it is destroyed at
    // the end of the test body, before TearDown.
    std::unique_ptr<RefusingFunctions> refusing;
    if (*c.functionFailure)
        refusing = std::make_unique<RefusingFunctions>(QString::fromUtf8(c.functionFailure));
    OrlevantPage *page = openPage();
    waitForCards(page, 80);
    ExpressionDetails *details = openRichSheet(page);
    ASSERT_NE(details, nullptr);

    // Both refusals must end with an error snack bar and the chip back at "save". Only the
    // failing-function case can check the message and the single saveUserFavourite call.
    click(details->saveChip());
    ASSERT_TRUE(waitUntil([&] { return !screen->snackBarText().isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return !details->isSaving(); }));
    if (*c.functionFailure) {
        EXPECT_EQ(screen->snackBarText(), QString::fromUtf8(c.functionFailure));
        EXPECT_EQ(refusing->names, QStringList{QStringLiteral("saveUserFavourite")});
    }
    EXPECT_EQ(screen->messenger->currentSnackBar()->property("snackType").toInt(), int(_SnackType::error));
    EXPECT_EQ(details->saveChip()->text(), localization::tr(QStringLiteral("save")));
    EXPECT_FALSE(cardOf(page, kRichId)->expression()->isSaved());
    EXPECT_FALSE(Globals::userFavourites().contains(UserFavourites::Expressions, QString::number(kRichId)));
    testing_support::saveScreenshot(screen->root.get(), QStringLiteral("expression_save_refused_") + QLatin1String(c.name));
}

// Signed out, the save is refused without any function answer; signed in, the function itself
// fails with the given message.
INSTANTIATE_TEST_SUITE_P(Refusals, RefusedSave,
                         ::testing::Values(RefusalCase{"SignedOut", false, ""}, RefusalCase{"FunctionFails", true, "favourites are full"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ExpressionsScreen, ShareSendsTheTextAndTheLink)
{
    // The recorder is made before the page, so the share click reaches it rather than a real share
    // sheet.
    RecordingShareSheet shareSheet;
    OrlevantPage *page = openPage();
    waitForCards(page, 80);
    ExpressionDetails *details = openRichSheet(page);
    ASSERT_NE(details, nullptr);
    click(details->shareChip());
    ASSERT_TRUE(waitUntil([&] { return shareSheet.texts.size() == 1; }));
    // The text sent is the expression's share text followed directly by the website link. The link
    // is checked to be non-empty so the comparison really covers it.
    EXPECT_EQ(shareSheet.texts[0], ExpressionWidget::_getShareText(*cardOf(page, kRichId)->expression()) + AppSettings::get().websiteUrl);
    EXPECT_FALSE(AppSettings::get().websiteUrl.isEmpty());
}

struct ShareCase {
    const char *name;
    const char *locale;
    Expression::Fields fields;
    const char *text;
};

class ShareText : public ExpressionsScreen, public ::testing::WithParamInterface<ShareCase> {};

// Builds the Expression straight from its fields, so only the text-building method and the locale
// are tested, with no screen involved.
TEST_P(ShareText, HoldsTheSectionsInOrder)
{
    const ShareCase &c = GetParam();
    useLocale(QString::fromLatin1(c.locale));
    const Expression expression(c.fields);
    EXPECT_EQ(ExpressionWidget::_getShareText(expression), QString::fromUtf8(c.text));
}

// Fills every section, three translations and three examples among them, so the Rich case shows
// the order of all parts at once.
Expression::Fields richFields()
{
    Expression::Fields f;
    f.id = 1;
    f.word = QStringLiteral("дош");
    f.synonym = QStringLiteral("с1");
    f.synonym2 = QStringLiteral("с2");
    f.antonym = QStringLiteral("а");
    f.translation = QStringLiteral("п1/nдальше");
    f.example = QStringLiteral("e1/nx");
    f.translation2 = QStringLiteral("2. п2/ny");
    f.example2 = QStringLiteral("e2/nz");
    f.translation3 = QStringLiteral("п3/nw");
    f.example3 = QStringLiteral("e3/nv");
    return f;
}

Expression::Fields plainFields(bool withExample)
{
    Expression::Fields f;
    f.id = 2;
    f.word = QStringLiteral("дош");
    f.translation = QStringLiteral("п/nп");
    if (withExample)
        f.example = QStringLiteral("e/nx");
    return f;
}

Expression::Fields wordOnly()
{
    Expression::Fields f;
    f.id = 3;
    f.word = QStringLiteral("дош");
    return f;
}

// Only a French translation besides the base one, so English must fall back to the base text while
// French picks its own.
Expression::Fields englishMissing()
{
    Expression::Fields f = plainFields(false);
    f.translationFr = QStringLiteral("fr");
    return f;
}

// The synonyms and the antonym follow the word, each tagged in parentheses. Every section ends
// with a blank line, so even a word alone gives "дош\n\n".
INSTANTIATE_TEST_SUITE_P(
    Expressions, ShareText,
    ::testing::Values(
        // The first translation keeps its markers; the first example comes before the
        // second translation, whose "2." stays.
        ShareCase{"Rich", "ru", richFields(),
                  "дош\n\nс1 (synonym)\n\nс2 (synonym)\n\nа (antonym)\n\nп1/nдальше\n\ne1\n\nx\n\n2. п2\n\ny\n\ne2\n\nz\n\nп3\n\nw\n\ne3/nv\n\n"},
        // Without a second translation the example comes last.
        ShareCase{"ExampleLast", "ru", plainFields(true), "дош\n\nп/nп\n\ne\n\nx\n\n"},
        ShareCase{"WordOnly", "ru", wordOnly(), "дош\n\n"},
        // English interface without an English translation: the base one.
        ShareCase{"EnglishFallsBack", "en", englishMissing(), "дош\n\nп/nп\n\n"},
        ShareCase{"FrenchChosen", "fr", englishMissing(), "дош\n\nfr\n\n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ExpressionsScreen, InformationSheetDescribesTheDictionary)
{
    OrlevantPage *page = openPage();
    waitForCards(page, 80);
    // The entrance is awaited so the info button is in place and at rest when clicked.
    waitForEntrance(page);
    click(page->findChild<QAbstractButton *>(QStringLiteral("infoButton")));
    ASSERT_EQ(screen->topName(), QStringLiteral("orlevantInformation"));
    QWidget *sheet = screen->top()->content();
    EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("infoTitle"))->text(), localization::tr(QStringLiteral("orlevantInfoTitle")));
    EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("infoPrefixes"))->text(), localization::tr(QStringLiteral("orlevantInfoPrefixes")));
    // The information sheet opens at about 0.3 of the navigator's height, within 2 px.
    EXPECT_NEAR(sheet->height(), screen->navigator->height() * 0.3, 2);
    testing_support::saveScreenshot(screen->root.get(), QStringLiteral("expressions_information"));
    // The back arrow under the sheet pops the screen once the sheet is closed.
    screen->navigator->pop();
    click(page->findChild<QAbstractButton *>(QStringLiteral("backButton")));
    EXPECT_EQ(screen->topName(), QStringLiteral("/"));
}

} // namespace
