// The entry cards and their bookmark, driven with the mouse offscreen: the pieces of
// translation that are highlighted, the HTML that survives the allow-list, the badges,
// the expansion, and saving and removing favourites against the embedded functions.
#include "backend/documents/document_store.h"
#include "engine/engine.h"
#include "engine/plugin_registry.h"
#include "lib/core/utils/utils.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/build_abstract_word.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/build_custom_word.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/build_dunhaver_word.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/build_tarkun_word.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/build_verse.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/word_save_button.h"
#include "lib/dictionnaries/widgets/remove_from_favourites_dialog.h"
#include "lib/dictionnaries/widgets/rich_text.h"
#include "plugins/cloud_functions/cloud_functions_plugin.h"
#include "tests/ui/entry_cards/cards_test_support.h"

#include <QPushButton>
#include <QVBoxLayout>

using cards_test::shownBy;
using testing_support::run;
using testing_support::saveScreenshot;
using testing_support::waitUntil;

namespace {

// ---- getTermWithDiacritics ---------------------------------------------------------

struct TermCase {
    // Printed with a failing case to name it.
    const char *what;
    QString translation;
    QString query;
    QString term;
};

class TermWithDiacritics : public ::testing::TestWithParam<TermCase> {};

// getTermWithDiacritics returns the whitespace-separated piece of the translation that contains
// the query once marks are removed. If no piece contains it, the query itself is returned. The
// comparison is case-sensitive, and й and ё are not reduced to и and е.
TEST_P(TermWithDiacritics, FindsThePieceAsWritten)
{
    const TermCase &c = GetParam();
    EXPECT_EQ(BuildTarkunWordWidget::getTermWithDiacritics(c.translation, c.query), c.term) << c.what;
}

// For example, "cafe café cafeteria" with query "caf" first picks "cafe". "café" strips to the
// same "cafe", so it replaces the choice. "cafeteria" strips to something else, so the result is
// "café". In the й case, "мой" does not contain "мои", so the query comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cards, TermWithDiacritics,
    ::testing::Values(
        TermCase{"a combining stress mark inside the word", QStringLiteral("вре\u0301мя года"), QStringLiteral("время"),
                 QStringLiteral("вре\u0301мя")},
        TermCase{"the first piece that contains the query wins", QStringLiteral("домик дома"), QStringLiteral("дом"),
                 QStringLiteral("домик")},
        TermCase{"a later piece of the same plain form replaces the value in place",
                 QStringLiteral("cafe café cafeteria"), QStringLiteral("caf"), QStringLiteral("café")},
        TermCase{"accented Latin letters compare by their base letter", QStringLiteral("naïve"), QStringLiteral("naive"),
                 QStringLiteral("naïve")},
        TermCase{"й is a letter of its own", QStringLiteral("мой дом"), QStringLiteral("мои"), QStringLiteral("мои")},
        TermCase{"ё is a letter of its own", QStringLiteral("ёж"), QStringLiteral("еж"), QStringLiteral("еж")},
        TermCase{"a piece glued to markup keeps it", QStringLiteral("<i>слово</i> речь"), QStringLiteral("слово"),
                 QStringLiteral("<i>слово</i>")},
        TermCase{"letter case counts", QStringLiteral("Время"), QStringLiteral("время"), QStringLiteral("время")},
        TermCase{"no piece contains it: the query itself", QStringLiteral("ничего"), QStringLiteral("дом"),
                 QStringLiteral("дом")}));

TEST(Diacritics, RemovesMarksButKeepsCyrillicLetters)
{
    // Combining marks are removed, including two stacked on one letter. й, Й, ё and Ё are kept
    // whole even though Unicode decomposes them into a base letter plus a mark. The palochka line
    // checks that a letter with no decomposition is left alone.
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("é"), QStringLiteral("e")},
        {QStringLiteral("ǖ"), QStringLiteral("u")}, // two marks on one letter
        {QStringLiteral("а\u0301"), QStringLiteral("а")},
        {QStringLiteral("йЙёЁ"), QStringLiteral("йЙёЁ")},
        {QStringLiteral("Ӏа"), QStringLiteral("Ӏа")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rich_text::removeDiacritics(c.in), c.out) << c.in.toStdString();
}

// ---- the allow-list and the highlighting -------------------------------------------

TEST(AllowList, KeepsFormattingAndDropsEverythingThatReachesOut)
{
    // The cases cover the allow-list rules. Tag names are lowercased and every attribute is
    // dropped. Links keep only their text, while images disappear. Style and script lose their
    // contents along with the tags. Stray < and > are escaped. Known and numeric entities stay,
    // but an unknown entity has its & escaped. Comments vanish with whatever they hold. <br/> is
    // normalised to <br>, and unknown tags are unwrapped to their text.
    const struct {
        QString html;
        QString kept;
    } cases[] = {
        {QStringLiteral("<b>bold</b> <i>it</i>"), QStringLiteral("<b>bold</b> <i>it</i>")},
        {QStringLiteral("<B onclick=\"x()\">y</B>"), QStringLiteral("<b>y</b>")},
        {QStringLiteral("<a href=\"http://example.org\">link</a>"), QStringLiteral("link")},
        {QStringLiteral("a<img src=\"http://example.org/p.png\">b"), QStringLiteral("ab")},
        {QStringLiteral("<img src=file:///etc/passwd/>t"), QStringLiteral("t")},
        {QStringLiteral("<style>p { color: red }</style>t"), QStringLiteral("t")},
        {QStringLiteral("<script>alert(1)</script>t"), QStringLiteral("t")},
        {QStringLiteral("<p style=\"background:url(http://example.org/x)\">t</p>"), QStringLiteral("<p>t</p>")},
        {QStringLiteral("a < b > c"), QStringLiteral("a &lt; b &gt; c")},
        {QStringLiteral("&amp; &nbsp; &#1071; &bogus;"), QStringLiteral("&amp; &nbsp; &#1071; &amp;bogus;")},
        {QStringLiteral("x<!-- <b>hidden</b> -->y"), QStringLiteral("xy")},
        {QStringLiteral("<br/>line"), QStringLiteral("<br>line")},
        {QStringLiteral("<unknown>t</unknown>"), QStringLiteral("t")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rich_text::sanitizeHtml(c.html), c.kept) << c.html.toStdString();
}

TEST(Highlight, MarksEveryOccurrenceWithoutRegardToCaseAndEscapesTheRest)
{
    // highlighted treats its input as text, never as markup, and bolds every non-overlapping match
    // regardless of case, scanning left to right. For example, "aaa" with term "aa" bolds the
    // first two letters and leaves the last "a" plain. An empty term bolds nothing. The doubled
    // blank must survive HTML layout. Case folding also applies to Cyrillic.
    const struct {
        QString text;
        QString term;
        QString shown;
        QStringList bold;
    } cases[] = {
        {QStringLiteral("Aba"), QStringLiteral("a"), QStringLiteral("Aba"), {QStringLiteral("A"), QStringLiteral("a")}},
        {QStringLiteral("aaa"), QStringLiteral("aa"), QStringLiteral("aaa"), {QStringLiteral("aa")}},
        {QStringLiteral("a < b"), QStringLiteral("b"), QStringLiteral("a < b"), {QStringLiteral("b")}},
        {QStringLiteral("<b>x</b>"), QStringLiteral("x"), QStringLiteral("<b>x</b>"), {QStringLiteral("x")}},
        {QStringLiteral("two  blanks"), QString(), QStringLiteral("two  blanks"), {}},
        {QStringLiteral("Дом и ДОМ"), QStringLiteral("дом"), QStringLiteral("Дом и ДОМ"), {QStringLiteral("Дом"), QStringLiteral("ДОМ")}},
    };
    for (const auto &c : cases) {
        // A fresh label for each case, so no format or text carries over between cases.
        QLabel label;
        label.setTextFormat(Qt::RichText);
        label.setText(rich_text::highlighted(c.text, c.term));
        const auto shown = shownBy(&label);
        EXPECT_EQ(shown.text, c.shown) << c.text.toStdString();
        EXPECT_EQ(shown.bold, c.bold) << c.text.toStdString();
    }
}

// ---- the cards ---------------------------------------------------------------------

class Cards : public ::testing::Test {
protected:
    // Runs once for the suite, before any card builds its captions.
    static void SetUpTestSuite() { cards_test::useEnglish(); }

    // Each test gets a new window. Cards are stacked in a margin-free column that ends in a
    // stretch, which keeps them packed at the top.
    void SetUp() override
    {
        window = std::make_unique<cards_test::ThemedRoot>();
        column = new QVBoxLayout(window->page);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addStretch(1);
    }

    template<typename W>
    W *place(W *card)
    {
        // Inserting at count() - 1 puts each card just above the trailing stretch, so cards appear
        // in the order they were placed.
        column->insertWidget(column->count() - 1, card);
        card->show();
        // Lets layout settle, so sizes read right after placing are real.
        QCoreApplication::processEvents();
        return card;
    }

    // Clicks the centre of the header, then checks the card is expanded with a visible body. The
    // null test is folded into the last check so a missing body fails without being dereferenced.
    static WordCardFrame *open(WordCardFrame *card)
    {
        QTest::mouseClick(card->header(), Qt::LeftButton, {}, card->header()->rect().center());
        EXPECT_TRUE(card->isExpanded());
        EXPECT_NE(card->body(), nullptr);
        EXPECT_TRUE(card->body() && card->body()->isVisible());
        return card;
    }

    std::unique_ptr<cards_test::ThemedRoot> window;
    QVBoxLayout *column = nullptr;
};

TEST_F(Cards, BadgesFollowTheKindAndTheCaller)
{
    using cards_test::custom;
    using cards_test::dunhaver;
    using cards_test::tarkun;
    // Each case makes the widget it owns; the card is that widget or the one inside it.
    using Owned = std::unique_ptr<QWidget>;
    // A wrapper yields its inner card; otherwise the widget itself must be the card. Anything else
    // gives null, which the ASSERT below reports.
    const auto cardOf = [](QWidget *widget) {
        auto *wrapper = qobject_cast<BuildWordWidget *>(widget);
        return wrapper ? wrapper->card() : qobject_cast<WordCardFrame *>(widget);
    };
    // BuildWordWidget shows the dictionary's badge, and the per-dictionary list cards show none. A
    // custom word shows "L" even when no badge is asked for.
    const struct {
        const char *what;
        std::function<Owned()> make;
        QString badge;
    } cases[] = {
        {"first dictionary through BuildWordWidget", [] { return Owned(new BuildWordWidget(tarkun(1, "дош", "слово"), std::nullopt)); }, "Tarkun"},
        {"second dictionary through BuildWordWidget", [] { return Owned(new BuildWordWidget(dunhaver(2, "дош", "слово"), std::nullopt)); }, "Dunhaver"},
        {"custom word through BuildWordWidget", [] { return Owned(new BuildWordWidget(custom(3, "дош", "слово"), std::nullopt)); }, "L"},
        {"first dictionary in its list", [] { return Owned(new BuildTarkunWordWidget(tarkun(1, "дош", "слово"))); }, ""},
        {"second dictionary in its list", [] { return Owned(new BuildDunhaverWordWidget(dunhaver(2, "дош", "слово"))); }, ""},
        {"custom word without a badge asked", [] { return Owned(new BuildCustomWordWidget(custom(3, "дош", "слово"), std::nullopt, false)); }, "L"},
    };
    for (const auto &c : cases) {
        // The widget is destroyed at the end of each iteration and is never placed in the window.
        const Owned widget = c.make();
        WordCardFrame *card = cardOf(widget.get());
        ASSERT_NE(card, nullptr) << c.what;
        EXPECT_EQ(card->badge(), c.badge) << c.what;
        EXPECT_EQ(card->word(), QStringLiteral("дош")) << c.what;
        EXPECT_FALSE(card->isExpanded()) << c.what;
        // The body is null until first opening, so a closed card has built no translation label.
        EXPECT_EQ(card->body(), nullptr) << c.what << ": the opened part is made on the first opening";
    }
    // BuildWordWidget picks the card of the kind.
    EXPECT_NE(qobject_cast<BuildDunhaverWordWidget *>(BuildWordWidget(dunhaver(2, "a", "b"), std::nullopt).card()), nullptr);
    EXPECT_NE(qobject_cast<BuildCustomWordWidget *>(BuildWordWidget(custom(2, "a", "b"), std::nullopt).card()), nullptr);
    EXPECT_NE(qobject_cast<BuildTarkunWordWidget *>(BuildWordWidget(tarkun(2, "a", "b"), std::nullopt).card()), nullptr);
}

TEST_F(Cards, ClickOpensAndClosesTheCard)
{
    // The translation mixes bold and italic. Once open, the reader sees plain words with "чёрный"
    // bold, while the label's HTML still carries the <i> tag.
    auto *card = place(new BuildTarkunWordWidget(cards_test::tarkun(1, "Ӏаьржа", "<b>чёрный</b>, <i>тёмный</i>")));
    const int closedHeight = card->height();
    // The spy exists before opening, so both the opening and the closing are counted, giving 2.
    QSignalSpy toggled(card, &WordCardFrame::expandedChanged);
    open(card);
    QCoreApplication::processEvents();
    EXPECT_GT(card->height(), closedHeight);
    EXPECT_NE(card->saveButton(), nullptr);
    EXPECT_TRUE(card->saveButton()->isVisible());
    const auto shown = shownBy(card->body());
    EXPECT_EQ(shown.text, QStringLiteral("чёрный, тёмный"));
    EXPECT_EQ(shown.bold, QStringList{QStringLiteral("чёрный")});
    EXPECT_TRUE(card->body()->text().contains(QLatin1String("<i>")));
    // A second header click closes the card. The body is hidden but still exists, as the check
    // after it shows.
    QTest::mouseClick(card->header(), Qt::LeftButton, {}, card->header()->rect().center());
    EXPECT_FALSE(card->isExpanded());
    EXPECT_FALSE(card->body()->isVisible());
    EXPECT_EQ(toggled.count(), 2);
}

struct BodyCase {
    const char *what;
    std::function<WordCardFrame *()> make;
    QString text;       // what the reader sees
    QStringList bold;   // the runs drawn bold
};

// Reuses the Cards window and helpers, with one BodyCase per run.
class CardBodies : public Cards, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(CardBodies, ShowTheTranslationWithTheQueryHighlighted)
{
    const BodyCase &c = GetParam();
    WordCardFrame *card = place(c.make());
    open(card);
    const auto shown = shownBy(card->body());
    EXPECT_EQ(shown.text, c.text) << c.what;
    EXPECT_EQ(shown.bold, c.bold) << c.what;
    // Checks the raw label text, not the rendering, because a link or image could be invisible
    // once rendered yet still be present in the HTML.
    for (const char *forbidden : {"href", "<img", "<script", "<a "})
        EXPECT_FALSE(card->body()->text().contains(QLatin1String(forbidden))) << c.what << ": " << forbidden;
}

const QString kMarkedTranslation = QStringLiteral("<b>дом</b> и домик &amp; <i>дом</i>");
// Mixes allowed formatting with a stray "<", an entity, a link and an image. The expected text
// keeps the link's words, shows "<" literally and drops the image.
const QString kHtmlTranslation = QStringLiteral("<b>дом</b> a < b &amp; <a href=\"http://example.org\">домик</a><img src=\"x.png\">");

INSTANTIATE_TEST_SUITE_P(
    Cards, CardBodies,
    ::testing::Values(
        BodyCase{"HTML without a query keeps its formatting, not its links",
                 [] { return new BuildTarkunWordWidget(cards_test::tarkun(1, "цӀа", kHtmlTranslation)); },
                 QStringLiteral("дом a < b & домик"), {QStringLiteral("дом")}},
        BodyCase{"HTML under a query keeps its formatting, the term of the first piece highlighted",
                 [] { return new BuildTarkunWordWidget(cards_test::tarkun(1, "цӀа", kMarkedTranslation), QStringLiteral("доми")); },
                 QStringLiteral("дом и домик & дом"), {QStringLiteral("дом"), QStringLiteral("домик")}},
        BodyCase{"a < b under a query is text",
                 [] { return new BuildTarkunWordWidget(cards_test::tarkun(1, "цӀа", QStringLiteral("a < b")), QStringLiteral("b")); },
                 QStringLiteral("a < b"), {QStringLiteral("b")}},
        BodyCase{"a highlighted < is text as well",
                 [] { return new BuildTarkunWordWidget(cards_test::tarkun(1, "цӀа", QStringLiteral("a < b")), QStringLiteral("<")); },
                 QStringLiteral("a < b"), {QStringLiteral("<")}},
        BodyCase{"a query glued to markup highlights nothing",
                 [] { return new BuildTarkunWordWidget(cards_test::tarkun(1, "цӀа", QStringLiteral("<b>дом</b> и")), QStringLiteral("дом")); },
                 QStringLiteral("дом и"), {QStringLiteral("дом")}},
        BodyCase{"the stressed word is highlighted as written",
                 [] { return new BuildTarkunWordWidget(cards_test::tarkun(1, "хан", QStringLiteral("вре\u0301мя; вре\u0301мя")), QStringLiteral("время;")); },
                 QStringLiteral("вре\u0301мя; вре\u0301мя"), {QStringLiteral("вре\u0301мя;")}},
        BodyCase{"a query in no piece is highlighted wherever it occurs",
                 [] { return new BuildTarkunWordWidget(cards_test::tarkun(1, "хан", QStringLiteral("a <b>X</b> y")), QStringLiteral("x")); },
                 QStringLiteral("a X y"), {QStringLiteral("X")}},
        BodyCase{"the Latin l of a query is read as the palochka",
                 [] { return new BuildCustomWordWidget(cards_test::custom(1, "Ӏаж", QStringLiteral("Ӏаж — яблоко")), QStringLiteral("lаж")); },
                 QStringLiteral("Ӏаж — яблоко"), {QStringLiteral("Ӏаж")}},
        BodyCase{"a Latin query is highlighted as typed",
                 [] { return new BuildCustomWordWidget(cards_test::custom(1, "шура", QStringLiteral("молоко (milk)")), QStringLiteral("milk")); },
                 QStringLiteral("молоко (milk)"), {QStringLiteral("milk")}},
        BodyCase{"second dictionary without plural and example",
                 [] { return new BuildDunhaverWordWidget(cards_test::dunhaver(1, "дош", QStringLiteral("слово <не тег>"))); },
                 QStringLiteral("слово <не тег>"), {}},
        BodyCase{"second dictionary with plural and examples, each highlighted",
                 [] {
                     return new BuildDunhaverWordWidget(cards_test::dunhaver(1, "дош", QStringLiteral("дош: слово"), QStringLiteral("дешнаш"),
                                                                             QStringLiteral("дош ала")),
                                                        QStringLiteral("дош"));
                 },
                 QStringLiteral("дош: слово\nPlural: дешнаш\nExamples:\n\nдош ала"), {QStringLiteral("дош"), QStringLiteral("дош")}},
        BodyCase{"custom word as plain text", [] { return new BuildCustomWordWidget(cards_test::custom(1, "a", QStringLiteral("<b>x</b> & y"))); },
                 QStringLiteral("<b>x</b> & y"), {}}));

// A search result reads exactly as the same entry in the letter list: the same text
// with its blanks, its italics and bold kept, only the term added in bold.
TEST_F(Cards, AHighlightedCardReadsAsTheUnhighlightedOne)
{
    // The bold runs are compared joined, because a term inside a bold tag merges with it and the
    // split into runs may differ. In the third case the only piece containing "домик" is
    // "<p>домик</p>", tags included, so nothing gains bold. In the last two cases the highlight,
    // being case-blind, bolds both occurrences.
    const struct {
        const char *translation;
        const char *query;
        QStringList bold;
    } cases[] = {
        // The term is the first piece holding the query, as written ("свет," with its comma).
        {"<i>сущ.</i> <b>мир</b>, свет, вселенная", "свет", {"мир", "свет,"}},
        {"<i>сущ.</i>   мир ,  свет<br>вселенная", "мир", {"мир"}},
        {"<p>дом &amp; <i>до</i>мик</p> <p>домик</p>", "домик", {}},
        {"&laquo; мир &raquo; и&nbsp;мир", "мир", {"мир", "мир"}},
        {"мир <br> Мир", "мир", {"мир", "Мир"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.translation);
        auto entry = cards_test::tarkun(1, "дош", QString::fromUtf8(c.translation));
        auto *plain = place(new BuildTarkunWordWidget(entry));
        auto *marked = place(new BuildTarkunWordWidget(entry, QString::fromUtf8(c.query)));
        open(plain);
        open(marked);
        const auto before = shownBy(plain->body());
        const auto after = shownBy(marked->body());
        EXPECT_EQ(after.text, before.text);
        // A term inside a bold tag joins it in one bold run.
        EXPECT_EQ(after.bold.join(QString()), c.bold.join(QString()));
        EXPECT_EQ(marked->body()->text().count(QLatin1String("<i>")), plain->body()->text().count(QLatin1String("<i>")))
            << "the italics stay";
        // Each pair is deleted before the next, so the column holds only the final pair when the
        // screenshots are taken.
        delete plain;
        delete marked;
    }
    // Places a letter-list card and a search-result card for the same entry side by side and saves
    // them in both themes. Only the screenshots come out of this part; nothing is asserted on
    // them.
    auto *letterList = place(new BuildTarkunWordWidget(cards_test::tarkun(1, "дуьне", "<i>сущ.</i> <b>мир</b>, свет, вселенная")));
    auto *results = place(new BuildWordWidget(cards_test::tarkun(1, "дуьне", "<i>сущ.</i> <b>мир</b>, свет, вселенная"), QStringLiteral("свет")));
    open(letterList);
    open(results->card());
    QCoreApplication::processEvents();
    for (AppTheme theme : {AppTheme::Dark, AppTheme::Light}) {
        window->useTheme(theme);
        saveScreenshot(window->root.get(), QStringLiteral("card_highlighted_beside_unhighlighted_%1").arg(appThemeName(theme)));
    }
}

TEST_F(Cards, VerseShowsItsReferenceAndMarksTheQuery)
{
    // The query is marked regardless of case, while "&" and "<b>" in the verse show literally and
    // the reference follows in brackets. The highlight also carries a background colour. The bare
    // verse has neither query nor reference, so its label stays plain text.
    auto *verse = place(new BuildVerseWidget(Verse{QStringLiteral("Дела & дела <b>"), QStringLiteral("2:255")}, QStringLiteral("дела")));
    const auto shown = shownBy(verse->label());
    EXPECT_EQ(shown.text, QStringLiteral("Дела & дела <b> [2:255]"));
    EXPECT_EQ(shown.bold, (QStringList{QStringLiteral("Дела"), QStringLiteral("дела")}));
    EXPECT_TRUE(verse->label()->text().contains(QLatin1String("background-color")));
    BuildVerseWidget bare(Verse{QStringLiteral("Текст"), std::nullopt}, std::nullopt);
    EXPECT_EQ(shownBy(bare.label()).text, QStringLiteral("Текст"));
    EXPECT_EQ(bare.label()->textFormat(), Qt::PlainText);
}

TEST_F(Cards, Screenshots)
{
    using cards_test::custom;
    using cards_test::dunhaver;
    using cards_test::tarkun;
    // Mixes a closed first-dictionary card, an opened second-dictionary card with plural, example
    // and query, saved custom words and a verse. setExpanded opens cards without a click. Each
    // theme's screenshot must return a non-empty result.
    place(new BuildWordWidget(tarkun(1, "Ӏаьржа", "<b>чёрный</b>, <i>тёмный</i>"), std::nullopt));
    auto *opened = place(new BuildWordWidget(dunhaver(2, "дош", "слово", QStringLiteral("дешнаш"), QStringLiteral("Дош ала.")), QStringLiteral("дош")));
    place(new BuildWordWidget(custom(3, "компьютер", "computer", true), std::nullopt));
    auto *saved = place(new BuildWordWidget(custom(4, "кор", "окно", true), QStringLiteral("ок")));
    place(new BuildVerseWidget(Verse{QStringLiteral("Аллах — нет божества, кроме Него"), QStringLiteral("2:255")}, QStringLiteral("нет")));
    opened->card()->setExpanded(true);
    saved->card()->setExpanded(true);
    QCoreApplication::processEvents();
    for (AppTheme theme : {AppTheme::Dark, AppTheme::Light}) {
        window->useTheme(theme);
        QCoreApplication::processEvents();
        EXPECT_FALSE(saveScreenshot(window->root.get(), QStringLiteral("entry_cards_%1").arg(appThemeName(theme))).isEmpty());
    }
}

// ---- the bookmark ------------------------------------------------------------------

class SaveButton : public Cards {
protected:
    // The plugin registry is created once for the suite and the cloud functions plugin is
    // registered on it, so the bookmark's calls have embedded functions to reach. It is deleted in
    // TearDownTestSuite.
    static void SetUpTestSuite()
    {
        Cards::SetUpTestSuite();
        registry = new engine::BasicPluginRegistry(engine::Engine::instance()->messenger(), nullptr);
        plugins::CloudFunctionsPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("CloudFunctionsPlugin")));
    }
    static void TearDownTestSuite()
    {
        delete registry;
        registry = nullptr;
    }

    // Every document-store call now acts as one fixed signed-in user. The favourites are emptied,
    // so each test starts with nothing saved.
    void SetUp() override
    {
        Cards::SetUp();
        using backend::documents::Caller;
        backend::documents::DocumentStore::setCallerProvider(
            [] { return std::optional<Caller>(Caller(QStringLiteral("u1"), QStringLiteral("ana@x.org"), QStringLiteral("Ana"))); });
        Globals::signedInUser = SignedInUser{QStringLiteral("u1"), QStringLiteral("Ana"), QStringLiteral("ana@x.org"), QString()};
        Globals::userFavourites() = UserFavourites::empty();
    }
    void TearDown() override
    {
        // Let unawaited calls end before the next test changes the caller.
        QTest::qWait(50);
        backend::documents::DocumentStore::setCallerProvider({});
        Globals::signedInUser.reset();
        Globals::userFavourites() = UserFavourites::empty();
        Cards::TearDown();
    }

    // Reads the user's favourites document directly as the server caller and returns its ids as
    // strings. A document without an ids field gives an empty list.
    static QStringList storedIds(const QString &document)
    {
        using backend::documents::Caller;
        const auto snapshot = run(backend::documents::DocumentStore::shared().get(
            QStringLiteral("users/ana@x.org/favourites/") + document, Caller::server()));
        QStringList ids;
        for (const QVariant &v : snapshot.data.value(QStringLiteral("ids")).toList())
            ids << v.toString();
        return ids;
    }

    // Whether the bookmark is drawn filled: its middle has the icon's colour.
    static bool looksFilled(WordSaveButton *button)
    {
        // Samples a pixel two above the centre of a grab. The bookmark counts as filled when every
        // channel is within 40 of the palette's WindowText colour.
        const QImage image = button->grab().toImage();
        const QColor middle = image.pixelColor(QPoint(image.width() / 2, image.height() / 2 - 2));
        const QColor ink = button->palette().color(QPalette::WindowText);
        return qAbs(middle.red() - ink.red()) < 40 && qAbs(middle.green() - ink.green()) < 40 && qAbs(middle.blue() - ink.blue()) < 40;
    }

    static void tap(WordSaveButton *button) { QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center()); }

    QWidget *dialog() const
    {
        // Returns the top route's content only when that route is a dialog. Otherwise, including
        // when the test page is on top, it returns null.
        router::Route *top = window->navigator->top();
        return top && top->kind() == router::RouteKind::Dialog ? top->content() : nullptr;
    }
    void answerDialog(const char *buttonName)
    {
        // Waits for a visible dialog, checks its name and English texts, then clicks the named
        // button. A fatal assertion here only leaves this helper, not the calling test.
        ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr && dialog()->isVisible(); }));
        EXPECT_EQ(dialog()->objectName(), QLatin1String(kRemoveFavouriteDialogName));
        EXPECT_EQ(dialog()->findChild<QLabel *>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("Remove from favourites"));
        EXPECT_EQ(dialog()->findChild<QLabel *>(QStringLiteral("dialogContent"))->text(), QStringLiteral("Are you sure?"));
        auto *button = dialog()->findChild<QPushButton *>(QLatin1String(buttonName));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    static inline engine::BasicPluginRegistry *registry = nullptr;
};

TEST_F(SaveButton, SavingFillsTheBookmarkAtOnceForEachKind)
{
    // Each kind is paired with the type its button reports and the document it is stored under.
    const struct {
        std::function<WordCardFrame *()> make;
        int type;
        const char *document;
        qint64 id;
    } cases[] = {
        {[] { return new BuildTarkunWordWidget(cards_test::tarkun(11, "дош", "слово")); }, 1, "tarkun", 11},
        {[] { return new BuildDunhaverWordWidget(cards_test::dunhaver(12, "дош", "слово")); }, 2, "dunhaver", 12},
        {[] { return new BuildCustomWordWidget(cards_test::custom(13, "дош", "слово")); }, 6, "custom_words", 13},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.document);
        WordCardFrame *card = place(c.make());
        open(card);
        WordSaveButton *button = card->saveButton();
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->typeOfFavourite(), c.type);
        EXPECT_FALSE(button->isSaved());
        EXPECT_FALSE(looksFilled(button));
        tap(button);
        // Once saved, the in-memory favourites and the filled icon are checked before the back end
        // is. The store is then polled until the id appears.
        ASSERT_TRUE(waitUntil([&] { return button->isSaved(); }));
        // Changed in memory at the same moment, before the function answers.
        EXPECT_TRUE(Globals::userFavourites().contains(c.type, QString::number(c.id)));
        EXPECT_TRUE(looksFilled(button));
        EXPECT_EQ(dialog(), nullptr) << "saving asks nothing";
        EXPECT_TRUE(waitUntil([&] { return storedIds(QLatin1String(c.document)).contains(QString::number(c.id)); }))
            << "the back end got the save";
    }
}

TEST_F(SaveButton, RemovingAsksFirstAndOnlyRemoveRemoves)
{
    // The entry starts saved, both on itself and in the global favourites, so the bookmark is
    // drawn filled.
    auto entry = cards_test::tarkun(21, "дош", "слово", true);
    Globals::userFavourites().addFavourite(1, QStringLiteral("21"));
    WordCardFrame *card = place(new BuildTarkunWordWidget(entry));
    open(card);
    WordSaveButton *button = card->saveButton();
    ASSERT_TRUE(looksFilled(button));
    // Copied so the cancelled and dismissed attempts can be shown to leave the favourites exactly
    // equal.
    const UserFavourites before = Globals::userFavourites();

    // Cancel: nothing changes.
    tap(button);
    answerDialog(kRemoveFavouriteCancelName);
    // The next tap starts only after the dialog is gone and the button is idle.
    ASSERT_TRUE(waitUntil([&] { return dialog() == nullptr && !button->isBusy(); }));
    EXPECT_TRUE(entry->isSaved());
    EXPECT_TRUE(looksFilled(button));
    EXPECT_EQ(Globals::userFavourites(), before);

    // A click beside the dialog is no answer either.
    tap(button);
    ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }));
    // Popping the route stands in for dismissing the dialog without choosing, which must leave the
    // entry saved.
    window->navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return !button->isBusy(); }));
    EXPECT_TRUE(entry->isSaved());
    EXPECT_EQ(Globals::userFavourites(), before);

    // Remove: gone at once.
    tap(button);
    answerDialog(kRemoveFavouriteConfirmName);
    // After confirming, the entry, the in-memory favourites and the icon all show it removed, and
    // no dialog is left open.
    ASSERT_TRUE(waitUntil([&] { return !entry->isSaved(); }));
    EXPECT_FALSE(Globals::userFavourites().contains(1, QStringLiteral("21")));
    EXPECT_FALSE(looksFilled(button));
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(SaveButton, SaveAndConfirmedRemovalReachTheBackEnd)
{
    auto entry = cards_test::dunhaver(41, "дош", "слово");
    WordCardFrame *card = place(new BuildDunhaverWordWidget(entry));
    open(card);
    WordSaveButton *button = card->saveButton();
    tap(button);
    // Both save and confirmed removal are followed through to the stored document. Each step waits
    // for the button to settle first.
    ASSERT_TRUE(waitUntil([&] { return entry->isSaved() && !button->isBusy(); }));
    ASSERT_TRUE(waitUntil([&] { return storedIds(QStringLiteral("dunhaver")).contains(QStringLiteral("41")); }));
    tap(button);
    answerDialog(kRemoveFavouriteConfirmName);
    ASSERT_TRUE(waitUntil([&] { return !entry->isSaved(); }));
    EXPECT_FALSE(Globals::userFavourites().contains(2, QStringLiteral("41")));
    EXPECT_TRUE(waitUntil([&] { return !storedIds(QStringLiteral("dunhaver")).contains(QStringLiteral("41")); }));
}

TEST_F(SaveButton, DialogScreenshot)
{
    auto entry = cards_test::custom(31, "кор", "окно", true);
    WordCardFrame *card = place(new BuildCustomWordWidget(entry));
    open(card);
    // Tapping a saved custom word opens the removal dialog for the screenshot. It is then
    // cancelled and the button awaited, so no dialog or pending call is left for TearDown.
    tap(card->saveButton());
    ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr && dialog()->isVisible(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(saveScreenshot(window->root.get(), QStringLiteral("entry_cards_remove_dialog")).isEmpty());
    answerDialog(kRemoveFavouriteCancelName);
    ASSERT_TRUE(waitUntil([&] { return !card->saveButton()->isBusy(); }));
}

} // namespace
