// The preferences card over the embedded back end: the language list and what a picked
// language changes (interface, "locale", the user's language at the back end, the daily
// topics), the theme squares and the theme kept across a restart, the three switches.
#include "lib/core/preference_keys.h"
#include "lib/settings/controller/notifications_controller.h"
#include "lib/settings/widgets/change_notification_switch.h"
#include "lib/settings/widgets/theme_square.h"
#include "lib/settings/widgets/user_preference_card.h"
#include "packages/bloc/hydrated_storage.h"
#include "tests/ui/settings/settings_world.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QTemporaryDir>

using namespace settings_test;
using testing_support::saveScreenshot;

namespace {

// Fixture for the preference card tests: each test starts signed in as kZarema, in English, with
// the stored locale and the three switch keys removed, and with the fixture's window already on
// screen.
class PreferenceCard : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so every test of the suite shares one
    // installed back end.
    static void SetUpTestSuite() { installSettingsBackEnd(); }
    void SetUp() override
    {
        // With these keys gone, each switch starts in its default state, and the language box
        // starts on its fallback entry rather than on a language left by an earlier test.
        for (const QString &key : {prefkeys::kLocale, prefkeys::kDailyAlar, prefkeys::kDailyKic, prefkeys::kNewPoemSub})
            run(prefs()->remove(key));
        // The interface language is reset before signing in, so the first topic list a test
        // records does not depend on the order the tests run in.
        run(localization::Localization::instance()->setLocale(QStringLiteral("en")));
        signIn(kZarema);
        window.show();
    }
    void TearDown() override
    {
        // Undoes a language picked during the test, so that neither the interface nor the stored
        // "locale" carries over into the next test of the same process.
        run(localization::Localization::instance()->setLocale(QStringLiteral("en")));
        run(prefs()->remove(prefkeys::kLocale));
    }
    UserPreferenceCard *open()
    {
        // The test does not delete the card; it stays on the window's navigator once pushed.
        auto *card = new UserPreferenceCard;
        window.navigator->pushPage(card, QStringLiteral("preferences"));
        // Lets the events queued by the push run before the caller starts working with the card.
        QCoreApplication::processEvents();
        return card;
    }
    // Picks the entry in the drop-down list as a user does: opens it, chooses the row.
    static void pick(QComboBox *box, const QString &name)
    {
        // findText gives -1 for a name that is not in the list; the fatal assertion then leaves
        // only this helper, not the calling test, and prints the missing name.
        const int row = box->findText(name);
        ASSERT_GE(row, 0) << name.toStdString();
        // The row rectangle is read only after the popup's view is visible, so the click lands on
        // a row that is on screen.
        box->showPopup();
        QAbstractItemView *view = box->view();
        ASSERT_TRUE(waitUntil([&] { return view->isVisible(); }));
        // The click goes to the view's viewport at the centre of the row, in viewport coordinates;
        // that is the widget an item view takes its mouse presses on.
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // The user's language as the back end keeps it.
    static QString storedUserLocale()
    {
        // Reads the "locale" field of the document users/<email>; toString gives an empty string
        // while the field is missing.
        return stored(QStringLiteral("users/") + kZarema.email).data.value(QStringLiteral("locale")).toString();
    }

    // Google Test builds a new fixture object for each test, so every test gets its own window.
    Window window;
};

TEST_F(PreferenceCard, TheListShowsTheStoredLanguage)
{
    // Each row pairs a stored code with the entry the box shows: no stored code, "no" and the
    // unlisted "de" all show Нохчийн.
    const struct {
        std::optional<QString> stored;
        QString shown;
    } cases[] = {
        {std::nullopt, QStringLiteral("Нохчийн")}, {QStringLiteral("ru"), QStringLiteral("Русский")},
        {QStringLiteral("en"), QStringLiteral("English")}, {QStringLiteral("fr"), QStringLiteral("Français")},
        {QStringLiteral("no"), QStringLiteral("Нохчийн")}, {QStringLiteral("de"), QStringLiteral("Нохчийн")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.value_or(QStringLiteral("<none>")).toStdString());
        // The no-code case removes the key instead of storing an empty string.
        if (c.stored)
            run(prefs()->setString(prefkeys::kLocale, *c.stored));
        else
            run(prefs()->remove(prefkeys::kLocale));
        // The card is built after the value is stored, so both the static getter and the box read
        // the same stored code.
        UserPreferenceCard card;
        EXPECT_EQ(UserPreferenceCard::getCurrentLanguage(), c.shown);
        EXPECT_EQ(card.languageBox()->currentText(), c.shown);
    }
    UserPreferenceCard card;
    // Items are collected in the box's own order, so the check below also fixes the order English,
    // Нохчийн, Français, Русский.
    QStringList items;
    for (int i = 0; i < card.languageBox()->count(); ++i)
        items << card.languageBox()->itemText(i);
    EXPECT_EQ(items, (QStringList{QStringLiteral("English"), QStringLiteral("Нохчийн"), QStringLiteral("Français"), QStringLiteral("Русский")}));
    // A name that is not in the list falls back to the stored code, else "no".
    run(prefs()->setString(prefkeys::kLocale, QStringLiteral("ru")));
    // Only the unknown name "Deutsch" falls back; a listed name such as "Français" maps to its own
    // code whatever is stored.
    EXPECT_EQ(UserPreferenceCard::_getLocaleFromLanguage(QStringLiteral("Deutsch")), QStringLiteral("ru"));
    run(prefs()->remove(prefkeys::kLocale));
    EXPECT_EQ(UserPreferenceCard::_getLocaleFromLanguage(QStringLiteral("Deutsch")), QStringLiteral("no"));
    EXPECT_EQ(UserPreferenceCard::_getLocaleFromLanguage(QStringLiteral("Français")), QStringLiteral("fr"));
}

TEST_F(PreferenceCard, FrenchSwitchesTheInterfaceStoresItTellsTheBackEndAndMovesBothDailyTopics)
{
    // The seeded document has only a username, so the later wait for "fr" also shows that the
    // field was written by the language change.
    seed({{QStringLiteral("users/") + kZarema.email, {{QStringLiteral("username"), kZarema.name}}}});
    UserPreferenceCard *card = open();
    ASSERT_TRUE(card->expressionFlag() && card->proverbFlag() && card->newPoemFlag()) << "no switch key stored: all on";
    // Created just before the pick, so the calls compared below come from the language change
    // alone.
    TopicCalls topics;
    pick(card->languageBox(), QStringLiteral("Français"));
    // The locale changes asynchronously after the click, so the test waits for it before checking
    // the translated text.
    ASSERT_TRUE(waitUntil([] { return localization::Localization::instance()->currentLocale() == QLatin1String("fr"); }));
    EXPECT_EQ(localization::tr(QStringLiteral("logout")), QStringLiteral("Se déconnecter"));
    EXPECT_EQ(prefs()->getString(prefkeys::kLocale), QStringLiteral("fr"));
    // Six calls: for each daily subject in turn, the base topic and the English one are removed
    // and the French one is added; the new poem topic is not touched.
    ASSERT_TRUE(topics.waitFor(6)) << topics.calls.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(topics.calls, (QStringList{QStringLiteral("-dailyAlar"), QStringLiteral("-dailyAlarEn"), QStringLiteral("+dailyAlarFr"),
                                         QStringLiteral("-dailyKic"), QStringLiteral("-dailyKicEn"), QStringLiteral("+dailyKicFr")}));
    ASSERT_TRUE(waitUntil([&] { return storedUserLocale() == QLatin1String("fr"); }));
    // A language change stores no switch.
    EXPECT_FALSE(prefs()->containsKey(prefkeys::kDailyAlar));
    EXPECT_FALSE(prefs()->containsKey(prefkeys::kDailyKic));
}

TEST_F(PreferenceCard, ALanguageChangeKeepsASubjectThatIsOffUnsubscribed)
{
    // Stored before the card is built, so the card reads the proverb switch as off.
    run(prefs()->setBool(prefkeys::kDailyKic, false));
    UserPreferenceCard *card = open();
    EXPECT_FALSE(card->proverbFlag());
    EXPECT_FALSE(card->proverbSwitch()->value());
    TopicCalls topics;
    // The box starts on Нохчийн because SetUp removed the stored locale, so picking English counts
    // as a change even with the interface already in English.
    pick(card->languageBox(), QStringLiteral("English"));
    ASSERT_TRUE(topics.waitFor(6));
    // For the subject that is off, all three of its topics are removed, the English one included,
    // instead of that one being added.
    EXPECT_EQ(topics.calls, (QStringList{QStringLiteral("-dailyAlar"), QStringLiteral("-dailyAlarFr"), QStringLiteral("+dailyAlarEn"),
                                         QStringLiteral("-dailyKic"), QStringLiteral("-dailyKicEn"), QStringLiteral("-dailyKicFr")}));
}

// "updateUserLocale" changes the caller's own document, whatever the payload says.
TEST_F(PreferenceCard, TheUserLocaleFunctionTakesTheUserFromTheSession)
{
    // Movsar's document starts with "ru" so the checks below can show that nobody else's locale
    // was changed.
    seed({{QStringLiteral("users/") + kZarema.email, {{QStringLiteral("username"), kZarema.name}}},
          {QStringLiteral("users/") + kMovsar.email, {{QStringLiteral("username"), kMovsar.name}, {QStringLiteral("locale"), QStringLiteral("ru")}}}});
    // Calls the function through the cloud functions channel and turns the outcome into a word:
    // "ok" on success, else the error code of the PlatformException.
    const auto call = [](const QVariantMap &payload) -> QString {
        try {
            run(engine::MethodChannel(channels::kCloudFunctions)
                    .invokeMethod(QStringLiteral("call"), QVariantMap{{QStringLiteral("name"), QStringLiteral("updateUserLocale")},
                                                                      {QStringLiteral("region"), QStringLiteral("europe-central2")},
                                                                      {QStringLiteral("data"), payload}}));
            return QStringLiteral("ok");
        } catch (const engine::PlatformException &error) {
            return error.code();
        }
    };
    signIn(kZarema);
    // Signed in as Zarema and naming Movsar's email: refused, and Movsar's document keeps "ru".
    EXPECT_EQ(call({{QStringLiteral("userEmail"), kMovsar.email}, {QStringLiteral("locale"), QStringLiteral("fr")}}), QStringLiteral("permission-denied"));
    EXPECT_EQ(stored(QStringLiteral("users/") + kMovsar.email).data.value(QStringLiteral("locale")).toString(), QStringLiteral("ru"));
    // Her own email in upper case is accepted, so the comparison does not fail on letter case.
    EXPECT_EQ(call({{QStringLiteral("userEmail"), kZarema.email.toUpper()}, {QStringLiteral("locale"), QStringLiteral("fr")}}), QStringLiteral("ok"));
    EXPECT_EQ(storedUserLocale(), QStringLiteral("fr"));
    // With no userEmail in the payload at all, the caller's own document is still updated.
    EXPECT_EQ(call({{QStringLiteral("locale"), QStringLiteral("en")}}), QStringLiteral("ok"));
    EXPECT_EQ(storedUserLocale(), QStringLiteral("en"));
    signOut();
    // Signed out, the call is refused as unauthenticated, and Movsar's document still keeps "ru".
    EXPECT_EQ(call({{QStringLiteral("userEmail"), kMovsar.email}, {QStringLiteral("locale"), QStringLiteral("no")}}), QStringLiteral("unauthenticated"));
    EXPECT_EQ(stored(QStringLiteral("users/") + kMovsar.email).data.value(QStringLiteral("locale")).toString(), QStringLiteral("ru"));
}

TEST_F(PreferenceCard, ThemeSquaresSwitchTheThemeMarkTheirOwnAndTheChoiceSurvivesARestart)
{
    // The temporary directory outlives the storage opened in it: the storage is cleared at the end
    // of the test, before the directory's destructor removes the files.
    QTemporaryDir box;
    bloc::HydratedStorage::setStorage(bloc::HydratedStorage::open(box.path()));
    {
        Window themed;
        themed.show();
        auto *card = new UserPreferenceCard;
        themed.navigator->pushPage(card, QStringLiteral("preferences"));
        QCoreApplication::processEvents();
        ASSERT_EQ(card->squares().size(), 4);
        // The static square list must follow this order; the card's squares are checked against it
        // by index.
        const AppTheme order[] = {AppTheme::Dark, AppTheme::Light, AppTheme::HighDark, AppTheme::YellowDark};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(UserPreferenceCard::themeSquares().at(i).theme, order[i]);
        EXPECT_EQ(card->squares().at(0)->firstColor(), QColor(0x1E7169));
        EXPECT_EQ(card->squares().at(3)->secondColor(), QColor(0x262625));
        ASSERT_TRUE(waitUntil([&] { return card->squares().at(0)->selected(); })) << "Dark is the starting theme";
        // Index 3 is YellowDark in the order above.
        click(card->squares().at(3));
        ASSERT_TRUE(waitUntil([&] { return themed.cubit->currentTheme() == AppTheme::YellowDark; }));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(card->squares().at(i)->selected(), i == 3) << i;
        // The frame, in the text colour (white in this theme), is painted on the chosen
        // square alone.
        ASSERT_TRUE(waitUntil([&] { return !themed.applier->isChanging(); }));
        const QImage chosen = card->squares().at(3)->grab().toImage();
        const QImage other = card->squares().at(2)->grab().toImage();
        const QRect square = ThemeSquare::squareRect();
        // Checks a point at the square's horizontal middle, one pixel below its top, scaled by
        // devicePixelRatio because grab() gives device pixels; with a ratio of 2 both coordinates
        // double.
        const QPoint edge(int((square.left() + ThemeSquare::kSize / 2) * chosen.devicePixelRatio()), int((square.top() + 1) * chosen.devicePixelRatio()));
        EXPECT_EQ(chosen.pixelColor(edge), QColor(Qt::white));
        // The same point on a square that is not chosen must not be white.
        EXPECT_NE(other.pixelColor(edge), QColor(Qt::white));
        // The last choice, HighDark, differs from both the starting Dark and the earlier
        // YellowDark, so the restored value below can only come from this last click.
        click(card->squares().at(2));
        ASSERT_TRUE(waitUntil([&] { return themed.cubit->currentTheme() == AppTheme::HighDark; }));
    }
    // As after a restart: the store opened again, a new holder reads the choice.
    bloc::HydratedStorage::setStorage(bloc::HydratedStorage::open(box.path()));
    {
        // A cubit built on the reopened storage reads the theme saved in the block above.
        ThemeCubit restored;
        EXPECT_EQ(restored.currentTheme(), AppTheme::HighDark);
    }
    // Clears the global storage so later tests do not write into the temporary directory.
    bloc::HydratedStorage::setStorage(nullptr);
}

TEST_F(PreferenceCard, ASwitchFlipsAtOnceAndAsksForItsTopic)
{
    UserPreferenceCard *card = open();
    EXPECT_TRUE(card->expressionSwitch()->value());
    {
        TopicCalls topics;
        // The value is already off right after the click, before any topic call has been made.
        click(card->expressionSwitch());
        EXPECT_FALSE(card->expressionSwitch()->value());
        EXPECT_FALSE(card->expressionFlag());
        // Switching the expression subject off removes all three of its topics, the base one and
        // every language variant.
        ASSERT_TRUE(topics.waitFor(3));
        EXPECT_EQ(topics.calls, (QStringList{QStringLiteral("-dailyAlar"), QStringLiteral("-dailyAlarEn"), QStringLiteral("-dailyAlarFr")}));
        EXPECT_EQ(prefs()->getBool(prefkeys::kDailyAlar), false);
        // The knob slides to the left end.
        ASSERT_TRUE(waitUntil([&] { return card->expressionSwitch()->knobPosition() == 0.0; }));
    }
    {
        TopicCalls topics;
        // The new poem switch has a single topic with no language variants, hence one call.
        click(card->newPoemSwitch());
        ASSERT_TRUE(topics.waitFor(1));
        EXPECT_EQ(topics.calls, QStringList{QStringLiteral("-newPoemAddedNotification")});
        EXPECT_EQ(prefs()->getBool(prefkeys::kNewPoemSub), false);
    }
    // Refused: the switch keeps its new look, nothing is stored, no topic moves.
    {
        TopicCalls topics;
        // While this object lives, the proverb switch meets a refusal; it is scoped so that later
        // clicks are not refused.
        DenyingMessaging denied;
        click(card->proverbSwitch());
        EXPECT_FALSE(card->proverbSwitch()->value());
        ASSERT_TRUE(waitUntil([&] { return window.snackText() == localization::tr(QStringLiteral("notificationsAccesDeniedGoToSettingAndChange")); }));
        EXPECT_TRUE(topics.waitFor(0));
        EXPECT_FALSE(prefs()->containsKey(prefkeys::kDailyKic));
    }
    // A new card reads what was stored (a missing key is on).
    auto *again = new UserPreferenceCard;
    EXPECT_FALSE(again->expressionSwitch()->value());
    // The refused proverb switch left no key, so it reads as on again.
    EXPECT_TRUE(again->proverbSwitch()->value());
    EXPECT_FALSE(again->newPoemSwitch()->value());
    delete again;
}

} // namespace
