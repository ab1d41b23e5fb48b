// The dictionary screen over the embedded sample dictionary, driven with keys and the
// mouse: the quiet time and normalisation of the search field, the path text searched
// at once, the back, Escape and system back rules, paging on scroll, the letter index
// and the information sheet; screenshots in the dark and the light theme.
#include "backend/dictionary/dictionary_database.h"
#include "backend/dictionary/dictionary_import.h"
#include "lib/alphabet_list_view/az_listview.h"
#include "lib/alphabet_list_view/index_bar.h"
#include "lib/core/theme/theme_cubit.h"
#include "lib/core/theme/theme_style.h"
#include "lib/core/utils/globals.h"
#include "lib/dictionnaries/orlevant_dozazo/bloc/orlevant_bloc.h"
#include "lib/dictionnaries/proverbs_dozazo/bloc/proverb_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/custom_word_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/dunhaver_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/screen/dozazo_screen.h"
#include "lib/dictionnaries/tarkun_dozazo/search_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/tarkun_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/build_abstract_word.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/dozazo_appbar.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/sliver_list_section.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/tarkun_list.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/word_tab_list.h"
#include "lib/dictionnaries/widgets/alphabitical_list.h"
#include "lib/dictionnaries/widgets/scroll_controller.h"
#include "lib/main/my_app.h"
#include "packages/bloc/bloc_provider.h"
#include "packages/localization/localization.h"
#include "packages/router/root_navigator.h"
#include "packages/supabase/supabase_client.h"
#include "tests/support/contrast.h"
#include "tests/support/test_support.h"
#include "tests/ui/focus_ring.h"
#include "tests/unit/search/loopback_http_server.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <deque>

using testing_support::run;
using testing_support::saveScreenshot;
using testing_support::waitUntil;

namespace {

// The character that the normaliser writes in place of the look-alike letters and digits, as the
// cases below show; QString(4, kPalochka) builds a run of four of it.
const QChar kPalochka(0x04C0);

// The process's dictionary client over the sample dictionary, with 150 more headwords
// under "Ш" so that the whole list has several pages.
void useSampleDictionary()
{
    // The file sits in the test data directory, and the inner block ends the DictionaryDatabase's
    // lifetime before the client is pointed at the same path.
    const QString path = QDir(testing_support::dataDirectory()).filePath(QStringLiteral("screen.sqlite"));
    {
        backend::dictionary::DictionaryDatabase db(path);
        // begin and commit wrap the sample load and all 150 inserts in one transaction, and
        // reindex runs only after the commit.
        db.begin();
        backend::dictionary::loadSampleDictionaries(db);
        for (int i = 0; i < 150; ++i) {
            // arg(i, 3, 10, '0') pads to three digits, so i = 7 gives "шура007" and i = 149 gives
            // "шура149"; all 150 words are distinct and sort in number order.
            const QString word = QStringLiteral("шура%1").arg(i, 3, 10, QLatin1Char('0'));
            // Ids run from 50000 to 50149; "word" and "word1" both hold the headword, and the
            // translation carries markup around a fixed word plus the number.
            QVariantMap row{{"id", 50000 + i}, {"word", word}, {"word1", word}, {"translate", QStringLiteral("<b>слово</b> %1").arg(i)}};
            db.insertRow(QStringLiteral("tarkun_dozazo"), row);
        }
        db.commit();
        db.reindex();
    }
    // The "local:" prefix before the file path points the process-wide client at this file, using
    // the key "anon".
    supabase::SupabaseClient::initialize(QStringLiteral("local:") + path, QStringLiteral("anon"));
}

// The real look-ups, with the term of every search written down (each search begins
// with the first dictionary's headwords).
class RecordingQueries : public SearchQueries {
public:
    // Wraps the queries from makeSupabaseSearchQueries and appends to a list it does not own, so
    // the list must outlive this object; the fixture passes its own `searches`.
    explicit RecordingQueries(QStringList *terms)
        : m_real(makeSupabaseSearchQueries())
        , m_terms(terms)
    {
    }
    QCoro::Task<WordList> searchTarkunWord(QString term) override
    {
        // Only this look-up records its term, so `searches` gains one entry per search that
        // reached the headword look-up, while a Latin word that goes only to translation leaves it
        // empty.
        m_terms->append(term);
        return m_real->searchTarkunWord(std::move(term));
    }
    // Every other look-up passes straight to the real queries without being recorded.
    QCoro::Task<WordList> searchDunhaverWord(QString t) override { return m_real->searchDunhaverWord(std::move(t)); }
    QCoro::Task<WordList> searchCustomWord(QString t) override { return m_real->searchCustomWord(std::move(t)); }
    QCoro::Task<WordList> searchTarkunWordBetweenTranslations(QString t) override { return m_real->searchTarkunWordBetweenTranslations(std::move(t)); }
    QCoro::Task<WordList> searchDunhaverWordBetweenTranslations(QString t) override { return m_real->searchDunhaverWordBetweenTranslations(std::move(t)); }
    QCoro::Task<WordList> searchCustomWordBetweenTranslations(QString t) override { return m_real->searchCustomWordBetweenTranslations(std::move(t)); }
    QCoro::Task<WordList> searchTarkunSimilarWords(QString t) override { return m_real->searchTarkunSimilarWords(std::move(t)); }
    QCoro::Task<WordList> searchDunhaverSimilarWords(QString t) override { return m_real->searchDunhaverSimilarWords(std::move(t)); }
    QCoro::Task<WordList> searchCustomSimilarWords(QString t) override { return m_real->searchCustomSimilarWords(std::move(t)); }
    QCoro::Task<std::vector<Verse>> searchQuranicVerses(QString t) override { return m_real->searchQuranicVerses(std::move(t)); }

private:
    // Shared with nothing else here; it keeps the real queries alive for as long as this wrapper
    // lives.
    std::shared_ptr<SearchQueries> m_real;
    // Not owned; it points at DictionaryScreen::searches for the test that built this object.
    QStringList *m_terms;
};

// Quiet times that end only when the test says so.
struct ManualTimers {
    // The page receives each of these as a unique_ptr from the makeTimer seam; each start records
    // the timer as its owner's latest, so fire() can end only the most recently started quiet
    // time.
    struct Timer : SearchQuietTimer {
        explicit Timer(ManualTimers *owner)
            : owner(owner)
        {
        }
        void start(std::chrono::milliseconds interval, std::function<void()> onTimeout) override
        {
            // The interval is kept only so a test can compare it with
            // DozazoPage::kSearchQuietTime; nothing counts it down.
            this->interval = interval;
            callback = std::move(onTimeout);
            active = true;
            // A restart of an earlier timer also makes it the latest again.
            owner->latest = this;
        }
        // Cancelling keeps the callback but clears the flag, so both fire() and pending() ignore
        // this timer from then on.
        void cancel() override { active = false; }
        bool isActive() const override { return active; }
        ~Timer() override
        {
            // Clears the owner's pointer only when it still names this timer, so fire() never
            // calls into a destroyed timer after the page drops it.
            if (owner->latest == this)
                owner->latest = nullptr;
        }
        ManualTimers *owner;
        std::function<void()> callback;
        std::chrono::milliseconds interval{0};
        bool active = false;
    };

    // Ends the pending quiet time; false when none is pending.
    bool fire()
    {
        // False both when no timer was ever started and when the latest one was cancelled or has
        // already fired.
        if (!latest || !latest->active)
            return false;
        // The flag is cleared before the callback runs, so a callback that starts this timer again
        // leaves it pending, and a second fire() without a restart returns false.
        latest->active = false;
        latest->callback();
        return true;
    }
    // True only while the latest timer was started and has been neither cancelled nor fired.
    bool pending() const { return latest && latest->active; }

    // Not owned, and set to null by the timer's destructor.
    Timer *latest = nullptr;
};

// Types text the way a keyboard does, one key event with its text per character (the
// characters need not be Latin).
void typeText(QWidget *widget, const QString &text)
{
    // QString iteration yields UTF-16 units, so each Cyrillic letter here becomes one event;
    // sendEvent delivers synchronously, so the field's text and any quiet time it starts are in
    // place when this returns.
    for (const QChar c : text) {
        // Qt::Key_unknown with the character as the event text makes the field insert that text,
        // whatever the keyboard layout.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// Each test gets a fresh registry, navigator and page over the one sample database and translation
// server built for the whole suite.
class DictionaryScreen : public ::testing::Test {
protected:
    // Runs once for the suite: the English locale makes the localised strings compared below
    // match, and the database and loopback server are shared by every test.
    static void SetUpTestSuite()
    {
        // run waits for the locale change to finish before the database is built.
        run(localization::Localization::instance()->setLocale(QStringLiteral("en")));
        useSampleDictionary();
        translator = new LoopbackHttpServer;
    }
    static void TearDownTestSuite()
    {
        // The client is uninstalled before the server is deleted.
        supabase::SupabaseClient::install(nullptr);
        delete translator;
        translator = nullptr;
    }

    void SetUp() override
    {
        // Each test starts with an empty record of headword searches.
        searches.clear();
        // The factory lambda captures this pointer, so every SearchWordBloc it builds reports into
        // this test's list.
        QStringList *terms = &searches;
        bloc::ProviderRegistry registry;
        registry.provide<TarkunWordBloc>();
        registry.provide<DunhaverWordBloc>();
        // The translation endpoint is the loopback server.
        translator->setReply(200, R"([[["дом","house",null,null,1]],null,"en"])");
        // The search bloc is built with the recording queries and a translation client aimed at
        // the loopback server's base URL, with a 3 second timeout.
        registry.provide<SearchWordBloc>([terms] {
            translation::WebTranslationSettings settings;
            settings.baseUrl = QUrl(translator->baseUrl());
            settings.timeout = std::chrono::milliseconds(3000);
            return std::make_unique<SearchWordBloc>(std::make_shared<RecordingQueries>(terms), std::make_shared<translation::WebTranslationClient>(settings));
        });
        registry.provide<CustomWordBloc>();
        registry.provide<ThemeCubit>();
        registry.provide<OrlevantBloc>();
        registry.provide<ProverbBloc>();
        // The provider takes ownership of the registry and so of every bloc provided above.
        root = std::make_unique<bloc::BlocProvider>(std::move(registry));
        cubit = root->registry().lookup<ThemeCubit>();
        // The returned applier is what useTheme watches for themeApplied.
        applier = applyAppTheme(cubit, root.get());
        navigator = new router::RootNavigator;
        // Attaching to the global navigation key routes navigation through the global key to this
        // navigator.
        Globals::navKey().attach(navigator);
        // A plain label page at "/" sits under the dictionary page, so after a pop the depth is 1,
        // and a depth of 2 means the dictionary page is still on top.
        auto *base = new QLabel(QStringLiteral("home"));
        base->setObjectName(QStringLiteral("basePage"));
        navigator->pushPage(base, QStringLiteral("/"));
        // The escape handler wraps the navigator and becomes the provider's only child.
        root->setChild(new _DesktopEscapeHandler(navigator));
        // 900 by 700; the information sheet test checks that the window is still 700 high after
        // the sheet opens.
        root->resize(900, 700);
        root->show();
        // Later waits and key clicks rely on the window being on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    }
    void TearDown() override
    {
        // Destroying the provider takes down the widgets and the blocs before the fixture's timers
        // and lists go.
        root.reset();
        quits = 0;
    }

    // Each call pushes a new DozazoPage over the base page, so the depth becomes 2; with
    // std::nullopt the field opens empty, while a value is shown in the field and searched at
    // once.
    void open(std::optional<QString> text = std::nullopt)
    {
        DozazoPage::Seams seams;
        ManualTimers *t = &timers;
        // Quiet times come from ManualTimers, so a search waits until the test calls
        // timers.fire().
        seams.makeTimer = [t] { return std::make_unique<ManualTimers::Timer>(t); };
        int *q = &quits;
        // Counts requests to quit instead of ending the test process.
        seams.quitApplication = [q] { ++*q; };
        // The limit on how long a quit waits for pending writes; the write-waiting test releases
        // its write well within it.
        seams.pendingWritesLimit = std::chrono::seconds(20);
        page = new DozazoPage(std::move(text), std::move(seams));
        navigator->pushPage(page, QStringLiteral("/dictionary"));
        QApplication::processEvents();
        // The page is shown only after the navigator lays it out, which may take more than one
        // pass of the event loop.
        ASSERT_TRUE(waitUntil([&] { return page->isVisible(); }));
    }

    SearchWordBloc *search() const { return root->registry().lookup<SearchWordBloc>(); }
    TarkunWordBloc *tarkunHolder() const { return root->registry().lookup<TarkunWordBloc>(); }
    QLineEdit *field() const { return page->searchField(); }
    WordTabList *tab(int index) const { return page->tabPage(index)->findChild<WordTabList *>(); }
    void focusField()
    {
        field()->setFocus();
        ASSERT_TRUE(waitUntil([&] { return field()->hasFocus(); }));
    }
    // True for any search state but SearchWordInitial, so a loading search counts as shown as
    // well.
    bool searchShown() const { return !std::holds_alternative<SearchWordInitial>(search()->state()); }
    void waitForResult()
    {
        // Waits for success with no handler still running, so a follow-up handler of the same
        // search has finished too.
        ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<SearchWordSuccess>(search()->state()) && search()->runningHandlers() == 0; }));
        QApplication::processEvents();
    }
    void waitForList(std::size_t atLeast)
    {
        ASSERT_TRUE(waitUntil([&] {
            const auto *s = std::get_if<tarkun::WordSuccess>(&tarkunHolder()->state());
            // At least `atLeast` words loaded and no handler running; with 60 the first page is
            // complete, and with before + 1 a further page has arrived.
            return s && s->items.size() >= atLeast && tarkunHolder()->runningHandlers() == 0;
        }));
        QApplication::processEvents();
    }
    void useTheme(AppTheme theme)
    {
        // Returns early for the current theme because toggling to it would emit no themeApplied to
        // wait for.
        if (cubit->currentTheme() == theme)
            return;
        // The spy is created before the toggle, so a signal emitted during toggleTheme itself is
        // still counted.
        QSignalSpy applied(applier, &ThemeApplier::themeApplied);
        cubit->toggleTheme(theme);
        // Waits both for the signal and for the applier to finish changing, so screenshots taken
        // next show only the new theme.
        ASSERT_TRUE(waitUntil([&] { return applied.count() > 0 && !applier->isChanging(); }));
    }
    QToolButton *clearButton() const
    {
        // Searches the field's own tool buttons for the one whose default action is named
        // "clearSearch", and gives nullptr when none is present.
        for (QToolButton *b : field()->findChildren<QToolButton *>())
            if (b->defaultAction() && b->defaultAction()->objectName() == QLatin1String("clearSearch"))
                return b;
        return nullptr;
    }

    // Static because one server serves the whole suite; SetUpTestSuite creates it before any
    // fixture runs.
    static inline LoopbackHttpServer *translator = nullptr;
    QStringList searches;
    // The page's timers call back into this object, so it must outlive the page; TearDown destroys
    // the page first by resetting root.
    ManualTimers timers;
    // Incremented by the page's quitApplication seam.
    int quits = 0;
    std::unique_ptr<bloc::BlocProvider> root;
    ThemeCubit *cubit = nullptr;
    ThemeApplier *applier = nullptr;
    router::RootNavigator *navigator = nullptr;
    // The page that open() pushed last; after a pop it may already be deleted.
    DozazoPage *page = nullptr;
};

TEST(SearchNormalisation, PalochkaLookalikesAndBlanks)
{
    // Each row pairs the typed text, read as UTF-8, with the text expected to be sent.
    const struct {
        const char *typed;
        QString sent;
    } cases[] = {
        {"lI|1", QString(4, kPalochka)},
        {"д ош", QStringLiteral("дош")},
        {"  к Ӏант ", QStringLiteral("кӀант")},
        {"Дош!", QStringLiteral("Дош!")},
        {"а\tб", QStringLiteral("а\tб")},
        // Chechen typed with the stand-ins: any Cyrillic letter, or no letter but the
        // stand-ins, keeps the palochka rule.
        {"кIант", QStringLiteral("кӀант")},
        {"l", QString(kPalochka)},
        {"1990", QString(kPalochka) + QStringLiteral("990")},
        {"kIант", QStringLiteral("kӀант")},
        {"milk молоко", QStringLiteral("miӀkмолоко")},
        // Every other letter Latin: a word of another language, sent as typed (blanks
        // still go) and translated.
        {"milk", QStringLiteral("milk")},
        {"Hello", QStringLiteral("Hello")},
        {"kIant", QStringLiteral("kIant")},
        {"Ia", QStringLiteral("Ia")},
        {"naïve lait 1", QStringLiteral("naïvelait1")},
    };
    // The typed text is streamed with a failing case so the row is named. Traced: "д ош" drops the
    // space to give "дош", "а\tб" keeps its tab because only spaces are removed, and "1990" turns
    // its one "1" into the palochka because no other letter is present.
    for (const auto &c : cases)
        EXPECT_EQ(normalizeSearchQuery(QString::fromUtf8(c.typed)), c.sent) << c.typed;
}

TEST(SearchTextFromPath, CutAndEmpty)
{
    EXPECT_EQ(DozazoPage::searchTextFromPath(QStringLiteral("дош")), QStringLiteral("дош"));
    // An empty path yields no search text at all, not an empty one.
    EXPECT_EQ(DozazoPage::searchTextFromPath(QString()), std::nullopt);
    // 500 single-unit characters are cut to exactly kMaxPathSearchLength.
    const QString longText(500, QLatin1Char('a'));
    EXPECT_EQ(DozazoPage::searchTextFromPath(longText)->size(), DozazoPage::kMaxPathSearchLength);
    // Never cut inside a character made of two UTF-16 units.
    QString emoji = QString(DozazoPage::kMaxPathSearchLength - 1, QLatin1Char('a')) + QString::fromUtf8("😀");
    EXPECT_EQ(DozazoPage::searchTextFromPath(emoji)->size(), DozazoPage::kMaxPathSearchLength - 1);
}

TEST_F(DictionaryScreen, OpensWithBothListsAndTheLetterIndex)
{
    // Opened without path text, so the field starts empty and no search runs.
    open();
    EXPECT_EQ(page->appBar()->title()->text(), QStringLiteral("Dictionary"));
    EXPECT_EQ(page->appBar()->tabBar()->tabText(0), localization::tr(QStringLiteral("tarkun")));
    EXPECT_EQ(page->appBar()->tabBar()->tabText(1), localization::tr(QStringLiteral("dunhaver")));
    EXPECT_EQ(field()->placeholderText(), localization::tr(QStringLiteral("search")));
    EXPECT_TRUE(field()->text().isEmpty());
    EXPECT_EQ(page->currentTab(), 0);
    // Before the first page of words arrives, the first tab shows the shimmer placeholder.
    EXPECT_EQ(tab(0)->shows(), WordTabList::Shows::Shimmer);
    // The first page holds 60 words, as the paging test also checks.
    waitForList(60);
    ASSERT_TRUE(waitUntil([&] { return tab(0)->shows() == WordTabList::Shows::List; }));
    // Puts the pointer at the same point before each screenshot so a hover never changes the
    // picture.
    QTest::mouseMove(root.get(), QPoint(600, 40));
    EXPECT_EQ(page->tabPage(0)->findChild<BuildAzList *>()->dictionaryType(), DictionaryType::TarkunDozazo);
    EXPECT_EQ(page->tabPage(1)->findChild<BuildAzList *>()->dictionaryType(), DictionaryType::DunhaverDozazo);
    // Opening and loading the lists sends no headword search.
    EXPECT_TRUE(searches.isEmpty());
    saveScreenshot(root.get(), QStringLiteral("dictionary_list_dark"));

    // The second tab only through the bar.
    QTest::mouseClick(page->appBar()->tabBar(), Qt::LeftButton, {}, page->appBar()->tabBar()->tabRect(1).center());
    EXPECT_EQ(page->currentTab(), 1);
    EXPECT_TRUE(tab(1)->isVisible());
}

TEST_F(DictionaryScreen, TwoCharactersAndTheQuietTimeSendOneSearch)
{
    open();
    focusField();
    // One character alone starts no quiet time.
    typeText(field(), QStringLiteral("д"));
    EXPECT_FALSE(timers.pending()) << "one character starts no quiet time";
    typeText(field(), QStringLiteral("о"));
    // The second character starts the quiet time with the page's interval.
    ASSERT_TRUE(timers.pending());
    EXPECT_EQ(timers.latest->interval, DozazoPage::kSearchQuietTime);
    EXPECT_TRUE(searches.isEmpty()) << "nothing before the quiet time ends";
    // A third letter within the quiet time replaces the pending search.
    typeText(field(), QStringLiteral("г"));
    ASSERT_TRUE(timers.fire());
    // fire() already cleared the pending search and the third letter replaced the earlier one, so
    // exactly one search is sent.
    EXPECT_FALSE(timers.fire()) << "only one search was pending";
    waitForResult();
    // Only the full three-letter text reached the headword look-up.
    EXPECT_EQ(searches, QStringList{QStringLiteral("дог")});
    EXPECT_EQ(std::get<SearchWordSuccess>(search()->state()).query, QStringLiteral("дог"));
    ASSERT_TRUE(waitUntil([&] { return tab(0)->shows() == WordTabList::Shows::Results; }));
    // The other tab shows the same result.
    QTest::mouseClick(page->appBar()->tabBar(), Qt::LeftButton, {}, page->appBar()->tabBar()->tabRect(1).center());
    // Both tabs show results from the one search; switching tabs sends nothing more.
    ASSERT_TRUE(waitUntil([&] { return tab(1)->shows() == WordTabList::Shows::Results; }));
}

TEST_F(DictionaryScreen, TypedTextIsNormalisedBeforeItIsSent)
{
    const struct {
        QString typed;
        // Each row holds the text to type and the normalised text expected in the look-up.
        QString sent; // empty: nothing is sent
    } cases[] = {
        {QStringLiteral("lI|1"), QString(4, kPalochka)},
        {QStringLiteral("д о"), QStringLiteral("до")},
        {QStringLiteral("1"), QString()},
        {QStringLiteral("кI"), QStringLiteral("кӀ")},
    };
    open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Clearing may end the previous search, so the loop waits for its handlers before
        // resetting the record.
        field()->clear();
        ASSERT_TRUE(waitUntil([&] { return search()->runningHandlers() == 0; }));
        searches.clear();
        focusField();
        // The field must keep the raw text; normalisation applies only to what is sent.
        typeText(field(), c.typed);
        EXPECT_EQ(field()->text(), c.typed) << "the field shows what was typed";
        const bool fired = timers.fire();
        // A quiet time is pending only for texts that normalise to something worth searching.
        EXPECT_EQ(fired, !c.sent.isEmpty());
        if (fired)
            waitForResult();
        EXPECT_EQ(searches, c.sent.isEmpty() ? QStringList{} : QStringList{c.sent});
    }
}

// A Latin word holding an "l" is not made Chechen: it is sent as typed, translated, and
// found among the translations; Chechen typed with the stand-ins is searched as before.
TEST_F(DictionaryScreen, LatinWordsAreTranslatedAndStandInsOfChechenAreNot)
{
    open();
    focusField();
    // The count of requests the shared server saw before this test, since earlier tests may have
    // sent some.
    const qsizetype before = translator->targets().size();
    typeText(field(), QStringLiteral("milk"));
    ASSERT_TRUE(timers.fire());
    waitForResult();
    const auto &latin = std::get<SearchWordSuccess>(search()->state());
    EXPECT_EQ(latin.query, QStringLiteral("milk"));
    // An all-Latin word goes only to translation, so the headword look-up records nothing.
    EXPECT_TRUE(searches.isEmpty()) << "no headword search for a word of another language";
    ASSERT_EQ(translator->targets().size(), before + 1);
    // The last request's query string ends with the word as typed, so the "l" was not replaced.
    EXPECT_TRUE(translator->targets().last().endsWith("&q=milk")) << translator->targets().last().toStdString();
    QStringList found;
    for (const auto &word : latin.wordsInTranslations)
        found << word->word();
    // The headword comes from searching among translations with the text of the canned reply.
    EXPECT_TRUE(found.contains(QStringLiteral("цӀа"))) << found.join(u',').toStdString();
    ASSERT_TRUE(waitUntil([&] { return tab(0)->shows() == WordTabList::Shows::Results; }));
    QApplication::processEvents();
    saveScreenshot(root.get(), QStringLiteral("dictionary_latin_word"));

    field()->clear();
    // Waits for the end of any search started by clearing the field.
    ASSERT_TRUE(waitUntil([&] { return search()->runningHandlers() == 0; }));
    focusField();
    typeText(field(), QStringLiteral("кIант"));
    ASSERT_TRUE(timers.fire());
    waitForResult();
    EXPECT_EQ(searches, QStringList{QStringLiteral("кӀант")});
    // The count of translation requests is unchanged, so no request went out for the Chechen text.
    EXPECT_EQ(translator->targets().size(), before + 1) << "Chechen is never translated";
    ASSERT_FALSE(std::get<SearchWordSuccess>(search()->state()).words.empty());
}

TEST_F(DictionaryScreen, DeletingToOneCharacterKeepsTheResults)
{
    open();
    focusField();
    typeText(field(), QStringLiteral("да"));
    ASSERT_TRUE(timers.fire());
    waitForResult();
    // Typing "д" makes the text "дад" and starts a new quiet time.
    typeText(field(), QStringLiteral("д"));
    ASSERT_TRUE(timers.pending());
    // Two backspaces bring the text back to one character, below the minimum.
    QTest::keyClick(field(), Qt::Key_Backspace);
    QTest::keyClick(field(), Qt::Key_Backspace);
    EXPECT_EQ(field()->text(), QStringLiteral("д"));
    // Dropping below two characters cancels the pending search instead of leaving it to fire.
    EXPECT_FALSE(timers.pending()) << "the pending search is cancelled";
    EXPECT_TRUE(std::holds_alternative<SearchWordSuccess>(search()->state())) << "the last results stay";
    // Only the first search, "да", reached the look-up.
    EXPECT_EQ(searches.size(), 1);
}

TEST_F(DictionaryScreen, EmptyingTheFieldEndsTheSearch)
{
    enum class Empty { clearButton, backspace };
    // Both ways run in one test: each pass opens its own page and pops it at the end.
    for (Empty how : {Empty::clearButton, Empty::backspace}) {
        SCOPED_TRACE(int(how));
        open();
        focusField();
        typeText(field(), QStringLiteral("ха"));
        ASSERT_TRUE(timers.fire());
        waitForResult();
        ASSERT_TRUE(waitUntil([&] { return tab(0)->shows() == WordTabList::Shows::Results; }));
        typeText(field(), QStringLiteral("р"));
        ASSERT_TRUE(timers.pending());
        if (how == Empty::clearButton) {
            ASSERT_NE(clearButton(), nullptr);
            QTest::mouseClick(clearButton(), Qt::LeftButton);
        } else {
            // Three backspaces empty "хар" entirely.
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(field(), Qt::Key_Backspace);
        }
        EXPECT_TRUE(field()->text().isEmpty());
        EXPECT_FALSE(timers.pending()) << "no search follows";
        // An empty field returns the search to its initial state, and the tab shows the dictionary
        // list again.
        ASSERT_TRUE(waitUntil([&] { return !searchShown(); }));
        ASSERT_TRUE(waitUntil([&] { return tab(0)->shows() == WordTabList::Shows::List; }));
        // Only "ха" was searched; the pending "хар" never fired.
        EXPECT_EQ(searches.size(), 1);
        // Popping and clearing the record lets the next pass start like the first.
        navigator->pop();
        QApplication::processEvents();
        searches.clear();
    }
}

TEST_F(DictionaryScreen, BlanksAloneSendNothingAndCountAsAnEmptyField)
{
    int loadings = 0;
    // Counts every loading state the search bloc passes through, registered before the page opens.
    search()->listen(root.get(), [&loadings](const SearchWordState &s) { loadings += std::holds_alternative<SearchWordLoading>(s); });
    open();
    focusField();
    // Two spaces normalise to nothing, so the field shows them but no quiet time starts.
    typeText(field(), QStringLiteral("  "));
    EXPECT_EQ(field()->text(), QStringLiteral("  "));
    EXPECT_FALSE(timers.pending()) << "no search waits for the quiet time";
    EXPECT_FALSE(timers.fire());

    // With a result shown, blanks in place of the text end the search at once.
    field()->clear();
    typeText(field(), QStringLiteral("да"));
    ASSERT_TRUE(timers.fire());
    waitForResult();
    ASSERT_TRUE(waitUntil([&] { return tab(0)->shows() == WordTabList::Shows::Results; }));
    // Selecting all makes the typed blanks replace "да" instead of being appended to it.
    field()->selectAll();
    typeText(field(), QStringLiteral(" \t "));
    EXPECT_FALSE(timers.pending());
    ASSERT_TRUE(waitUntil([&] { return !searchShown(); }));
    ASSERT_TRUE(waitUntil([&] { return tab(0)->shows() == WordTabList::Shows::List; }));
    // A caret move over text that holds only blanks starts no quiet time, unlike over real text.
    QTest::keyClick(field(), Qt::Key_Left); // a move of the caret starts nothing either
    EXPECT_FALSE(timers.pending());
    EXPECT_EQ(searches, QStringList{QStringLiteral("да")});
    // Only the "да" search ever entered loading.
    EXPECT_EQ(loadings, 1);
    navigator->pop();
    QApplication::processEvents();

    // A path of blanks shows them in the field and searches nothing.
    open(DozazoPage::searchTextFromPath(QStringLiteral("  ")));
    EXPECT_EQ(field()->text(), QStringLiteral("  "));
    EXPECT_FALSE(timers.pending());
    QApplication::processEvents();
    EXPECT_FALSE(searchShown());
    // Still one loading state, so the blank path searched nothing.
    EXPECT_EQ(loadings, 1);
}

TEST_F(DictionaryScreen, MovingTheCaretRepeatsTheSearch)
{
    open();
    focusField();
    typeText(field(), QStringLiteral("хи"));
    ASSERT_TRUE(timers.fire());
    waitForResult();
    // A caret move over real text restarts the quiet time even though the text did not change.
    QTest::keyClick(field(), Qt::Key_Left);
    ASSERT_TRUE(timers.pending()) << "a move of the caret restarts the quiet time";
    ASSERT_TRUE(timers.fire());
    waitForResult();
    // The same term is looked up twice, once per quiet time.
    EXPECT_EQ(searches, (QStringList{QStringLiteral("хи"), QStringLiteral("хи")}));
}

TEST_F(DictionaryScreen, PathTextIsSearchedAtOnceAndAgainAfterTheQuietTime)
{
    open(DozazoPage::searchTextFromPath(QStringLiteral("Iам")));
    const QString sent = QString(kPalochka) + QStringLiteral("ам");
    EXPECT_EQ(field()->text(), QStringLiteral("Iам"));
    // The caret goes to the end of the three characters shown.
    EXPECT_EQ(field()->cursorPosition(), 3);
    // Path text is searched without waiting for a quiet time.
    EXPECT_EQ(searches, QStringList{sent}) << "searched at once";
    // A quiet time is also started, and when it ends the same text is searched a second time.
    ASSERT_TRUE(timers.pending());
    ASSERT_TRUE(timers.fire());
    waitForResult();
    EXPECT_EQ(searches, (QStringList{sent, sent}));
    saveScreenshot(root.get(), QStringLiteral("dictionary_path_search"));
}

TEST_F(DictionaryScreen, BackActionPopsAndEndsTheSearch)
{
    open();
    focusField();
    typeText(field(), QStringLiteral("да"));
    ASSERT_TRUE(timers.fire());
    waitForResult();
    // A guarded pointer turns null once the page is deleted.
    QPointer<DozazoPage> opened = page;
    QTest::mouseClick(page->appBar()->backButton(), Qt::LeftButton);
    // The back button pops the page, leaving only the base page.
    EXPECT_EQ(navigator->depth(), 1);
    ASSERT_TRUE(waitUntil([&] { return !searchShown(); }));
    // Opened without path text, going back never quits the application.
    EXPECT_EQ(quits, 0);
    ASSERT_TRUE(waitUntil([&] {
        // Runs the deferred deletions so that a page removed with deleteLater is actually
        // destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return opened.isNull();
    })) << "the screen is gone";
}

TEST_F(DictionaryScreen, SystemBackRemovesFocusThenEndsTheSearchAndStays)
{
    open();
    focusField();
    typeText(field(), QStringLiteral("да"));
    ASSERT_TRUE(timers.fire());
    waitForResult();
    // The first back request only takes the focus from the field and leaves the search shown.
    page->handleSystemBack();
    EXPECT_FALSE(field()->hasFocus());
    EXPECT_TRUE(searchShown()) << "the first request only removes the focus";
    // The second request, this time a Back key, ends the search but keeps the page.
    QTest::keyClick(page, Qt::Key_Back);
    ASSERT_TRUE(waitUntil([&] { return !searchShown(); }));
    EXPECT_EQ(navigator->depth(), 2) << "the screen stays";
    EXPECT_EQ(navigator->top()->content(), page);
}

TEST_F(DictionaryScreen, EscapeLeavesTheScreenAndEndsTheSearch)
{
    // Focused or not, leaving by Escape ends the search shown, so the next visit opens
    // on the lists and not on results for a text no longer in the field.
    for (bool focused : {false, true}) {
        // Each pass opens its own page; Escape pops it, so the next pass starts again at depth 1.
        SCOPED_TRACE(focused);
        open();
        focusField();
        typeText(field(), QStringLiteral("да"));
        ASSERT_TRUE(timers.fire());
        waitForResult();
        if (!focused)
            page->setFocus();
        // Escape goes to whatever has the focus, or to the page when nothing has.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : page, Qt::Key_Escape);
        EXPECT_EQ(navigator->depth(), 1);
        ASSERT_TRUE(waitUntil([&] { return !searchShown(); }));
        QApplication::processEvents();
    }
}

TEST_F(DictionaryScreen, BackActionAfterAPathSearchClosesTheApplicationAfterPendingWrites)
{
    // The page was opened with path text, which makes its back button quit the application.
    open(QStringLiteral("дош"));
    // An unawaited write still running: the application waits for it.
    auto gate = std::make_shared<QObject>();
    // Heap-held so that the coroutine can outlive this scope; the coroutine deletes it itself once
    // it sees it set.
    bool *released = new bool(false);
    // A detached coroutine standing for a write still running: it polls every 5 ms and holds the
    // gate alive until released.
    engine::startDetached([](std::shared_ptr<QObject>, bool *released) -> QCoro::Task<> {
        while (!*released)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        delete released;
    }(gate, released), QStringLiteral("test write"));
    // Pressed while the write still runs.
    QTest::mouseClick(page->appBar()->backButton(), Qt::LeftButton);
    QTest::qWait(50);
    EXPECT_EQ(quits, 0) << "not while the write runs";
    // While it waits for the write, the page neither quits nor is popped.
    EXPECT_EQ(navigator->depth(), 2) << "the screen is not popped";
    *released = true;
    // Setting the flag ends the coroutine on its next poll, after which the quit follows once.
    ASSERT_TRUE(waitUntil([&] { return quits == 1; }));
    // Writes started afterwards are not waited for, and a second press does nothing more.
    QTest::mouseClick(page->appBar()->backButton(), Qt::LeftButton);
    QTest::qWait(30);
    EXPECT_EQ(quits, 1);
}

TEST_F(DictionaryScreen, ScrollingToTheEndLoadsTheNextPage)
{
    open();
    waitForList(60);
    ASSERT_TRUE(waitUntil([&] { return tab(0)->shows() == WordTabList::Shows::List; }));
    ScrollController *scroll = page->scrollController(0);
    // The list must have a scroll range before its bar can be driven.
    ASSERT_TRUE(waitUntil([&] { return scroll->hasClients() && scroll->maxScrollExtent() > 0; }));
    const auto before = std::get<tarkun::WordSuccess>(tarkunHolder()->state()).items.size();
    // Exactly one page of 60 words before any scrolling.
    EXPECT_EQ(before, 60u);
    QScrollBar *bar = scroll->view()->verticalScrollBar();
    // Half the range is not near enough to the end to ask for more words.
    bar->setValue(bar->maximum() / 2);
    QApplication::processEvents();
    EXPECT_EQ(tarkunHolder()->runningHandlers(), 0) << "halfway asks for nothing";
    // At the very end the next page is asked for, so the list grows past 60.
    bar->setValue(bar->maximum());
    waitForList(before + 1);
    EXPECT_GT(std::get<tarkun::WordSuccess>(tarkunHolder()->state()).items.size(), before);
}

TEST_F(DictionaryScreen, LetterTouchedDuringASearchShowsThatLetter)
{
    open();
    waitForList(60);
    focusField();
    typeText(field(), QStringLiteral("да"));
    ASSERT_TRUE(timers.fire());
    waitForResult();
    ASSERT_TRUE(waitUntil([&] { return tab(0)->shows() == WordTabList::Shows::Results; }));
    BaseIndexBar *bar = page->tabPage(0)->findChild<BaseIndexBar *>();
    ASSERT_NE(bar, nullptr);
    // Where "Ш" stands among the index's letters; the cell at that index lies under it.
    const int sha = int(azListLetters().indexOf(QStringLiteral("Ш")));
    const int cell = bar->cellHeight();
    // The centre of cell n lies at n * cell + cell / 2; with a cell 20 high and "Ш" at index 30,
    // the press lands at y = 570 and the moves at 590 and 610, one cell at a time, ending on "Ш".
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(15, (sha - 2) * cell + cell / 2));
    EXPECT_FALSE(field()->hasFocus()) << "a press outside the field takes its focus";
    QTest::mouseMove(bar, QPoint(15, (sha - 1) * cell + cell / 2));
    QTest::mouseMove(bar, QPoint(15, sha * cell + cell / 2));
    // While the button is held, the overlay entry names the letter under the pointer.
    ASSERT_NE(IndexBar::overlayEntry(), nullptr);
    EXPECT_EQ(IndexBar::overlayEntry()->accessibleName(), QStringLiteral("Ш"));
    ASSERT_TRUE(waitUntil([&] {
        const auto *s = std::get_if<tarkun::WordByLetterSuccess>(&tarkunHolder()->state());
        // The letter reached the bloc in lower case, and no handler still runs.
        return s && s->letter == QStringLiteral("ш") && tarkunHolder()->runningHandlers() == 0;
    }));
    // Choosing a letter ends the search shown, and the tab goes back to the list.
    EXPECT_FALSE(searchShown());
    ASSERT_TRUE(waitUntil([&] { return tab(0)->shows() == WordTabList::Shows::List; }));
    QApplication::processEvents();
    saveScreenshot(root.get(), QStringLiteral("dictionary_letter_drag"));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(15, sha * cell + cell / 2));
    // Releasing the button removes the overlay.
    EXPECT_EQ(IndexBar::overlayEntry(), nullptr);
    const auto &letterList = std::get<tarkun::WordByLetterSuccess>(tarkunHolder()->state());
    ASSERT_FALSE(letterList.items.empty());
    for (const auto &word : letterList.items)
        EXPECT_TRUE(word->word().toLower().startsWith(QStringLiteral("ш"))) << word->word().toStdString();
    // The search text stays in the field even though its results were dismissed.
    EXPECT_TRUE(field()->text() == QStringLiteral("да")) << "the field keeps its text";
}

TEST_F(DictionaryScreen, InformationSheetOpensOnTheRootNavigator)
{
    open();
    QTest::mouseClick(page->appBar()->infoButton(), Qt::LeftButton);
    // The sheet opens inside the window, so the window stays 700 high.
    EXPECT_EQ(root->height(), 700) << "the screen never makes the window taller";
    // The sheet is pushed on the root navigator above the page, making the depth 3.
    ASSERT_EQ(navigator->depth(), 3);
    EXPECT_EQ(navigator->top()->kind(), router::RouteKind::BottomSheet);
    auto *sheet = qobject_cast<DozazoInfoSheet *>(navigator->top()->content());
    ASSERT_NE(sheet, nullptr);
    // The sheet is no taller than 9/16 of the navigator and near 0.4 of that; the integer division
    // comes first, so for a navigator 700 high that is 393, and 0.4 of it is about 157.
    EXPECT_LE(sheet->height(), navigator->height() * 9 / 16);
    EXPECT_NEAR(sheet->height(), navigator->height() * 9 / 16 * 0.4, 2);
    QStringList headings;
    for (QLabel *label : sheet->findChildren<QLabel *>(QStringLiteral("infoTitle")))
        headings << label->text();
    EXPECT_EQ(headings, (QStringList{localization::tr(QStringLiteral("tarkunInfoTitle")), localization::tr(QStringLiteral("dunhaverInfoTitle"))}));
    // Five paragraphs under the two headings.
    EXPECT_EQ(sheet->findChildren<QLabel *>(QStringLiteral("infoParagraph")).size(), 5);
    // The legend opens and the sheet grows to its largest size.
    EXPECT_FALSE(sheet->content()->legend()->isVisible());
    QTest::mouseClick(sheet->content()->legendButton(), Qt::LeftButton);
    EXPECT_TRUE(sheet->content()->legend()->isVisible());
    // An extent beyond the range is clamped to the sheet's largest size.
    sheet->setExtent(2.0);
    EXPECT_DOUBLE_EQ(sheet->extent(), DozazoInfoSheet::kMaxChildSize);
    QApplication::processEvents();
    QTest::mouseMove(root.get(), QPoint(600, 40));
    saveScreenshot(root.get(), QStringLiteral("dictionary_info_sheet_dark"));
    // Escape closes the sheet only.
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_EQ(navigator->top()->content(), page);

    // The same sheet in the light theme, and a letter browsed there.
    useTheme(AppTheme::Light);
    QTest::mouseClick(page->appBar()->infoButton(), Qt::LeftButton);
    ASSERT_EQ(navigator->depth(), 3);
    QApplication::processEvents();
    QTest::mouseMove(root.get(), QPoint(600, 40));
    saveScreenshot(root.get(), QStringLiteral("dictionary_info_sheet_light"));
    // The sheet is popped before the index is used.
    navigator->pop();
    BaseIndexBar *bar = page->tabPage(0)->findChild<BaseIndexBar *>();
    ASSERT_NE(bar, nullptr);
    const int letter = int(azListLetters().indexOf(QStringLiteral("Ш")));
    // A plain click on the centre of the "Ш" cell chooses the letter without any drag.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(15, letter * bar->cellHeight() + bar->cellHeight() / 2));
    ASSERT_TRUE(waitUntil([&] {
        const auto *s = std::get_if<tarkun::WordByLetterSuccess>(&tarkunHolder()->state());
        return s && s->letter == QStringLiteral("ш") && tab(0)->shows() == WordTabList::Shows::List;
    }));
    QTest::qWait(100); // let the appended cards lay out before the picture
    saveScreenshot(root.get(), QStringLiteral("dictionary_letter_light"));
    // The dark theme is selected again before the test ends.
    useTheme(AppTheme::Dark);
}

TEST_F(DictionaryScreen, InformationSheetScrollsOnTheWheelAndResizesOnlyByDragging)
{
    open();
    QTest::mouseClick(page->appBar()->infoButton(), Qt::LeftButton);
    auto *sheet = qobject_cast<DozazoInfoSheet *>(navigator->top()->content());
    ASSERT_NE(sheet, nullptr);
    QApplication::processEvents();
    // The sheet's height at its initial extent, kept for comparison.
    const int height = sheet->height();
    QScrollBar *bar = sheet->scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the content is taller than the sheet";
    QWidget *viewport = sheet->scrollArea()->viewport();
    // Sends one wheel event to the centre of the viewport; a negative delta scrolls the content
    // down and a positive one scrolls it back up.
    auto wheel = [&](int delta) {
        const QPointF at = QRectF(viewport->rect()).center();
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
        QApplication::processEvents();
    };
    wheel(-120);
    EXPECT_GT(bar->value(), 0) << "the wheel scrolls the content";
    EXPECT_EQ(sheet->height(), height) << "and leaves the sheet's size";
    // The wheel changes only the scroll position, never the extent.
    EXPECT_DOUBLE_EQ(sheet->extent(), DozazoInfoSheet::kInitialChildSize);
    wheel(120);
    EXPECT_EQ(bar->value(), 0);
    // A further wheel step at the top cannot shrink or grow the sheet.
    wheel(120);
    EXPECT_EQ(sheet->height(), height);

    // Dragging the handle up grows the sheet, up to its largest size.
    const QPoint handle(sheet->width() / 2, 6);
    QTest::mousePress(sheet, Qt::LeftButton, {}, handle);
    // Moving 60 pixels up grows the sheet by about that much.
    QTest::mouseMove(sheet, handle - QPoint(0, 60));
    QTest::mouseRelease(sheet, Qt::LeftButton, {}, handle - QPoint(0, 60));
    EXPECT_GT(sheet->extent(), DozazoInfoSheet::kInitialChildSize);
    EXPECT_NEAR(sheet->height(), height + 60, 2);
    // The sheet grows upward, so its bottom edge stays on its parent's bottom.
    EXPECT_EQ(sheet->geometry().bottom(), sheet->parentWidget()->rect().bottom()) << "the sheet stays at the bottom";
    // Dragged down well below its smallest size, it closes.
    QTest::mousePress(sheet, Qt::LeftButton, {}, handle);
    // Moving down by the sheet's whole height takes it below its smallest size; it closes without
    // a release.
    QTest::mouseMove(sheet, handle + QPoint(0, sheet->height()));
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 2; }));
    EXPECT_EQ(navigator->top()->content(), page);
}

// The screen from the keyboard: Tab goes from the bar and its tabs to the search field,
// the letter index that leads into the list, the list once, and round again; a result
// row shows that it has the focus, in the text colour.
TEST_F(DictionaryScreen, TabReachesTheSearchFieldTheRowsAndTheIndexInReadingOrder)
{
    open();
    waitForList(10);
    // Key events go to the focused widget, which needs the window to be active.
    root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
    // Sends a key to the focused widget, or to the window when nothing has the focus, and lets the
    // result settle.
    const auto press = [&](Qt::Key key) {
        QWidget *target = QApplication::focusWidget();
        QTest::keyClick(target ? target : root.get(), key);
        QApplication::processEvents();
    };
    // Names each stop: the field, widgets in the list as "list:" plus their name, other widgets in
    // the first tab page as "index:" plus their name, and otherwise the name or the class name.
    const auto where = [&]() -> QString {
        QWidget *w = QApplication::focusWidget();
        if (!w)
            return QStringLiteral("(nothing)");
        if (w == field())
            return QStringLiteral("field");
        if (tab(0)->isAncestorOf(w))
            return QStringLiteral("list:") + w->objectName();
        if (page->tabPage(0)->isAncestorOf(w))
            return QStringLiteral("index:") + w->objectName();
        return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    };
    QStringList stops;
    // Twelve presses make enough stops to pass the field at least once and reach it again.
    for (int i = 0; i < 12; ++i) {
        press(Qt::Key_Tab);
        stops << where();
    }
    const QString all = stops.join(QStringLiteral(", "));
    // Round and round: the back and information buttons, the tabs, the field, the letter
    // index, the list once (at its first card), and back to the start.
    const qsizetype fieldAt = stops.indexOf(QStringLiteral("field"));
    ASSERT_GE(fieldAt, 0) << all.toStdString();
    ASSERT_LT(fieldAt + 2, stops.size()) << all.toStdString();
    ASSERT_GE(fieldAt, 1) << all.toStdString();
    ASSERT_LT(fieldAt + 3, stops.size()) << all.toStdString();
    EXPECT_EQ(stops.at(fieldAt - 1), QStringLiteral("dozazoTabBar")) << all.toStdString();
    EXPECT_EQ(stops.at(fieldAt + 1), QStringLiteral("index:baseIndexBar")) << all.toStdString();
    EXPECT_EQ(stops.at(fieldAt + 2), QStringLiteral("list:cardHeader")) << all.toStdString();
    // The list is a single stop: the next Tab leaves it.
    EXPECT_FALSE(stops.at(fieldAt + 3).startsWith(QLatin1String("list:"))) << all.toStdString();
    EXPECT_GE(stops.lastIndexOf(QStringLiteral("field")), fieldAt + 3) << "Tab comes back to the field: " << all.toStdString();

    // In the list the arrows step between the cards; the card with the focus shows its
    // ring in the text colour.
    while (where() != QLatin1String("list:cardHeader"))
        press(Qt::Key_Tab);
    DictionaryListView *list = tab(0)->listView();
    ASSERT_NE(list, nullptr);
    // The focus enters the list at the first visible card.
    EXPECT_EQ(list->rowOf(QApplication::focusWidget()), list->rowAtOffset(list->offset()));
    const int first = list->rowOf(QApplication::focusWidget());
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    // Two Down presses move the focus two cards down, and one Up brings it back one.
    EXPECT_EQ(list->rowOf(QApplication::focusWidget()), first + 2);
    press(Qt::Key_Up);
    QWidget *header = QApplication::focusWidget();
    EXPECT_EQ(list->rowOf(header), first + 1);
    const QColor ring = header->palette().color(QPalette::WindowText);
    const QImage shown = header->grab().toImage();
    int ringPixels = 0;
    for (int x = 0; x < shown.width(); ++x)
        for (int y : {int(3 * shown.devicePixelRatio()), shown.height() - 1 - int(3 * shown.devicePixelRatio())})
            ringPixels += testing_support::contrastRatio(shown.pixelColor(x, y), ring) < 1.1 ? 1 : 0;
    // Half of the sampled pixels or more must be the ring; for a card 300 pixels wide that is 300
    // of the 600 sampled.
    EXPECT_GE(ringPixels, shown.width()) << "a ring along the card's top and bottom";
    // Enter opens the card, as a click does; Shift+Tab leaves the list for the letter
    // index, and the field before it.
    press(Qt::Key_Return);
    press(Qt::Key_Backtab);
    EXPECT_EQ(where(), QStringLiteral("index:baseIndexBar"));
    press(Qt::Key_Backtab);
    EXPECT_EQ(where(), QStringLiteral("field"));
    saveScreenshot(root.get(), QStringLiteral("dictionary_keyboard_focus"));
}

// The dictionary tabs and the letter index from the keyboard: Left and Right choose the
// dictionary, Up and Down walk the letters and Enter opens one as a click does; both show
// where the keyboard is with a ring of the text colour, 3:1 or more from the page, in the
// four themes.
TEST_F(DictionaryScreen, TheTabsAndTheLetterIndexWorkFromTheKeyboard)
{
    open();
    waitForList(10);
    root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
    DozazoTabBar *tabs = page->appBar()->tabBar();
    tabs->setFocus(Qt::TabFocusReason);
    // Right moves to the second dictionary; the bar's index and the page's tab stay in step.
    QTest::keyClick(tabs, Qt::Key_Right);
    EXPECT_EQ(page->currentTab(), 1);
    EXPECT_EQ(tabs->currentIndex(), 1);
    QTest::keyClick(tabs, Qt::Key_Right);
    // Right at the last tab does not wrap around.
    EXPECT_EQ(page->currentTab(), 1) << "the last tab stays";
    QTest::keyClick(tabs, Qt::Key_Left);
    EXPECT_EQ(page->currentTab(), 0);

    BaseIndexBar *bar = page->tabPage(0)->findChild<BaseIndexBar *>();
    ASSERT_NE(bar, nullptr);
    bar->setFocus(Qt::TabFocusReason);
    // The index puts its keyboard mark on the first letter when it gets the focus.
    EXPECT_EQ(bar->keyIndex(), 0);
    const int letter = int(azListLetters().indexOf(QStringLiteral("Ш")));
    ASSERT_GT(letter, 0);
    QTest::keyClick(bar, Qt::Key_End);
    QTest::keyClick(bar, Qt::Key_Up);
    // End goes to the last letter and Up steps back one, to size - 2.
    EXPECT_EQ(bar->keyIndex(), int(azListLetters().size()) - 2);
    QTest::keyClick(bar, Qt::Key_Home);
    // Home returns to the first letter; `letter` presses of Down reach "Ш".
    for (int i = 0; i < letter; ++i)
        QTest::keyClick(bar, Qt::Key_Down);
    EXPECT_EQ(bar->keyIndex(), letter);
    // Return loads that letter's words as a click does.
    QTest::keyClick(bar, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        const auto *s = std::get_if<tarkun::WordByLetterSuccess>(&tarkunHolder()->state());
        return s && s->letter == QStringLiteral("ш") && tab(0)->shows() == WordTabList::Shows::List;
    }));
    // The focus stays on the index after loading, and the mark on the same letter.
    EXPECT_TRUE(bar->hasFocus()) << "the index keeps the focus";
    EXPECT_EQ(bar->keyIndex(), letter);

    for (AppTheme theme : {AppTheme::Dark, AppTheme::Light, AppTheme::HighDark, AppTheme::YellowDark}) {
        SCOPED_TRACE(appThemeName(theme).toStdString());
        useTheme(theme);
        const QList<QPointer<QWidget>> stops{tabs, bar};
        // Returns the names of the stops whose focus ring is not clear enough; an empty list means
        // each stop passed.
        const QStringList faults = testing_support::stopsWithoutAClearRing(root.get(), stops);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral(", ")).toStdString();
        // Only the light theme is photographed, first with the index focused and then with the
        // tabs.
        if (theme == AppTheme::Light) {
            QApplication::processEvents();
            saveScreenshot(root.get(), QStringLiteral("dictionary_index_focus_light"));
            tabs->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            saveScreenshot(root.get(), QStringLiteral("dictionary_tabs_focus_light"));
        }
    }
    useTheme(AppTheme::Dark);
}

TEST_F(DictionaryScreen, ResultsAndAnExpandedCardInBothThemes)
{
    for (AppTheme theme : {AppTheme::Dark, AppTheme::Light}) {
        const QString name = theme == AppTheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
        SCOPED_TRACE(name.toStdString());
        useTheme(theme);
        // Each pass opens its own page in that theme and pops it at the end.
        open();
        focusField();
        typeText(field(), QStringLiteral("да"));
        ASSERT_TRUE(timers.fire());
        waitForResult();
        ASSERT_TRUE(waitUntil([&] { return tab(0)->shows() == WordTabList::Shows::Results; }));
        QApplication::processEvents();
        QTest::mouseMove(root.get(), QPoint(600, 40));
        saveScreenshot(root.get(), QStringLiteral("dictionary_results_") + name);
        // The first result opened shows its translation and bookmark.
        const QList<WordCardFrame *> cards = tab(0)->currentView()->findChildren<WordCardFrame *>();
        ASSERT_FALSE(cards.isEmpty());
        WordCardFrame *card = cards.first();
        EXPECT_FALSE(card->isExpanded());
        // A click on the header expands the card and shows its body.
        QTest::mouseClick(card->header(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return card->isExpanded() && card->body() && card->body()->isVisible(); }));
        EXPECT_FALSE(card->body()->text().isEmpty());
        QApplication::processEvents();
        QTest::mouseMove(root.get(), QPoint(600, 40));
        saveScreenshot(root.get(), QStringLiteral("dictionary_card_expanded_") + name);
        // Clearing the field ends the search, and the tab goes back to the list.
        field()->clear();
        ASSERT_TRUE(waitUntil([&] { return tab(0)->shows() == WordTabList::Shows::List; }));
        QApplication::processEvents();
        saveScreenshot(root.get(), QStringLiteral("dictionary_list_") + name);
        // Far down the list: the row scrolled to is at the top, the rows around it built
        // over the next events, each under the one before.
        DictionaryListView *list = tab(0)->listView();
        ASSERT_NE(list, nullptr);
        // A row twelve from the end; requiring it past row 20 keeps it far from the rows built at
        // the start.
        const int far = list->cardCount() - 12;
        ASSERT_GT(far, 20);
        list->scrollToRow(far);
        ASSERT_NE(list->cardAt(far), nullptr);
        // The card scrolled to is placed at the very top of the view.
        EXPECT_EQ(list->cardAt(far)->y(), 0);
        ASSERT_TRUE(waitUntil([&] { return !list->hasPendingRows(); }));
        for (int row = far + 1; row < far + 6; ++row) {
            ASSERT_NE(list->cardAt(row), nullptr) << row;
            // QRect::bottom() is y + height - 1, so bottom() + 1 is the line just under the card
            // before: no gap and no overlap.
            EXPECT_EQ(list->cardAt(row)->y(), list->cardAt(row - 1)->geometry().bottom() + 1) << row;
        }
        QApplication::processEvents();
        saveScreenshot(root.get(), QStringLiteral("dictionary_list_scrolled_") + name);
        navigator->pop();
        QApplication::processEvents();
    }
}

// What the window shows (the backing store after Qt painted what a scroll made dirty)
// against a fresh paint of it: the pixels that differ by more than the level or two an
// antialiased edge cut by a clip may differ.
int differingFromFreshPaint(QWidget *window, QRect *where)
{
    // The window's pixels as the screen shows them, next to a fresh render of the same widget.
    const QImage shown = window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage fresh = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // -1 when the sizes differ, so no comparison can be made.
    if (shown.size() != fresh.size())
        return -1;
    int count = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y), b = fresh.pixel(x, y);
            // A pixel counts when any channel differs by more than 6; a difference of exactly 6
            // passes.
            if (std::abs(qRed(a) - qRed(b)) > 6 || std::abs(qGreen(a) - qGreen(b)) > 6 || std::abs(qBlue(a) - qBlue(b)) > 6) {
                ++count;
                *where |= QRect(x, y, 1, 1);
            }
        }
    return count;
}

// The dictionary list stands on the page's gradient and moves its pixels only where the
// gradient is flat: after every wheel step, drag and jump the window shows what a fresh
// paint shows, in both themes.
TEST_F(DictionaryScreen, ScrolledListShowsWhatAFreshPaintShowsInBothThemes)
{
    for (AppTheme theme : {AppTheme::Dark, AppTheme::Light}) {
        const QString name = theme == AppTheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
        SCOPED_TRACE(name.toStdString());
        useTheme(theme);
        open();
        DictionaryListView *list = nullptr;
        // Waits for the list view and more than 30 cards, so that there is room to scroll.
        ASSERT_TRUE(waitUntil([&] {
            list = tab(0)->listView();
            return tab(0)->shows() == WordTabList::Shows::List && list && list->cardCount() > 30;
        }));
        QTest::mouseMove(root.get(), QPoint(600, 40));
        // Four rounds of events and deferred deletions let repaints and removed rows finish.
        const auto settle = [] {
            for (int i = 0; i < 4; ++i) {
                QApplication::processEvents();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        };
        const auto expectAsPainted = [&](const std::string &when) {
            QRect where;
            // Any differing pixel fails the check, and the message gives the offset and the region
            // that differs.
            EXPECT_EQ(differingFromFreshPaint(root.get(), &where), 0)
                << when << " (offset " << list->offset() << "), differing in " << where.x() << "," << where.y() << " " << where.width() << "x"
                << where.height();
        };
        settle();
        expectAsPainted("before scrolling");
        QWidget *view = list->viewport();
        // Each step is -120 per notch, so positive counts scroll down and the negative ones scroll
        // back up.
        for (int notches : {1, 1, 1, 2, 1, 3, -1, -2, 1, 1}) {
            const QPointF at(100, 200);
            QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                              false);
            QApplication::sendEvent(view, &wheel);
            settle();
            expectAsPainted("after a wheel step of " + std::to_string(notches));
        }
        QScrollBar *bar = list->verticalScrollBar();
        // The list is built once from the bar's value before the first drag, so +5, +9 and +200
        // are offsets from that start, not from one another.
        for (int value : {bar->value() + 5, bar->value() + 9, bar->value() + 200, bar->maximum() / 2, bar->maximum() / 2 - 7}) {
            // Clamped to the bar's maximum.
            bar->setSliderPosition(std::min(value, bar->maximum()));
            settle();
            expectAsPainted("after dragging to " + std::to_string(value));
        }
        // A jump of many rows at once.
        list->scrollToRow(list->cardCount() - 12);
        settle();
        expectAsPainted("after jumping far down");
        saveScreenshot(root.get(), QStringLiteral("dictionary_list_wheel_scrolled_") + name);
        navigator->pop();
        QApplication::processEvents();
    }
}

// Results come over a few events, each painting only what it changed (the spinner's
// place, the new rows, the bar): after every step, and once all rows are in, the window
// shows what a fresh paint shows; from the dictionary list and over the results of the
// search before, in both themes.
TEST_F(DictionaryScreen, ArrivingResultsShowWhatAFreshPaintShowsInBothThemes)
{
    for (AppTheme theme : {AppTheme::Dark, AppTheme::Light}) {
        const QString name = theme == AppTheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
        SCOPED_TRACE(name.toStdString());
        useTheme(theme);
        open();
        ASSERT_TRUE(waitUntil([&] { return tab(0)->shows() == WordTabList::Shows::List && tab(0)->listView()->cardCount() > 30; }));
        QTest::mouseMove(root.get(), QPoint(600, 40));
        // What Qt paints at the next frame: the pending requests, then the window's paint.
        const auto paintNow = [this] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
            QCoreApplication::sendPostedEvents(root.get(), QEvent::UpdateRequest);
        };
        const auto expectAsPainted = [&](const std::string &when) {
            QRect where;
            EXPECT_EQ(differingFromFreshPaint(root.get(), &where), 0)
                << when << ", differing in " << where.x() << "," << where.y() << " " << where.width() << "x" << where.height();
        };
        // The results view readied meanwhile, hidden under the list.
        ASSERT_TRUE(waitUntil([&] { return tab(0)->resultView() && tab(0)->resultView()->isPrepared(); }));
        EXPECT_FALSE(tab(0)->resultView()->isVisible());
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
        paintNow();
        expectAsPainted("the list before searching");
        focusField();
        // The second query runs over the results of the first, so arriving results replace earlier
        // ones as well as the list.
        for (const QString &query : {QStringLiteral("да"), QStringLiteral("дах")}) {
            SCOPED_TRACE(query.toStdString());
            // Clearing first makes the typed text the whole query.
            field()->clear();
            typeText(field(), query);
            ASSERT_TRUE(timers.fire());
            int steps = 0;
            // Each step of the search and of its rows coming in, painted as it comes.
            while (!(std::holds_alternative<SearchWordSuccess>(search()->state()) && search()->runningHandlers() == 0
                     && (tab(0)->shows() != WordTabList::Shows::Results || tab(0)->resultView()->allRowsShown()))) {
                // Fails after 499 steps instead of looping forever.
                ASSERT_LT(++steps, 500);
                // At most 5 ms of events per step, so every change is painted and compared on its
                // own.
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                paintNow();
                expectAsPainted("at step " + std::to_string(steps));
            }
            // The loop can also end on a state other than results, so this checks that results are
            // shown.
            ASSERT_EQ(tab(0)->shows(), WordTabList::Shows::Results);
            for (int i = 0; i < 4; ++i)
                QApplication::processEvents();
            paintNow();
            expectAsPainted("with all rows in");
        }
        saveScreenshot(root.get(), QStringLiteral("dictionary_results_arrived_") + name);
        navigator->pop();
        QApplication::processEvents();
    }
}

} // namespace
