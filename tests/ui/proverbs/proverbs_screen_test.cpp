// The proverbs screen over the embedded dictionary and back end: paging to the end, a
// letter touched, the card's translation and shared text in each interface language,
// a save that does not wait and a removal that asks first.
#include "lib/core/app_settings.h"
#include "lib/dictionnaries/proverbs_dozazo/proverb_screen.h"
#include "lib/dictionnaries/proverbs_dozazo/proverb_widget.h"
#include "lib/dictionnaries/orlevant_dozazo/widgets/entry_parts.h"
#include "tests/support/embedded_dictionary_fixture.h"
#include "tests/support/test_gate.h"
#include "tests/ui/expressions/screen_root.h"

#include <qcoro/qcorosignal.h>

using namespace screen_test;

namespace {

using Row = std::pair<QString, QVariantMap>;

// 43 proverbs under "Д", then two under "Ӏ".
constexpr int kUnderD = 43;
constexpr int kAll = kUnderD + 2;
constexpr qint64 kTranslatedId = 900; // Russian and English
constexpr qint64 kRussianOnlyId = 901;

// Builds the rows of the embedded "kicanash" table: 43 proverbs with ids 1 to 43, then the two
// with ids 900 and 901. Zero-padding the number to three digits gives texts such as "Дика 007", so
// each text is distinct and the tests can name the first one "Дика 000" and the one at row 40
// "Дика 040".
std::vector<Row> dictionaryRows()
{
    std::vector<Row> rows;
    for (int i = 0; i < kUnderD; ++i)
        rows.push_back({"kicanash", {{"id", i + 1}, {"kic", QStringLiteral("Дика %1").arg(i, 3, 10, QLatin1Char('0'))},
                                     {"translation_ru", QStringLiteral("хорошо %1").arg(i)}}});
    rows.push_back({"kicanash", {{"id", kTranslatedId}, {"kic", QStringLiteral("Ӏилма – серло ю")},
                                 {"translation_ru", QStringLiteral("Знание – свет")}, {"translation_en", QStringLiteral("Knowledge is light")}}});
    // Has no "translation_en", so in English its card shows no translation.
    rows.push_back({"kicanash", {{"id", kRussianOnlyId}, {"kic", QStringLiteral("Ӏаьржа буьйса")}, {"translation_ru", QStringLiteral("Тёмная ночь")}}});
    return rows;
}

class ProverbsScreen : public ::testing::Test {
protected:
    // Runs once per suite, before its first test, so every test reads the same embedded dictionary
    // and back-end plugins.
    static void SetUpTestSuite()
    {
        useEmbeddedDictionary(QStringLiteral("proverbs.sqlite"), dictionaryRows());
        registerBackEndPlugins();
    }

    // Resets the favourites held in memory so saves made by an earlier test cannot turn a chip to
    // "saved". Also gives each test a fresh screen root whose registry provides the ProverbBloc.
    void SetUp() override
    {
        useLocale(QStringLiteral("en"));
        Globals::userFavourites() = UserFavourites::empty();
        signIn();
        screen = std::make_unique<ScreenRoot>([](bloc::ProviderRegistry &r) { r.provide<ProverbBloc>(); });
    }
    // Destroys the screen while still signed in, then handles the events still queued so none run
    // during the next test.
    void TearDown() override
    {
        screen.reset();
        signOut();
        QCoreApplication::processEvents();
    }

    // The bloc comes from the root's registry, so it stays the same object across pages pushed and
    // popped on this screen.
    ProverbBloc *holder() const { return screen->root->registry().lookup<ProverbBloc>(); }

    // Pushes a new page at "/proverbs" and handles queued events once so the push has taken effect
    // before the caller looks at the page.
    ProverbPage *openPage()
    {
        auto *page = new ProverbPage;
        screen->navigator->pushPage(page, QStringLiteral("/proverbs"));
        QCoreApplication::processEvents();
        return page;
    }
    // The texts the list shows, in order: its entries, each card made now checked
    // against its entry (the others are made as they come near).
    static QStringList texts(const ProverbPage *page)
    {
        QStringList shown;
        for (const auto &entry : page->list()->entries())
            shown << entry->kic();
        // Only rows already built have a card. If a built row lies past the entries,
        // shown.value(row) is an empty string and the check fails.
        for (int row : page->list()->scrollArea()->builtRows()) {
            ProverbWidget *card = page->list()->cardAt(row);
            EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("proverbText"))->text(), shown.value(row));
        }
        return shown;
    }
    static void waitForCards(const ProverbPage *page, int count)
    {
        // The streamed message reports the count actually reached when the wait gives up.
        ASSERT_TRUE(waitUntil([&] { return page->list()->entryCount() == count; })) << "shown: " << page->list()->entryCount();
        // The rows around the view are built over the next events.
        ASSERT_TRUE(waitUntil([&] { return !page->list()->scrollArea()->hasPendingRows(); }));
        EXPECT_FALSE(page->list()->cards().empty());
        // Fails if more than 40 cards exist, because cards must be built only near the view and
        // not for the whole list.
        EXPECT_LE(int(page->list()->cards().size()), 40) << "cards are made near the view only";
    }
    static void waitForEntrance(const ProverbPage *page)
    {
        // Done once no card's parent widget still carries a graphics effect. The events handled
        // afterwards let screenshots see the final painting.
        ASSERT_TRUE(waitUntil([&] {
            for (ProverbWidget *card : page->list()->cards())
                if (card->parentWidget()->graphicsEffect())
                    return false;
            return true;
        }));
        QCoreApplication::processEvents();
    }
    // Waits until the bloc runs no handler, so a state read afterwards is not replaced by one
    // still being computed.
    void settle() { ASSERT_TRUE(waitUntil([&] { return holder()->runningHandlers() == 0; })); }
    // The card of the entry, scrolled into view.
    static ProverbWidget *cardOf(const ProverbPage *page, qint64 id)
    {
        const auto &entries = page->list()->entries();
        for (std::size_t row = 0; row < entries.size(); ++row)
            if (entries[row]->id() == id) {
                page->list()->scrollArea()->scrollToRow(int(row), LazyListView::ScrollHint::EnsureVisible);
                return page->list()->cardAt(int(row));
            }
        return nullptr;
    }
    // Shows the letter "Ӏ", whose two proverbs are the translated ones.
    void showPalochka(ProverbPage *page)
    {
        // Waits for the first page of 40 so the letter touch does not race the initial load.
        waitForCards(page, 40);
        touchLetter(page->letterIndex(), QStringLiteral("Ӏ"));
        waitForCards(page, 2);
    }
    static QString chipText(const ProverbWidget *card) { return card->saveChip()->text(); }

    std::unique_ptr<ScreenRoot> screen;
};

TEST_F(ProverbsScreen, PagesUntilTheEndOfTheList)
{
    ProverbPage *page = openPage();
    // The first page holds 40 entries; the loading row says more can follow.
    waitForCards(page, 40);
    EXPECT_TRUE(page->list()->showsLoadingRow());
    EXPECT_EQ(texts(page).first(), QStringLiteral("Дика 000"));
    waitForEntrance(page);
    testing_support::saveScreenshot(screen->root.get(), QStringLiteral("proverbs_list_dark"));

    // Scrolling to the end fetches the rest: 40 + 5 = 45 entries.
    scrollToEnd(page->list()->scrollArea());
    waitForCards(page, kAll);
    settle();
    EXPECT_EQ(texts(page).at(40), QStringLiteral("Дика 040"));
    // The loading row is still there with all 45 entries shown. Only a further scroll to the end
    // removes it and leaves the state with hasReachedMax set.
    EXPECT_TRUE(page->list()->showsLoadingRow());

    scrollToEnd(page->list()->scrollArea());
    ASSERT_TRUE(waitUntil([&] { return !page->list()->showsLoadingRow(); }));
    settle();
    const auto *state = std::get_if<proverbs::ProverbSuccess>(&holder()->state());
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->hasReachedMax);
    const QStringList all = texts(page);
    // 45 distinct texts means paging added no entry twice.
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), kAll);

    // Switches back to dark after the light screenshot so the theme matches the one the test began
    // with.
    screen->useTheme(AppTheme::Light);
    testing_support::saveScreenshot(screen->root.get(), QStringLiteral("proverbs_list_end_light"));
    screen->useTheme(AppTheme::Dark);
}

TEST_F(ProverbsScreen, LetterTouchedShowsItsEntriesFromTheTop)
{
    ProverbPage *page = openPage();
    // Loads all 45 first so each letter touch replaces a full list rather than the first page.
    waitForCards(page, 40);
    scrollToEnd(page->list()->scrollArea());
    waitForCards(page, kAll);

    const struct {
        const char *letter;
        int count;
    } cases[] = {{"Ӏ", 2}, {"Д", kUnderD}};
    for (const auto &c : cases) {
        const QString letter = QString::fromUtf8(c.letter);
        SCOPED_TRACE(c.letter);
        touchLetter(page->letterIndex(), letter);
        // Checks the first text as well as the count, because the old list can be replaced in
        // steps.
        ASSERT_TRUE(waitUntil([&] {
            const QStringList shown = texts(page);
            return shown.size() == c.count && shown.first().startsWith(letter);
        }));
        for (const QString &t : texts(page))
            EXPECT_TRUE(t.startsWith(letter)) << t.toStdString();
        // The letter's entries are shown from the top, not at the position of the longer list.
        EXPECT_EQ(page->list()->scrollArea()->verticalScrollBar()->value(), 0);
        // Fewer than a page of 80: the letter's list is complete.
        EXPECT_FALSE(page->list()->showsLoadingRow());
        settle();
        const auto *state = std::get_if<proverbs::ProverbsByLetterSuccess>(&holder()->state());
        ASSERT_NE(state, nullptr);
        EXPECT_TRUE(state->hasReachedMax);
    }
}

// The second page starts from the 40 entries the bloc already holds. Its opening fetch appends the
// other five, and the view still starts at the top.
TEST_F(ProverbsScreen, OpeningAgainAppendsTheNextPage)
{
    ProverbPage *first = openPage();
    waitForCards(first, 40);
    screen->navigator->pop();
    QCoreApplication::processEvents();
    ProverbPage *again = openPage();
    waitForCards(again, kAll);
    EXPECT_EQ(again->list()->scrollArea()->verticalScrollBar()->value(), 0);
}

// An empty string means the card must hide its translation label, and the shared text carries
// nothing between its separators.
struct LanguageCase {
    const char *locale;
    const char *translated;   // what the translated proverb's card shows under its text
    const char *russianOnly;  // the same for the proverb with only a Russian translation
};

class CardLanguage : public ProverbsScreen, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(CardLanguage, ShowsAndSharesTheTranslationOfTheInterfaceLanguage)
{
    // Switches the locale before the page is opened, so the cards are built in that interface
    // language.
    const LanguageCase &c = GetParam();
    useLocale(QString::fromLatin1(c.locale));
    RecordingShareSheet shareSheet;
    ProverbPage *page = openPage();
    showPalochka(page);
    const QString link = AppSettings::get().websiteUrl;
    QStringList expectedShares;
    const std::pair<qint64, const char *> cards[] = {{kTranslatedId, c.translated}, {kRussianOnlyId, c.russianOnly}};
    for (const auto &[id, translation] : cards) {
        SCOPED_TRACE(id);
        ProverbWidget *card = cardOf(page, id);
        ASSERT_NE(card, nullptr);
        QLabel *label = card->findChild<QLabel *>(QStringLiteral("proverbTranslation"));
        // The label is visible exactly when a translation is expected for this locale.
        EXPECT_EQ(label->isVisible(), *translation != '\0');
        if (*translation) {
            EXPECT_EQ(label->text(), QString::fromUtf8(translation));
        }
        EXPECT_EQ(chipText(card), localization::tr(QStringLiteral("save")));
        EXPECT_EQ(card->shareChip()->text(), localization::tr(QStringLiteral("share")));
        click(card->shareChip());
        // Shared text is the proverb, a blank line, the translation (possibly empty), a blank line
        // and the website link. For example, for id 900 in English: "Ӏилма – серло ю\n\nKnowledge
        // is light\n\n" followed by the link.
        expectedShares << card->proverb()->kic() + QStringLiteral("\n\n") + QString::fromUtf8(translation) + QStringLiteral("\n\n") + link;
    }
    // Shares are recorded asynchronously, so the test waits for both before comparing order and
    // content.
    ASSERT_TRUE(waitUntil([&] { return shareSheet.texts.size() == 2; }));
    EXPECT_EQ(shareSheet.texts, expectedShares);
    // Screenshots are taken for one locale only, to keep one picture per theme.
    if (QLatin1String(c.locale) == QLatin1String("en")) {
        testing_support::saveScreenshot(screen->root.get(), QStringLiteral("proverbs_letter_dark"));
        screen->useTheme(AppTheme::Light);
        testing_support::saveScreenshot(screen->root.get(), QStringLiteral("proverbs_letter_light"));
        screen->useTheme(AppTheme::Dark);
    }
}

// English shows only the English translation, so id 901 has none. French shows neither. "ru" and
// "no" both show the Russian text for both cards. The locale code names each instantiated test.
INSTANTIATE_TEST_SUITE_P(Locales, CardLanguage,
                         ::testing::Values(LanguageCase{"en", "Knowledge is light", ""}, LanguageCase{"fr", "", ""},
                                           LanguageCase{"ru", "Знание – свет", "Тёмная ночь"},
                                           LanguageCase{"no", "Знание – свет", "Тёмная ночь"}),
                         [](const auto &info) { return std::string(info.param.locale); });

// Stands in for the functions: records each call and answers once the gate is open.
class GatedFunctions {
public:
    // Replaces the cloud-functions channel handler for the lifetime of this object, so every call
    // made by the screen comes here.
    GatedFunctions()
    {
        engine::MethodChannel(QString(channels::kCloudFunctions)).setMethodCallHandler([this](engine::MethodCall call) {
            return answer(std::move(call));
        });
    }
    // Opens the gate first so any call still waiting can finish before the handler is restored.
    ~GatedFunctions()
    {
        gate.open();
        restoreFunctions();
    }
    QStringList names;
    QList<QVariantMap> payloads;
    TestGate gate;

private:
    // Records the name and data before waiting, so the test sees a call while it is still
    // unanswered. When the gate is already open the call answers at once.
    QCoro::Task<QVariant> answer(engine::MethodCall call)
    {
        names << call.argument(QStringLiteral("name")).toString();
        payloads << call.argument(QStringLiteral("data")).toMap();
        if (!gate.isOpen())
            co_await qCoro(&gate, &TestGate::opened);
        co_return QVariant();
    }
};

TEST_F(ProverbsScreen, SaveDoesNotWaitAndRemovalAsksFirst)
{
    // Declared before the page so the channel is already answering when the screen first calls a
    // function.
    GatedFunctions functions;
    ProverbPage *page = openPage();
    showPalochka(page);
    ProverbWidget *card = cardOf(page, kTranslatedId);
    const QString id = QString::number(kTranslatedId);

    // Saved on screen and in memory while the function has not answered.
    click(card->saveChip());
    // The chip reads "saved" while the function call is still held at the closed gate.
    EXPECT_EQ(chipText(card), localization::tr(QStringLiteral("saved")));
    EXPECT_TRUE(card->proverb()->isSaved());
    EXPECT_TRUE(Globals::userFavourites().contains(UserFavourites::Proverbs, id));
    ASSERT_TRUE(waitUntil([&] { return functions.names.size() == 1; }));
    EXPECT_EQ(functions.names[0], QStringLiteral("saveUserFavourite"));
    const QVariantMap payload{{QStringLiteral("userEmail"), kEmail}, {QStringLiteral("typeOfFavourite"), QVariant::fromValue<qint64>(4)},
                              {QStringLiteral("id"), id}};
    EXPECT_EQ(functions.payloads[0], payload);

    // A second tap asks; cancelling keeps the proverb saved and sends nothing.
    click(card->saveChip());
    // A tap on a saved proverb opens a confirmation dialog instead of removing it.
    ASSERT_TRUE(waitUntil([&] { return dialogButton(*screen, kRemoveFavouriteCancelName) != nullptr; }));
    testing_support::saveScreenshot(screen->root.get(), QStringLiteral("proverb_remove_confirmation"));
    click(dialogButton(*screen, kRemoveFavouriteCancelName));
    // The dialog has closed once the top route is a page again.
    ASSERT_TRUE(waitUntil([&] { return screen->top()->kind() == router::RouteKind::Page; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(chipText(card), localization::tr(QStringLiteral("saved")));
    EXPECT_TRUE(Globals::userFavourites().contains(UserFavourites::Proverbs, id));
    // Cancelling sent no call: still only the save.
    EXPECT_EQ(functions.names.size(), 1);

    // Confirming removes it at once; the removal reaches the back end after the save.
    click(card->saveChip());
    ASSERT_TRUE(waitUntil([&] { return dialogButton(*screen, kRemoveFavouriteConfirmName) != nullptr; }));
    click(dialogButton(*screen, kRemoveFavouriteConfirmName));
    ASSERT_TRUE(waitUntil([&] { return chipText(card) == localization::tr(QStringLiteral("save")); }));
    EXPECT_FALSE(card->proverb()->isSaved());
    EXPECT_FALSE(Globals::userFavourites().contains(UserFavourites::Proverbs, id));
    // Opening the gate lets the held save answer; the removal call that follows carries the same
    // payload as the save.
    functions.gate.open();
    ASSERT_TRUE(waitUntil([&] { return functions.names.size() == 2; }));
    EXPECT_EQ(functions.names[1], QStringLiteral("unSaveUserFavourite"));
    EXPECT_EQ(functions.payloads[1], payload);
}

TEST_F(ProverbsScreen, SaveAndRemovalReachTheBackEnd)
{
    // No gated functions here, so calls go to the restored handler and the stored favourites can
    // be read back.
    ProverbPage *page = openPage();
    showPalochka(page);
    const QString id = QString::number(kRussianOnlyId);
    ProverbWidget *card = cardOf(page, kRussianOnlyId);
    click(card->saveChip());
    ASSERT_TRUE(waitUntil([&] { return storedFavourites(QStringLiteral("proverbs")) == QStringList{id}; }));
    // An empty snack bar means no error message followed the save.
    EXPECT_TRUE(screen->snackBarText().isEmpty()) << screen->snackBarText().toStdString();

    // A card built later reads the saved flag from the favourites held in memory.
    touchLetter(page->letterIndex(), QStringLiteral("Д"));
    waitForCards(page, kUnderD);
    touchLetter(page->letterIndex(), QStringLiteral("Ӏ"));
    waitForCards(page, 2);
    card = cardOf(page, kRussianOnlyId);
    EXPECT_EQ(chipText(card), localization::tr(QStringLiteral("saved")));
    EXPECT_EQ(chipText(cardOf(page, kTranslatedId)), localization::tr(QStringLiteral("save")));

    click(card->saveChip());
    ASSERT_TRUE(waitUntil([&] { return dialogButton(*screen, kRemoveFavouriteConfirmName) != nullptr; }));
    click(dialogButton(*screen, kRemoveFavouriteConfirmName));
    // The stored favourites become empty only after the removal was confirmed.
    ASSERT_TRUE(waitUntil([&] { return storedFavourites(QStringLiteral("proverbs")).isEmpty(); }));
    EXPECT_EQ(chipText(card), localization::tr(QStringLiteral("save")));
}

TEST_F(ProverbsScreen, InformationSheetDescribesTheCollection)
{
    ProverbPage *page = openPage();
    waitForCards(page, 40);
    waitForEntrance(page);
    // The info button opens a sheet named "kicanashInformation" on top of the page.
    click(page->findChild<QAbstractButton *>(QStringLiteral("infoButton")));
    ASSERT_EQ(screen->topName(), QStringLiteral("kicanashInformation"));
    QWidget *sheet = screen->top()->content();
    EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("infoTitle"))->text(), localization::tr(QStringLiteral("kicanashInfoTitle")));
    // The sheet takes about 30% of the navigator's height, within 2 pixels.
    EXPECT_NEAR(sheet->height(), screen->navigator->height() * 0.3, 2);
    testing_support::saveScreenshot(screen->root.get(), QStringLiteral("proverbs_information"));
    // Pops the sheet first, then the back button leaves the page and returns to "/".
    screen->navigator->pop();
    click(page->findChild<QAbstractButton *>(QStringLiteral("backButton")));
    EXPECT_EQ(screen->topName(), QStringLiteral("/"));
}

} // namespace
