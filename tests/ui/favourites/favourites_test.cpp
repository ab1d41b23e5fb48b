// The favourites page offscreen over the embedded dictionary, with a user signed in
// through the embedded accounts: the tabs with their labels and counts, the lists per
// type, the empty and failed tabs with their retry, and a load dropped by a tab that
// went.
#include "backend/accounts/account_service.h"
#include "engine/engine.h"
#include "engine/plugin_registry.h"
#include "lib/core/repositories/cloud_functions_repository.h"
#include "lib/core/repositories/firestore_repository.h"
#include "lib/core/theme/theme_cubit.h"
#include "lib/core/theme/theme_style.h"
#include "lib/core/utils/globals.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/build_abstract_word.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/word_save_button.h"
#include "lib/dictionnaries/orlevant_dozazo/widgets/entry_parts.h"
#include "lib/dictionnaries/orlevant_dozazo/widgets/expression_widget.h"
#include "lib/dictionnaries/proverbs_dozazo/proverb_widget.h"
#include "lib/dictionnaries/widgets/remove_from_favourites_dialog.h"
#include "lib/favourites/expressions.h"
#include "lib/favourites/favourites.h"
#include "lib/favourites/proverbs.h"
#include "lib/favourites/words.h"
#include "lib/models/favourites_lookup.h"
#include "packages/bloc/bloc_provider.h"
#include "packages/firebase_auth/firebase_auth.h"
#include "packages/localization/localization.h"
#include "packages/router/root_navigator.h"
#include "packages/supabase/local_transport.h"
#include "plugins/cloud_firestore/cloud_firestore_plugin.h"
#include "plugins/cloud_functions/cloud_functions_plugin.h"
#include "plugins/firebase_auth/firebase_auth_plugin.h"
#include "tests/support/embedded_dictionary_fixture.h"
#include "tests/support/test_gate.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include <qcoro/qcorosignal.h>

// Readable texts in failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

using favourites::FavouritesTab;
using favourites::SavedStatus;
using favourites::SavedTab;
using testing_support::run;
using testing_support::saveScreenshot;
using testing_support::waitUntil;

namespace {

// The embedded database behind a seam: reads of chosen tables fail, and reads may be
// held until a gate opens.
class ScriptedTransport : public supabase::Transport {
public:
    // Wraps the transport that reads the embedded database; every read and call still ends up
    // there unless the scripting below stops it.
    explicit ScriptedTransport(std::shared_ptr<supabase::Transport> inner)
        : m_inner(std::move(inner))
    {
    }

    // Each read is recorded, then may wait on the gate, then may fail, and only then reaches the
    // embedded database. Because the wait comes first, whether a table fails depends on `failing`
    // as it stands when the gate opens, not when the read began.
    QCoro::Task<QVariantList> select(supabase::TableQuery query) override
    {
        // Recorded before any wait or failure, so held and failed reads are counted too. The tests
        // compare this list with the exact order of tables a tab reads.
        reads << query.table;
        // The gate is copied when the read starts. Setting another gate later does not release a
        // read already waiting, and a gate that is gone by now means no wait.
        QPointer<TestGate> held = gate;
        // An open gate or no gate lets the read through at once; a closed one suspends it until
        // its `opened` signal fires.
        if (held && !held->isOpen())
            co_await qCoro(held.data(), &TestGate::opened);
        if (failing.contains(query.table))
            throw supabase::SupabaseException(QStringLiteral("connection refused"), 0);
        // Unscripted reads get exactly what the embedded database answers.
        co_return co_await m_inner->select(std::move(query));
    }
    // Remote procedure calls are neither recorded, held nor failed.
    QCoro::Task<QVariant> rpc(QString name, QVariantMap params) override { return m_inner->rpc(std::move(name), std::move(params)); }

    // Table names whose reads throw; tests set this before opening a tab and clear it before
    // pressing retry.
    QSet<QString> failing;
    // Optional gate that holds reads; SetUp clears it, and the QPointer turns null when a test's
    // local gate is destroyed.
    QPointer<TestGate> gate;
    // Tables read since SetUp, in call order, with one entry per read including repeats.
    QStringList reads;

private:
    // The embedded database's own transport, shared with nothing else here.
    std::shared_ptr<supabase::Transport> m_inner;
};

using Row = std::pair<QString, QVariantMap>;

// Headwords by id; the custom word sorts before all others.
const std::vector<Row> kRows = {
    {"tarkun_dozazo", {{"id", 11}, {"word", "Шовда"}, {"word1", "Шовда"}, {"translate", "<b>родник</b>"}}},
    {"tarkun_dozazo", {{"id", 12}, {"word", "Малх"}, {"word1", "Малх"}, {"translate", "солнце"}}},
    {"tarkun_dozazo", {{"id", 13}, {"word", "Бутт"}, {"word1", "Бутт"}, {"translate", "луна"}}},
    {"dunhaver_dozazo", {{"id", 21}, {"word", "Хи"}, {"translation", "вода"}, {"plural", "хиш"}}},
    {"dunhaver_dozazo", {{"id", 22}, {"word", "Лам"}, {"translation", "гора"}}},
    {"custom_words", {{"id", 31}, {"word", "Аьрзу"}, {"translation", "орёл"}}},
    {"kicanash", {{"id", 41}, {"kic", "Дош дашо ду"}, {"translation_ru", "Слово — золото"}, {"translation_en", "A word is gold"}}},
    {"kicanash", {{"id", 42}, {"kic", "Къинхетам бац"}, {"translation_ru", "Нет милосердия"}}},
    {"orlevant_alarsh", {{"id", 51}, {"word", "Бага дуьзна"}, {"translation", "полон рот"}, {"translation_en", "a mouthful"}}},
    {"orlevant_alarsh", {{"id", 52}, {"word", "Куьг бала"}, {"translation", "дать руку"}}},
};

// The signed-in account's address; favourites are saved and read back under it.
const QString kEmail = QStringLiteral("zarema@example.org");

// One list of ids per kind of favourite. Brace lists in the tests fill the fields in the order
// tarkun, dunhaver, custom, proverbs, expressions.
struct Saved {
    QStringList tarkun, dunhaver, custom, proverbs, expressions;
};

// Builds the in-memory favourites from a Saved, giving each kind at most one category. The
// constructor takes kinds in a different order than Saved: expressions first, then tarkun,
// dunhaver and proverbs, an empty fifth kind, and custom last.
UserFavourites favouritesOf(const Saved &s)
{
    // An empty id list gives no category at all rather than one empty category.
    auto list = [](const QStringList &ids) {
        return ids.isEmpty() ? QList<FavouritesCategory>{} : QList<FavouritesCategory>{FavouritesCategory(ids)};
    };
    return UserFavourites(list(s.expressions), list(s.tarkun), list(s.dunhaver), list(s.proverbs), {}, list(s.custom));
}

// What the user reads on the view's cards, card by card.
QStringList cardTexts(const SavedTab *view)
{
    // One string per card, in the view's card order, so a position in the result is the card's
    // position.
    QStringList out;
    for (QWidget *card : view->cards()) {
        QStringList texts;
        // A word card's badge and headword are read from its card object, whatever its labels
        // show.
        if (auto *word = qobject_cast<BuildWordWidget *>(card))
            texts << word->card()->badge() << word->card()->word();
        // A card that is itself a label contributes its own text.
        if (auto *label = qobject_cast<QLabel *>(card))
            texts << label->text();
        // Visibility is judged relative to the card, so hidden labels such as collapsed details
        // are left out even when the window is not shown. A headword may appear twice in one
        // string; callers only test containment.
        for (QLabel *label : card->findChildren<QLabel *>())
            if (label->isVisibleTo(card) && !label->text().isEmpty())
                texts << label->text();
        out << texts.join(QLatin1Char(' '));
    }
    return out;
}

// The first card text holding each headword, by position.
QList<int> positionsOf(const QStringList &texts, const QStringList &headwords)
{
    // For each headword, the index of the first card text containing it, or -1. For example, texts
    // {"Малх солнце", "Лам гора"} and headwords {"Лам", "Хи"} give {1, -1}.
    QList<int> out;
    for (const QString &headword : headwords) {
        int at = -1;
        // The `at < 0` condition stops the scan at the first match, so a headword repeated on
        // later cards still reports its first place.
        for (int i = 0; i < texts.size() && at < 0; ++i)
            if (texts[i].contains(headword))
                at = i;
        out << at;
    }
    return out;
}

// A proverb with only an id and a fixed text is enough here; the list compares entries by pointer.
std::shared_ptr<Proverb> proverb(qint64 id)
{
    return std::make_shared<Proverb>(id, QStringLiteral("kic"), std::nullopt);
}

// The list a tab holds: what it shows after each load and each removal.
TEST(SavedEntriesList, StatusFollowsLoadsAndRemovals)
{
    using Entries = favourites::SavedEntries<Proverb>;
    // Two distinct entries, so removing b from a list holding only a tests removal of something
    // not listed.
    const auto a = proverb(1), b = proverb(2);
    // Each case loads a list, checks its status and completeness, removes entries, then checks the
    // status again.
    const struct {
        const char *name;
        QList<std::shared_ptr<Proverb>> loaded;
        int failures;
        SavedStatus afterLoad;
        QList<Proverb *> removed;
        SavedStatus afterRemovals;
    } cases[] = {
        {"entries", {a, b}, 0, SavedStatus::Loaded, {a.get()}, SavedStatus::Loaded},
        {"last one removed", {a}, 0, SavedStatus::Loaded, {a.get()}, SavedStatus::Empty},
        {"nothing saved", {}, 0, SavedStatus::Empty, {}, SavedStatus::Empty},
        {"every query failed", {}, 2, SavedStatus::Failed, {}, SavedStatus::Failed},
        // What is left after the shown entries go may be what the failed query holds.
        {"some failed, shown ones removed", {a}, 1, SavedStatus::Loaded, {a.get()}, SavedStatus::Failed},
        {"removing what is not there", {a}, 0, SavedStatus::Loaded, {b.get()}, SavedStatus::Loaded},
    };
    // Each case starts from a fresh list, so nothing carries over between rows.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Entries list;
        // A new list is loading before any result arrives.
        EXPECT_EQ(list.status(), SavedStatus::Loading);
        // The failure count is passed beside the entries; a non-zero count marks the list
        // incomplete even when entries arrived.
        list.finish({c.loaded, c.failures});
        EXPECT_EQ(list.status(), c.afterLoad);
        // Completeness depends only on whether any query failed, not on how many entries came.
        EXPECT_EQ(list.isIncomplete(), c.failures > 0);
        for (Proverb *entry : c.removed) {
            // Whether the removed entry was among those loaded, found by comparing raw pointers.
            const bool listed = std::any_of(c.loaded.begin(), c.loaded.end(), [entry](const auto &e) { return e.get() == entry; });
            // Removal reports true only for an entry actually in the list.
            EXPECT_EQ(list.remove(entry), listed);
            // A second removal of the same entry finds nothing, so the list never removes one
            // entry twice.
            EXPECT_FALSE(list.remove(entry)) << "taken out twice";
        }
        EXPECT_EQ(list.status(), c.afterRemovals);
        // Restarting a load puts the list back to loading and drops every entry it held.
        list.start();
        EXPECT_EQ(list.status(), SavedStatus::Loading);
        EXPECT_TRUE(list.entries().isEmpty());
    }
}

// Fixture for the page tests: one shared embedded back end and signed-in account for the program,
// a fresh root and navigator per test, and helpers that read or press what the user sees.
class FavouritesPage : public ::testing::Test {
protected:
    // Once for the program: every suite below derives from this one.
    static void SetUpTestSuite()
    {
        // The derived suites each run SetUpTestSuite, but the static transport is already set
        // after the first, so the back end and sign-in are made once.
        if (s_transport)
            return;
        // English locale, so the page title and status texts compared below are the English ones.
        run(localization::Localization::instance()->setLocale(QStringLiteral("en")));
        useEmbeddedDictionary(QStringLiteral("favourites.sqlite"), kRows);
        // The current client's URL, reused for the new client and, minus its first six characters,
        // as the local transport's path.
        const QString path = supabase::SupabaseClient::instance()->url();
        s_transport = std::make_shared<ScriptedTransport>(std::make_shared<supabase::LocalTransport>(path.mid(6)));
        // From here every read of the dictionary goes through the scripted transport.
        supabase::SupabaseClient::install(std::make_unique<supabase::SupabaseClient>(s_transport, path, QStringLiteral("anon")));

        // The shared program registry; the authentication, document store and callable functions
        // plugins are put on their channels once.
        s_plugins = testing_support::programRegistry();
        plugins::FirebaseAuthPlugin::registerWithRegistrar(s_plugins->registrarForPlugin(QStringLiteral("FirebaseAuthPlugin")));
        plugins::FirestorePlugin::registerWithRegistrar(s_plugins->registrarForPlugin(QStringLiteral("FirestorePlugin")));
        plugins::CloudFunctionsPlugin::registerWithRegistrar(s_plugins->registrarForPlugin(QStringLiteral("CloudFunctionsPlugin")));
        auto &accounts = backend::accounts::AccountService::shared();
        // Makes the account in the embedded accounts service, then gets an identity token for it
        // that the sign-in below accepts.
        const auto account = run(accounts.createLocalAccount(QStringLiteral("Zarema"), kEmail));
        const auto assertion = run(accounts.assertIdentity(account.id, QStringLiteral("google.com"), QString()));
        const auto credential =
            run(firebase_auth::FirebaseAuth::instance()->signInWithCredential(firebase_auth::GoogleAuthProvider::credential(assertion.idToken)));
        // The user's id comes from the completed sign-in, so saved favourites are stored for the
        // same user the back end knows.
        Globals::signedInUser = SignedInUser{credential.user.uid, QStringLiteral("Zarema"), kEmail, QString()};
        // Saved marks on entries are looked up in the favourites held in memory, which each test
        // sets.
        models::setFavouritesLookup([](int type, const QString &id) { return Globals::userFavourites().contains(type, id); });
    }

    // Each test starts with no scripting, no stored reads, nothing saved in memory, and a new
    // themed root holding only the navigator; the page itself is pushed by open().
    void SetUp() override
    {
        s_transport->failing.clear();
        s_transport->gate = nullptr;
        s_transport->reads.clear();
        Globals::userFavourites() = UserFavourites::empty();
        bloc::ProviderRegistry registry;
        registry.provide<ThemeCubit>();
        root = std::make_unique<bloc::BlocProvider>(std::move(registry));
        cubit = root->registry().lookup<ThemeCubit>();
        // Keeps the applier so useTheme can wait for a theme change to finish.
        applier = applyAppTheme(cubit, root.get());
        navigator = new router::RootNavigator;
        // Lets code that reaches for the global navigator push dialogs and sheets onto this test's
        // navigator.
        Globals::navKey().attach(navigator);
        root->setChild(navigator);
        root->resize(820, 620);
    }
    void TearDown() override
    {
        // Destroying the root takes its widgets with it before the in-memory favourites are
        // cleared.
        root.reset();
        Globals::userFavourites() = UserFavourites::empty();
    }

    // Saves the favourites through the callable functions, then reads them back into
    // memory the way sign-in does.
    void saveInBackEnd(const Saved &s)
    {
        // Pairs each kind's constant with its list in Saved, so ids go to the back end under the
        // right kind.
        const std::pair<int, const QStringList *> lists[] = {
            {UserFavourites::TarkunWords, &s.tarkun}, {UserFavourites::DunhaverWords, &s.dunhaver}, {UserFavourites::CustomWords, &s.custom},
            {UserFavourites::Proverbs, &s.proverbs},  {UserFavourites::Expressions, &s.expressions}};
        for (const auto &[type, ids] : lists)
            for (const QString &id : *ids)
                run(CloudFunctionsRepository::instance().saveUserFavouriteData(kEmail, type, id));
        // Memory is refilled from the document store, so it holds exactly what the back end
        // stored.
        Globals::userFavourites() = run(FirestoreRepository::instance().getUserFavourites());
    }
    // Reads the back end afresh each call, so it can be polled until a removal lands.
    QStringList storedIds(int type) { return run(FirestoreRepository::instance().getUserFavourites()).allIds(type); }

    void open()
    {
        // A new page each time; pushing it makes it the top route.
        page = new Favourites;
        navigator->pushPage(page, QStringLiteral("favourites"));
        root->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    }
    // Switches theme before the page is opened; nothing is done when the theme is already the
    // wanted one.
    void useTheme(AppTheme theme)
    {
        if (cubit->currentTheme() == theme)
            return;
        cubit->toggleTheme(theme);
        // Waits until the applier is idle and has applied the theme's own data, not merely until
        // the cubit changed.
        ASSERT_TRUE(waitUntil([&] { return !applier->isChanging() && applier->appliedTheme() == themeDataFor(theme); }));
    }
    void clickTab(int index)
    {
        favourites::FavouritesTab *tab = page->tab(index);
        QTest::mouseClick(tab, Qt::LeftButton, {}, tab->rect().center());
        // A click that did not select the tab fails here.
        ASSERT_EQ(page->currentIndex(), index);
    }
    // Waits for the removal confirmation, saves a picture of it and answers it.
    void answerRemoval(bool confirm, const QString &screenshot)
    {
        // Polls the navigator's top route until it is the visible removal dialog, identified by
        // its object name.
        QWidget *dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            dialog = navigator->top() ? navigator->top()->content() : nullptr;
            return dialog && dialog->objectName() == QLatin1String(kRemoveFavouriteDialogName) && dialog->isVisible();
        }));
        saveScreenshot(root.get(), screenshot);
        // The confirm or cancel button is chosen by object name.
        auto *answer = dialog->findChild<QPushButton *>(QLatin1String(confirm ? kRemoveFavouriteConfirmName : kRemoveFavouriteCancelName));
        ASSERT_NE(answer, nullptr);
        QTest::mouseClick(answer, Qt::LeftButton, {}, answer->rect().center());
        // Returns once the dialog is no longer on top, so the answer has been taken before the
        // caller checks the list.
        ASSERT_TRUE(waitUntil([&] { return navigator->top() && navigator->top()->content() != dialog; }));
    }
    // The view of the selected tab; it changes when another tab is selected.
    SavedTab *view() const { return page->currentView(); }
    // Done when the current view has left the loading state, whether it ended loaded, empty or
    // failed.
    void waitLoaded() { ASSERT_TRUE(waitUntil([&] { return view() && view()->status() != SavedStatus::Loading; })); }
    // The columns of the tab where something other than its background is painted,
    // above the selection indicator: the left- and rightmost.
    static std::pair<int, int> paintedExtent(QWidget *tab)
    {
        // The pixel at the top left is taken as the background colour.
        const QImage image = tab->grab().toImage();
        const QRgb background = image.pixel(0, 0);
        // Starts reversed, so a tab with nothing painted returns {width, -1} and left > right.
        int left = image.width(), right = -1;
        // The bottom four rows are skipped so the selection indicator does not widen the extent.
        for (int y = 0; y < image.height() - 4; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != background) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return {left, right};
    }
    // The page the view shows now, by its name.
    QString shownPage() const
    {
        // Checked in this order; the first visible page is reported, and an empty string means
        // none is shown.
        for (const char *name : {"savedLoading", "savedList", "savedEmpty", "savedFailed"}) {
            QWidget *w = view()->findChild<QWidget *>(QLatin1String(name));
            if (w && w->isVisible())
                return QLatin1String(name);
        }
        return {};
    }
    QString visibleText(const char *name) const
    {
        // Empty when the label is missing or hidden, so a hidden message compares equal to no
        // message.
        auto *label = view()->findChild<QLabel *>(QLatin1String(name));
        return label && label->isVisible() ? label->text() : QString();
    }
    void clickButton(const char *name)
    {
        auto *button = view()->findChild<QPushButton *>(QLatin1String(name));
        // The button's name goes into the failure message.
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isVisible()) << name;
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    // Shared by every suite and test; SetUp resets its scripting.
    static inline std::shared_ptr<ScriptedTransport> s_transport;
    static inline engine::BasicPluginRegistry *s_plugins = nullptr;
    std::unique_ptr<bloc::BlocProvider> root;
    ThemeCubit *cubit = nullptr;
    ThemeApplier *applier = nullptr;
    router::RootNavigator *navigator = nullptr;
    // Set by open(); a test that never calls it must not use the view helpers.
    Favourites *page = nullptr;
};

TEST_F(FavouritesPage, TitleAndTabsWithTheirLabelsInOrder)
{
    // The first tab is selected when the page opens, before any click.
    open();
    auto *title = page->findChild<QLabel *>(QStringLiteral("tabPageTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->isVisible());
    EXPECT_EQ(title->text(), QStringLiteral("Favourites"));
    const QStringList labels{QStringLiteral("Дешнаш"), QStringLiteral("Кицанаш"), QStringLiteral("Аларш")};
    // Checks each tab's label, that it is shown, and that only the first is selected.
    for (int i = 0; i < Favourites::kTabCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(page->tab(i)->isVisible());
        EXPECT_EQ(page->tab(i)->label(), labels[i]);
        EXPECT_EQ(page->tab(i)->isSelected(), i == 0);
    }
    // The words view has the object name SavedWord, which the parameterised cases also use.
    EXPECT_EQ(view()->objectName(), QStringLiteral("SavedWord"));
}

// One row per tab: the view it should show, the headwords expected in order on separate cards, and
// headwords that must not appear.
struct TabCase {
    const char *name;
    int index;
    const char *viewName;
    // Each headword must be on its own card, at the position matching its place here.
    QStringList headwords; // in the order shown
    // Headwords of entries present in the dictionary but not saved.
    QStringList absent;
};

class FavouritesTabs : public FavouritesPage, public ::testing::WithParamInterface<TabCase> {};

// Saved entries of every kind: each tab lists its own, in order, and every tab's
// count is what it lists.
TEST_P(FavouritesTabs, ListsTheSavedEntriesOfItsTypes)
{
    // The same favourites are saved for every row; only the tab checked differs.
    const TabCase &c = GetParam();
    // An id whose entry is gone ("99") yields no card.
    Globals::userFavourites() = favouritesOf({{"12", "11", "99"}, {"22"}, {"31"}, {"42", "41"}, {"52"}});
    // Opens the page; for tab 0 the click below reselects the tab already shown.
    open();
    clickTab(c.index);
    waitLoaded();
    EXPECT_EQ(view()->objectName(), QLatin1String(c.viewName));
    EXPECT_EQ(shownPage(), QStringLiteral("savedList"));
    const QStringList texts = cardTexts(view());
    // The joined card texts go into the message to show what was listed instead.
    ASSERT_EQ(texts.size(), c.headwords.size()) << texts.join(QStringLiteral(" | ")).toStdString();
    QList<int> expected;
    // Expected positions are 0, 1, 2 and so on, so the headwords must match the cards one to one
    // and in order.
    for (int i = 0; i < c.headwords.size(); ++i)
        expected << i;
    EXPECT_EQ(positionsOf(texts, c.headwords), expected) << texts.join(QStringLiteral(" | ")).toStdString();
    for (const QString &absent : c.absent)
        EXPECT_EQ(positionsOf(texts, {absent}), QList<int>{-1}) << absent.toStdString();
    // The tab's count must equal the number of cards, so entry 99, which has no card, is not
    // counted.
    EXPECT_EQ(view()->count(), c.headwords.size());
    // The stored id of the missing entry stays among the favourites in memory.
    EXPECT_TRUE(Globals::userFavourites().contains(UserFavourites::TarkunWords, QStringLiteral("99")));
}

// Names each instance after its row, such as Tabs/FavouritesTabs.Words.
INSTANTIATE_TEST_SUITE_P(
    Tabs, FavouritesTabs,
    ::testing::Values(
        // The first dictionary's words (as the back end gives them), then the second's,
        // then the custom words, although the custom word sorts first.
        TabCase{"Words", 0, "SavedWord", {"Шовда", "Малх", "Лам", "Аьрзу"}, {"Бутт", "Хи"}},
        TabCase{"Proverbs", 1, "SavedProverbs", {"Дош дашо ду", "Къинхетам бац"}, {}},
        TabCase{"Expressions", 2, "SavedPhrase", {"Куьг бала"}, {"Бага дуьзна"}}),
    [](const auto &info) { return std::string(info.param.name); });

// The tabs show their labels and nothing beside them (no count), before and after
// each one loads: what is painted is no wider than the label itself.
TEST_F(FavouritesPage, TabsShowTheirLabelsWithoutACount)
{
    // The same favourites as the listing test, so each tab has entries once loaded.
    Globals::userFavourites() = favouritesOf({{"12", "11", "99"}, {"22"}, {"31"}, {"42", "41"}, {"52"}});
    open();
    waitLoaded();
    // Visits each tab in turn, and after each load checks all three tabs, including tabs not yet
    // loaded.
    for (int visit : {0, 1, 2}) {
        clickTab(visit);
        waitLoaded();
        // Lets the tabs repaint after the load before they are grabbed.
        QCoreApplication::processEvents();
        for (int i = 0; i < Favourites::kTabCount; ++i) {
            SCOPED_TRACE(testing::Message() << "tab " << i << " after visiting " << visit);
            FavouritesTab *tab = page->tab(i);
            QFont font = tab->font();
            // The label's drawn font is assumed to be 15 pixels, demi-bold; the width limit below
            // depends on this.
            font.setPixelSize(15);
            font.setWeight(QFont::DemiBold);
            const int labelWidth = QFontMetrics(font).horizontalAdvance(tab->label());
            const auto [left, right] = paintedExtent(tab);
            ASSERT_LE(left, right) << "the label is painted";
            // Two pixels of slack allow for antialiasing at the label's edges.
            EXPECT_LE(right - left + 1, labelWidth + 2) << "nothing is painted beside the label";
            // The painted middle must be within three pixels of the tab's middle.
            EXPECT_NEAR((left + right) / 2.0, tab->width() / 2.0, 3) << "the label is centred";
        }
    }
    saveScreenshot(root.get(), QStringLiteral("favourites_tabs_without_counts"));
}

TEST_F(FavouritesPage, NothingSavedShowsTheEmptyTextWithoutAQuery)
{
    // Only a proverb is saved; the words and expressions tabs have nothing to read.
    Globals::userFavourites() = favouritesOf({{}, {}, {}, {"41"}, {}});
    open();
    // The proverbs tab is never visited, so its read never starts.
    for (int index : {0, 2}) {
        SCOPED_TRACE(index);
        clickTab(index);
        waitLoaded();
        EXPECT_EQ(view()->status(), SavedStatus::Empty);
        EXPECT_EQ(shownPage(), QStringLiteral("savedEmpty"));
        EXPECT_EQ(visibleText("savedEmpty"), QStringLiteral("No favourites yet"));
        EXPECT_EQ(view()->count(), 0);
    }
    // No read at all shows that an empty tab answers without querying the database.
    EXPECT_TRUE(s_transport->reads.isEmpty()) << s_transport->reads.join(QLatin1Char(',')).toStdString();
}

// One row per tab, with the tables to fail so that every query that tab makes fails.
struct FailureCase {
    const char *name;
    int index;
    QSet<QString> failing;
};

class FavouritesFailures : public FavouritesPage, public ::testing::WithParamInterface<FailureCase> {};

// A failing read ends in "failedToLoad" with a retry, never in an endless spinner; the
// retry loads the tab once the back end answers again.
TEST_P(FavouritesFailures, FailedLoadShowsRetryAndRetryLoads)
{
    const FailureCase &c = GetParam();
    // Every kind but custom words has one entry, so the words tab makes two queries and the others
    // one.
    Globals::userFavourites() = favouritesOf({{"11"}, {"21"}, {}, {"41"}, {"51"}});
    // Set before opening, so the first load of the tab already fails.
    s_transport->failing = c.failing;
    open();
    clickTab(c.index);
    waitLoaded();
    EXPECT_EQ(view()->status(), SavedStatus::Failed);
    EXPECT_EQ(shownPage(), QStringLiteral("savedFailed"));
    EXPECT_EQ(visibleText("savedFailedText"), QStringLiteral("Failed to load"));
    // A failed tab shows no cards, not even entries that loaded before.
    EXPECT_TRUE(view()->cards().isEmpty());

    // The back end answers again before retry is pressed.
    s_transport->failing.clear();
    clickButton("savedRetry");
    waitLoaded();
    EXPECT_EQ(view()->status(), SavedStatus::Loaded);
    EXPECT_EQ(shownPage(), QStringLiteral("savedList"));
    // After retry the words tab lists entries 11 and 21; the other tabs list their one entry.
    EXPECT_EQ(view()->count(), c.index == 0 ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Reads, FavouritesFailures,
                         ::testing::Values(FailureCase{"Words", 0, {"tarkun_dozazo", "dunhaver_dozazo"}},
                                           FailureCase{"Proverbs", 1, {"kicanash"}},
                                           FailureCase{"Expressions", 2, {"orlevant_alarsh"}}),
                         [](const auto &info) { return std::string(info.param.name); });

// One failing dictionary does not hide the others' words; the tab says that something
// is missing and its retry brings it.
TEST_F(FavouritesPage, OneFailingWordQueryLeavesTheOthersShown)
{
    // Three word queries are needed: tarkun 11 and 12, dunhaver 22 and custom 31.
    Globals::userFavourites() = favouritesOf({{"11", "12"}, {"22"}, {"31"}, {}, {}});
    // Only the second dictionary fails, so the page must still list the first one's words and the
    // custom word.
    s_transport->failing = {QStringLiteral("dunhaver_dozazo")};
    open();
    waitLoaded();
    // The word tables are read in this order, one read each, and the failed one is read as well.
    EXPECT_EQ(s_transport->reads, (QStringList{"tarkun_dozazo", "dunhaver_dozazo", "custom_words"}));
    // Still loaded, because some queries succeeded; incompleteness is reported separately.
    EXPECT_EQ(view()->status(), SavedStatus::Loaded);
    EXPECT_FALSE(view()->isComplete());
    const QStringList texts = cardTexts(view());
    // Лам from the failed dictionary is missing, so the custom word moves up to position 2.
    EXPECT_EQ(positionsOf(texts, {"Шовда", "Малх", "Аьрзу", "Лам"}), (QList<int>{0, 1, 2, -1}));
    EXPECT_EQ(visibleText("savedIncompleteText"), QStringLiteral("Failed to load"));

    s_transport->failing.clear();
    // The retry for an incomplete tab is a different button from the failed tab's retry.
    clickButton("savedIncompleteRetry");
    waitLoaded();
    EXPECT_TRUE(view()->isComplete());
    // After the retry Лам takes its place before the custom word, as in the complete listing.
    EXPECT_EQ(positionsOf(cardTexts(view()), {"Шовда", "Малх", "Лам", "Аьрзу"}), (QList<int>{0, 1, 2, 3}));
    // The incomplete message goes once every query succeeds.
    EXPECT_TRUE(visibleText("savedIncompleteText").isEmpty());
}

TEST_F(FavouritesPage, ShowsProgressWhileLoadingAndATabLeftMeanwhileDropsItsLoad)
{
    // One word and one proverb, so each of the two tabs makes exactly one read.
    Globals::userFavourites() = favouritesOf({{"11"}, {}, {}, {"41"}, {}});
    TestGate gate;
    // Every read from now on waits until this gate opens.
    s_transport->gate = &gate;
    open();
    // Opening started the words tab's read, which is held, so the tab is still loading.
    EXPECT_EQ(view()->status(), SavedStatus::Loading);
    EXPECT_EQ(shownPage(), QStringLiteral("savedLoading"));
    EXPECT_TRUE(view()->findChild<favourites::CircularProgressIndicator *>()->isVisible());
    saveScreenshot(root.get(), QStringLiteral("favourites_loading"));

    // Guarded pointer to the words view, to check that it is destroyed once another tab is
    // selected.
    QPointer<SavedTab> words = view();
    clickTab(1);
    // Runs pending deferred deletions now, so a view scheduled for deletion is actually gone
    // before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(words.isNull()) << "the words tab's view stayed";
    // Releases the held reads, both the dropped words read and the proverbs read.
    gate.open();
    waitLoaded();
    EXPECT_EQ(view()->objectName(), QStringLiteral("SavedProverbs"));
    // One card, for proverb 41.
    EXPECT_EQ(cardTexts(view()).size(), 1);
    // Each visit to a tab reads its list again.
    clickTab(0);
    waitLoaded();
    // The dropped read counts once, at its start; no extra read comes from it after the gate
    // opened.
    EXPECT_EQ(s_transport->reads, (QStringList{"tarkun_dozazo", "kicanash", "tarkun_dozazo"}));

    // A tab reads the favourites held in memory once, as it starts: a word saved while
    // it loads shows at its next visit.
    TestGate second;
    // A second gate, so the next reads are held again.
    s_transport->gate = &second;
    clickTab(1);
    // Leaving and coming back starts a new words load, which holds its read behind the gate.
    clickTab(0);
    // Saved while the words load is held, after the tab has taken its copy of the favourites.
    Globals::userFavourites().addFavourite(UserFavourites::TarkunWords, QStringLiteral("12"));
    second.open();
    waitLoaded();
    // The load shows only what was in memory when it started: Шовда is listed, Малх is not.
    EXPECT_EQ(positionsOf(cardTexts(view()), {QStringLiteral("Шовда"), QStringLiteral("Малх")}), (QList<int>{0, -1}));
    clickTab(1);
    clickTab(0);
    waitLoaded();
    // Made again, the tab picks up Малх too.
    EXPECT_EQ(positionsOf(cardTexts(view()), {QStringLiteral("Шовда"), QStringLiteral("Малх")}), (QList<int>{0, 1}));
}

// Reaches the control that removes the card's entry (opening what must be opened
// first) and gives it.
using ReachRemove = std::function<QAbstractButton *(QWidget *card, router::RootNavigator *navigator)>;

// Word cards show their save button only after the header is clicked; other cards give null, which
// fails the test's check.
QAbstractButton *wordBookmark(QWidget *card, router::RootNavigator *)
{
    auto *word = qobject_cast<BuildWordWidget *>(card);
    if (!word)
        return nullptr;
    QWidget *header = word->card()->header();
    QTest::mouseClick(header, Qt::LeftButton, {}, header->rect().center());
    // Waits for the expanded card to show its button; null if it never appears.
    if (!waitUntil([&] { return word->card()->saveButton() && word->card()->saveButton()->isVisible(); }))
        return nullptr;
    return word->card()->saveButton();
}

QAbstractButton *proverbChip(QWidget *card, router::RootNavigator *)
{
    // A proverb card's save chip is on the card itself, with nothing to open first.
    auto *proverb = qobject_cast<ProverbWidget *>(card);
    return proverb ? proverb->saveChip() : nullptr;
}

// The details sheet on top of the navigator; null when none is open.
ExpressionDetails *openSheet(router::RootNavigator *navigator)
{
    // The top route's content may be the sheet itself or a widget holding it.
    QWidget *top = navigator->top() ? navigator->top()->content() : nullptr;
    if (!top)
        return nullptr;
    if (auto *details = qobject_cast<ExpressionDetails *>(top))
        return details;
    return top->findChild<ExpressionDetails *>();
}

// A tap on the card opens its details sheet; the sheet's save chip removes.
QAbstractButton *expressionSheetChip(QWidget *card, router::RootNavigator *navigator)
{
    // Only an expression card opens a details sheet; other cards give null.
    if (!qobject_cast<ExpressionWidget *>(card))
        return nullptr;
    QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
    ExpressionDetails *details = nullptr;
    // The lambda stores the sheet it finds, so it is at hand once the wait succeeds.
    if (!waitUntil([&] { return (details = openSheet(navigator)) && details->isVisible(); }))
        return nullptr;
    // The save chip of the sheet; pressing it asks to remove the saved expression.
    return details->saveChip();
}

// One removal per row: the tab and kind, what is saved first, the id and headword of the entry
// removed, how to reach its remove control, and whether the removal is confirmed.
struct RemovalCase {
    const char *name;
    int index;
    int type;
    Saved saved;
    const char *id;
    const char *headword;
    // One of the three reach helpers above, matched to the tab's card kind.
    ReachRemove reach;
    bool confirm;
};

class FavouritesRemovals : public FavouritesPage, public ::testing::WithParamInterface<RemovalCase> {};

// Removing through the card, with the confirmation answered: confirmed, the entry
// leaves the list, the count, memory and the back end; cancelled, all stays.
TEST_P(FavouritesRemovals, RemovalThroughTheCardLeavesTheList)
{
    // Ids and headwords are stored as C strings in the row; the headwords are UTF-8.
    const RemovalCase &c = GetParam();
    const QString id = QString::fromLatin1(c.id);
    const QString headword = QString::fromUtf8(c.headword);
    // Saved through the back end, so the removal must also delete it there, not only in memory.
    saveInBackEnd(c.saved);
    // Checks the entry is stored before removing it.
    ASSERT_TRUE(storedIds(c.type).contains(id));
    open();
    clickTab(c.index);
    waitLoaded();
    const QStringList before = cardTexts(view());
    // Card position of the entry to remove; the same position is compared after a cancel.
    const int at = positionsOf(before, {headword}).first();
    ASSERT_GE(at, 0) << before.join(QStringLiteral(" | ")).toStdString();
    const int count = view()->count();
    // Count and card number agree before removal, so the decrease checked below is meaningful.
    ASSERT_EQ(count, before.size());

    QAbstractButton *remove = c.reach(view()->cards().at(at), navigator);
    ASSERT_NE(remove, nullptr);
    QTest::mouseClick(remove, Qt::LeftButton, {}, remove->rect().center());
    // Each row saves its own picture of the dialog, named after the row.
    answerRemoval(c.confirm, QStringLiteral("favourites_remove_%1").arg(QLatin1String(c.name)));

    if (c.confirm) {
        // The list may update after the dialog closes, so the test waits for the card to go.
        ASSERT_TRUE(waitUntil([&] { return positionsOf(cardTexts(view()), {headword}).first() < 0; }));
        EXPECT_EQ(cardTexts(view()).size(), before.size() - 1);
        EXPECT_EQ(view()->count(), count - 1);
        EXPECT_FALSE(Globals::userFavourites().contains(c.type, id));
        // The back end delete may finish after the list updates, so it is polled.
        EXPECT_TRUE(waitUntil([&] { return !storedIds(c.type).contains(id); })) << "the back end still holds it";
        // The last one gone, the tab says there is nothing.
        if (before.size() == 1) {
            // Rows with a single entry end with the empty page.
            EXPECT_EQ(view()->status(), SavedStatus::Empty);
            EXPECT_EQ(shownPage(), QStringLiteral("savedEmpty"));
        }
    } else {
        // Lets any pending change apply before checking that nothing changed.
        QCoreApplication::processEvents();
        // Cancelled, the card stays at the same position.
        EXPECT_EQ(positionsOf(cardTexts(view()), {headword}).first(), at);
        EXPECT_EQ(cardTexts(view()).size(), before.size());
        EXPECT_EQ(view()->count(), count);
        EXPECT_TRUE(Globals::userFavourites().contains(c.type, id));
        EXPECT_TRUE(storedIds(c.type).contains(id));
    }
}

// The dunhaver and proverb and expression rows remove one of two entries; the custom row removes
// the only one; cancelled rows keep everything.
INSTANTIATE_TEST_SUITE_P(
    Cards, FavouritesRemovals,
    ::testing::Values(RemovalCase{"dunhaver_word", 0, UserFavourites::DunhaverWords, {{"13"}, {"21"}, {}, {}, {}}, "21", "Хи", wordBookmark, true},
                      RemovalCase{"last_custom_word", 0, UserFavourites::CustomWords, {{}, {}, {"31"}, {}, {}}, "31", "Аьрзу", wordBookmark, true},
                      RemovalCase{"word_cancelled", 0, UserFavourites::TarkunWords, {{"12"}, {}, {}, {}, {}}, "12", "Малх", wordBookmark, false},
                      RemovalCase{"proverb", 1, UserFavourites::Proverbs, {{}, {}, {}, {"41", "42"}, {}}, "42", "Къинхетам бац", proverbChip, true},
                      RemovalCase{"proverb_cancelled", 1, UserFavourites::Proverbs, {{}, {}, {}, {"41"}, {}}, "41", "Дош дашо ду", proverbChip, false},
                      RemovalCase{"expression", 2, UserFavourites::Expressions, {{}, {}, {}, {}, {"51", "52"}}, "51", "Бага дуьзна", expressionSheetChip, true},
                      RemovalCase{"expression_cancelled", 2, UserFavourites::Expressions, {{}, {}, {}, {}, {"52"}}, "52", "Куьг бала", expressionSheetChip, false}),
    [](const auto &info) { return std::string(info.param.name); });

// The expression leaves the tab behind its open sheet; saving it again from the sheet
// does not bring it back before the tab is made again.
TEST_F(FavouritesPage, ExpressionSavedAgainFromItsSheetStaysOutOfTheTab)
{
    // One stored expression, so removing it empties the tab.
    saveInBackEnd({{}, {}, {}, {}, {"52"}});
    open();
    clickTab(2);
    waitLoaded();
    ASSERT_EQ(view()->count(), 1);
    QAbstractButton *chip = expressionSheetChip(view()->cards().first(), navigator);
    ASSERT_NE(chip, nullptr);
    QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
    // The removal is confirmed from the open sheet, not from the card.
    answerRemoval(true, QStringLiteral("favourites_remove_expression_sheet"));

    ExpressionDetails *details = openSheet(navigator);
    // The sheet stays open after the removal confirms.
    ASSERT_NE(details, nullptr) << "the sheet closed";
    ASSERT_TRUE(waitUntil([&] { return view()->status() == SavedStatus::Empty; }));
    // The sheet's chip switches to offering Save once the entry is no longer a favourite.
    EXPECT_TRUE(waitUntil([&] { return details->saveChip()->text() == QStringLiteral("Save"); })) << details->saveChip()->text().toStdString();
    EXPECT_EQ(view()->count(), 0);

    QTest::mouseClick(details->saveChip(), Qt::LeftButton, {}, details->saveChip()->rect().center());
    // Waits for the save to finish and for memory to hold 52 again.
    ASSERT_TRUE(waitUntil([&] { return !details->isSaving() && Globals::userFavourites().contains(UserFavourites::Expressions, QStringLiteral("52")); }));
    EXPECT_EQ(details->saveChip()->text(), QStringLiteral("Saved"));
    // The saved-again entry is in the back end as well.
    EXPECT_TRUE(storedIds(UserFavourites::Expressions).contains(QStringLiteral("52")));
    QCoreApplication::processEvents();
    // The tab that emptied does not reload because the entry was saved again.
    EXPECT_EQ(view()->status(), SavedStatus::Empty);
    EXPECT_TRUE(view()->cards().isEmpty());
    saveScreenshot(root.get(), QStringLiteral("favourites_expression_sheet_saved_again"));

    // Made again, the tab lists it.
    navigator->pop();
    // Leaving the tab and coming back makes it anew, so it reads the favourites now held.
    clickTab(0);
    clickTab(2);
    waitLoaded();
    // The saved-again expression is the only card, at position 0.
    EXPECT_EQ(positionsOf(cardTexts(view()), {QStringLiteral("Куьг бала")}), QList<int>{0});
}

// One picture per row: theme, tab, favourites in memory and tables made to fail.
struct ShotCase {
    const char *name;
    AppTheme theme;
    int tab;
    Saved saved;
    QSet<QString> failing;
};

class FavouritesShots : public FavouritesPage, public ::testing::WithParamInterface<ShotCase> {};

// Draws one page state in one theme, checks the selected tab's indicator colour and saves a
// picture.
TEST_P(FavouritesShots, DrawsThePageInTheTheme)
{
    const ShotCase &c = GetParam();
    Globals::userFavourites() = favouritesOf(c.saved);
    // Failing tables let the failed and incomplete states be drawn.
    s_transport->failing = c.failing;
    // Switched before opening, so the page is first drawn in the wanted theme.
    useTheme(c.theme);
    open();
    clickTab(c.tab);
    waitLoaded();
    // The selected tab draws its indicator in the primary colour.
    const QImage tab = page->tab(c.tab)->grab().toImage();
    const QColor primary = page->tab(c.tab)->palette().color(QPalette::Highlight);
    // Must be exactly the palette's highlight colour, which the theme uses as its primary colour.
    EXPECT_EQ(tab.pixelColor(tab.width() / 2, tab.height() - 1), primary);
    QCoreApplication::processEvents();
    saveScreenshot(root.get(), QStringLiteral("favourites_%1").arg(QLatin1String(c.name)));
}

// Rows cover lists, empty, failed and incomplete states, each in a dark or light theme; the empty
// rows save nothing at all.
INSTANTIATE_TEST_SUITE_P(
    Looks, FavouritesShots,
    ::testing::Values(ShotCase{"words_dark", AppTheme::Dark, 0, {{"12", "11"}, {"21"}, {"31"}, {"41"}, {"51"}}, {}},
                      ShotCase{"words_light", AppTheme::Light, 0, {{"12", "11"}, {"21"}, {"31"}, {"41"}, {"51"}}, {}},
                      ShotCase{"proverbs_dark", AppTheme::Dark, 1, {{}, {}, {}, {"41", "42"}, {}}, {}},
                      ShotCase{"expressions_light", AppTheme::Light, 2, {{}, {}, {}, {}, {"51", "52"}}, {}},
                      ShotCase{"empty_dark", AppTheme::Dark, 1, {}, {}},
                      ShotCase{"empty_light", AppTheme::Light, 1, {}, {}},
                      ShotCase{"failed_dark", AppTheme::Dark, 2, {{}, {}, {}, {}, {"51"}}, {"orlevant_alarsh"}},
                      ShotCase{"failed_light", AppTheme::Light, 2, {{}, {}, {}, {}, {"51"}}, {"orlevant_alarsh"}},
                      ShotCase{"words_incomplete_light", AppTheme::Light, 0, {{"11"}, {"21"}, {"31"}, {}, {}}, {"tarkun_dozazo"}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
