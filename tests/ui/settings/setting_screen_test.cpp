// The settings page over the embedded back end: the profile card's shown name and
// statistics, the name change with its checks and confirmation, and the logout.
#include "backend/accounts/account_service.h"
#include "backend/documents/document_value.h"
#include "lib/forum/widgets/user_avatar.h"
#include "lib/forum/widgets/user_infos_widget.h"
#include "lib/settings/models/general_option.h"
#include "lib/settings/setting_screen.h"
#include "lib/settings/widgets/general_card.h"
#include "lib/settings/widgets/user_preference_card.h"
#include "lib/settings/widgets/elided_label.h"
#include "lib/settings/widgets/flexible_container.h"
#include "lib/settings/widgets/user_profil_container.h"
#include "packages/cloud_firestore/cloud_firestore.h"
#include "packages/router/route_table.h"
#include "tests/ui/settings/settings_world.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>

using namespace settings_test;
using testing_support::saveScreenshot;

namespace {

// Builds a users document; the three counts are stored in the order the profile card shows them,
// poems, questions, comments.
QVariantMap userDocument(const Person &person, qint64 poems, qint64 questions, qint64 comments)
{
    return {{QStringLiteral("email"), person.email}, {QStringLiteral("username"), person.name}, {QStringLiteral("nbPoems"), i64(poems)},
            {QStringLiteral("nbQuestions"), i64(questions)}, {QStringLiteral("nbComments"), i64(comments)}};
}

// Fixture for the settings page: each test gets a fresh window whose navigator has the test route
// table, and no updated user name is carried over.
class SettingsPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { installSettingsBackEnd(); }
    void SetUp() override
    {
        // updatedUserName is process-wide and takes precedence over the display name, so it is
        // cleared before and after each test.
        Globals::updatedUserName.reset();
        // The route table is installed before any page is pushed; the logout test relies on
        // navigation ending on "rootPage".
        window.navigator->setRouteTable(testRouteTable());
        window.show();
    }
    void TearDown() override { Globals::updatedUserName.reset(); }

    SettingScreen *open()
    {
        auto *screen = new SettingScreen;
        window.navigator->pushPage(screen, QStringLiteral("settings"));
        QCoreApplication::processEvents();
        return screen;
    }
    // The card is returned at once; its statistics may still be on their way.
    UserProfilContainer *openProfile()
    {
        SettingScreen *screen = open();
        return screen->profileCard();
    }
    // Uses EXPECT rather than ASSERT because Google Test allows fatal assertions only in functions
    // returning void; on failure it returns null, and callers check for that.
    QLineEdit *openNameDialog(UserProfilContainer *card)
    {
        click(card->nameLabel());
        QWidget *dialog = nullptr;
        // The lambda assigns through its reference capture, so dialog keeps the last widget found.
        EXPECT_TRUE(waitUntil([&] { return (dialog = window.topContent(QStringLiteral("changeNameDialog"))) && dialog->isVisible(); }));
        return dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("changeNameField")) : nullptr;
    }
    void pressChangeName()
    {
        QWidget *dialog = window.topContent(QStringLiteral("changeNameDialog"));
        ASSERT_NE(dialog, nullptr);
        click(dialog->findChild<QPushButton *>(QStringLiteral("changeNameButton")));
    }
    // Waits at most 800 ms and ignores the wait's result; a null return is how the tests tell that
    // no confirmation was asked.
    QWidget *confirmation()
    {
        QWidget *dialog = nullptr;
        waitUntil([&] { return (dialog = window.topContent(QStringLiteral("changeNameConfirmation"))) != nullptr; }, std::chrono::milliseconds(800));
        return dialog;
    }
    // Types the name, confirms, and waits for the change to end; whether it changed.
    bool changeNameTo(UserProfilContainer *card, const QString &name)
    {
        QLineEdit *field = openNameDialog(card);
        if (!field)
            return false;
        field->clear();
        testing_support::typeText(field, name);
        // The spy is connected before the button is pressed, so the signal cannot be emitted
        // before anyone listens.
        QSignalSpy finished(card, &UserProfilContainer::nameChangeFinished);
        pressChangeName();
        answerDialog(window, QStringLiteral("changeNameConfirmation"), QStringLiteral("changeNameConfirmationYes"));
        // Returns false both after 5000 ms without the signal and when the signal reports a failed
        // change.
        if (!finished.wait(5000))
            return false;
        // The first recorded emission, then its first argument: the success flag.
        return finished.first().first().toBool();
    }

    Window window;
};

TEST_F(SettingsPage, TheShownNameIsTheUpdatedNameElseTheDisplayNameElseUser)
{
    // Each case sets the updated name and the signed-in user; for example, with no updated name
    // and an empty display name, the card shows "User".
    const struct {
        const char *what;
        std::optional<QString> updated;
        std::optional<QString> displayName; // nothing: nobody signed in
        QString shown;
    } cases[] = {
        {"updated name first", QStringLiteral("Мадина"), QStringLiteral("Madina K."), QStringLiteral("Мадина")},
        {"the display name", std::nullopt, QStringLiteral("Madina K."), QStringLiteral("Madina K.")},
        {"no display name", std::nullopt, QString(), QStringLiteral("User")},
        {"nobody signed in", std::nullopt, std::nullopt, QStringLiteral("User")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Globals::updatedUserName = c.updated;
        if (c.displayName)
            Globals::signedInUser = SignedInUser{QStringLiteral("uid-1"), *c.displayName, QStringLiteral("madina@example.org"), QString()};
        else
            Globals::signedInUser.reset();
        // The card is built after the globals are set, so the static shownName, the label and the
        // avatar must all agree.
        UserProfilContainer card;
        EXPECT_EQ(UserProfilContainer::shownName(), c.shown);
        EXPECT_EQ(card.nameLabel()->fullText(), c.shown);
        EXPECT_EQ(card.avatar()->name(), c.shown);
    }
}

TEST_F(SettingsPage, TheCardShowsTheUsersStatisticsOnceTheyArrive)
{
    signIn(kZarema);
    seed({{QStringLiteral("users/") + kZarema.email, userDocument(kZarema, 3, 0, 12)}});
    UserProfilContainer *card = openProfile();
    // The spy is connected before control goes back to the event loop, so a statsLoaded that
    // arrives later is caught.
    QSignalSpy loaded(card, &UserProfilContainer::statsLoaded);
    ASSERT_TRUE(loaded.wait(5000));
    QStringList cells;
    // The cells come in the stored order, so 3, 0, 12 from the seeded document map to poems,
    // questions and comments.
    for (InfoContainer *cell : card->infos()->cells())
        cells << cell->value();
    EXPECT_EQ(cells, (QStringList{QStringLiteral("3"), QStringLiteral("0"), QStringLiteral("12")}));
    EXPECT_EQ(card->nameLabel()->fullText(), kZarema.name);
    EXPECT_EQ(card->avatar()->radius(), 30);
}

TEST_F(SettingsPage, ANameIsMeasuredInUtf16UnitsFromThreeToThirty)
{
    signIn(kZarema);
    seed({{QStringLiteral("users/") + kZarema.email, userDocument(kZarema, 0, 0, 0)}});
    UserProfilContainer *card = openProfile();
    const QString outside = QStringLiteral("\U0001D49C"); // one character, two code units
    // Lengths are counted in UTF-16 units: "ab" and the single two-unit character are too short,
    // while that character plus "b" makes 2 + 1 = 3 units and passes.
    const struct {
        QString typed;
        bool confirmationAsked;
    } cases[] = {
        {QString(), false},
        {QStringLiteral("ab"), false},
        {outside, false},
        {QStringLiteral("abc"), true},
        {outside + QStringLiteral("b"), true},
        {QStringLiteral("Ӏаь"), true},
    };
    // The dialog is opened once and every case reuses the same field.
    QLineEdit *field = openNameDialog(card);
    ASSERT_NE(field, nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        field->clear();
        testing_support::typeText(field, c.typed);
        pressChangeName();
        QWidget *asked = confirmation();
        EXPECT_EQ(asked != nullptr, c.confirmationAsked);
        if (asked) {
            answerDialog(window, QStringLiteral("changeNameConfirmation"), QStringLiteral("changeNameConfirmationNo"));
            // "no" closes the confirmation only.
            EXPECT_NE(window.topContent(QStringLiteral("changeNameDialog")), nullptr);
        } else {
            // A name that is too short gets this message and no confirmation.
            EXPECT_EQ(window.snackText(), localization::tr(QStringLiteral("usernameMustBeAtLeast3Characters")));
        }
    }
    // The field takes 30 code units and no more.
    field->clear();
    // Typing 31 characters leaves 30 in the field.
    testing_support::typeText(field, QString(31, QLatin1Char('x')));
    EXPECT_EQ(field->text(), QString(30, QLatin1Char('x')));
    field->clear();
    testing_support::typeText(field, QString(14, QLatin1Char('x')) + outside + outside + outside + outside + outside);
    EXPECT_LE(field->text().size(), 30);
    saveScreenshot(window.root.get(), QStringLiteral("settings_name_dialog"));

    // Closed and opened again, the field shows what was typed.
    field->clear();
    testing_support::typeText(field, QStringLiteral("Ловзар"));
    // Popping the top route closes the dialog; the reopened field still shows the typed text,
    // which the card keeps as typedName.
    window.navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return window.topContent(QStringLiteral("changeNameDialog")) == nullptr; }));
    field = openNameDialog(card);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("Ловзар"));
    EXPECT_EQ(card->typedName(), QStringLiteral("Ловзар"));
}

TEST_F(SettingsPage, AChangedNameLandsInTheDocumentAndTheAccountAndShowsAtOnce)
{
    signIn(kZarema);
    seed({{QStringLiteral("users/") + kZarema.email, userDocument(kZarema, 1, 2, 3)}});
    UserProfilContainer *card = openProfile();
    // Milliseconds times 1000 gives microseconds, the unit timestampMicros returns.
    const qint64 before = QDateTime::currentMSecsSinceEpoch() * 1000;
    // Stored as typed, blanks and all.
    const QString name = QStringLiteral("Зарема Асланова ");
    ASSERT_TRUE(changeNameTo(card, name));
    EXPECT_EQ(card->nameLabel()->fullText(), name);
    EXPECT_EQ(card->avatar()->name(), name);
    // The global keeps the name with its trailing blank, as typed.
    EXPECT_EQ(Globals::updatedUserName, name);
    EXPECT_EQ(window.topContent(QStringLiteral("changeNameDialog")), nullptr);
    const auto document = stored(QStringLiteral("users/") + kZarema.email);
    EXPECT_EQ(document.data.value(QStringLiteral("username")).toString(), name);
    const QVariant changedAt = document.data.value(QStringLiteral("lastChangeOfName"));
    ASSERT_TRUE(backend::documents::isTimestamp(changedAt));
    EXPECT_GE(backend::documents::timestampMicros(changedAt), before);
    // The upper bound allows 1000 microseconds, one millisecond, beyond the current time.
    EXPECT_LE(backend::documents::timestampMicros(changedAt), QDateTime::currentMSecsSinceEpoch() * 1000 + 1000);
    EXPECT_EQ(document.data.value(QStringLiteral("nbComments")).toLongLong(), 3) << "the statistics stay";
    const auto account = run(backend::accounts::AccountService::shared().currentUser());
    ASSERT_TRUE(account.has_value());
    // The account keeps the trimmed name while the document keeps the blank.
    EXPECT_EQ(account->displayName, name.trimmed());

    // The fourteen days are only words: a second change goes through at once.
    ASSERT_TRUE(changeNameTo(card, QStringLiteral("Zara")));
    EXPECT_EQ(card->nameLabel()->fullText(), QStringLiteral("Zara"));
    EXPECT_EQ(stored(QStringLiteral("users/") + kZarema.email).data.value(QStringLiteral("username")).toString(), QStringLiteral("Zara"));
}

// The settings page goes while the change runs: the name changed all the same, and the
// next card shows it.
TEST_F(SettingsPage, ANameChangedAfterItsCardIsGoneShowsOnTheNextCard)
{
    signIn(kZarema);
    seed({{QStringLiteral("users/") + kZarema.email, userDocument(kZarema, 0, 0, 0)}});
    SettingScreen *screen = open();
    QLineEdit *field = openNameDialog(screen->profileCard());
    ASSERT_NE(field, nullptr);
    field->clear();
    const QString name = QStringLiteral("Zara Gone");
    testing_support::typeText(field, name);
    pressChangeName();
    // As soon as the dialogs are gone (the change has started), so is the page.
    QPointer<SettingScreen> page = screen;
    const QMetaObject::Connection leaving = QObject::connect(window.navigator, &router::RootNavigator::routesChanged, [&] {
        // The page is deleted only once it is back on top, meaning both dialogs have been popped
        // and the change has started.
        if (page && window.navigator->top() && window.navigator->top()->content() == page)
            delete page.data();
    });
    answerDialog(window, QStringLiteral("changeNameConfirmation"), QStringLiteral("changeNameConfirmationYes"));
    const bool gone = waitUntil([&] { return page.isNull(); });
    // Disconnected before the assertion, so no early return can leave a handler that refers to
    // this test's locals.
    QObject::disconnect(leaving);
    ASSERT_TRUE(gone);
    ASSERT_TRUE(waitUntil([&] { return stored(QStringLiteral("users/") + kZarema.email).data.value(QStringLiteral("username")).toString() == name; }));
    // Lets the events left over from the finished change run before the next card is built.
    QTest::qWait(100);
    UserProfilContainer *next = openProfile();
    EXPECT_EQ(next->nameLabel()->fullText(), name);
}

TEST_F(SettingsPage, WithoutAUserDocumentTheAccountChangesButTheCardKeepsItsName)
{
    const Person lone{QStringLiteral("Lone Ranger"), QStringLiteral("lone@example.org")};
    signIn(lone);
    // Removes the user document so that the name change has no document to update.
    run(backend::documents::DocumentStore::shared().removeTree(QStringLiteral("users/") + lone.email));
    UserProfilContainer *card = openProfile();
    // The change reports failure, yet the account below already carries the new name; the card and
    // the global keep the old one.
    EXPECT_FALSE(changeNameTo(card, QStringLiteral("Masked")));
    EXPECT_EQ(card->nameLabel()->fullText(), lone.name);
    EXPECT_FALSE(Globals::updatedUserName.has_value());
    EXPECT_EQ(run(backend::accounts::AccountService::shared().currentUser())->displayName, QStringLiteral("Masked"));
    // The failed attempt does not create the document.
    EXPECT_FALSE(stored(QStringLiteral("users/") + lone.email).exists);
}

TEST_F(SettingsPage, AFailedDisplayNameUpdateSaysSoAndChangesNothing)
{
    signIn(kZarema);
    seed({{QStringLiteral("users/") + kZarema.email, userDocument(kZarema, 0, 0, 0)}});
    UserProfilContainer *card = openProfile();
    // The account name is read first so the check at the end can show that it was left unchanged.
    const QString accountName = run(backend::accounts::AccountService::shared().currentUser())->displayName;
    // Three blanks pass the length check; the account refuses an empty name.
    EXPECT_FALSE(changeNameTo(card, QStringLiteral("   ")));
    // Only the start is compared; the message may carry more after the translated text.
    EXPECT_TRUE(window.snackText().startsWith(localization::tr(QStringLiteral("nameChangeFailed")))) << window.snackText().toStdString();
    EXPECT_EQ(card->nameLabel()->fullText(), kZarema.name);
    // The document keeps its name, so it is not written once the account refuses the change.
    EXPECT_EQ(stored(QStringLiteral("users/") + kZarema.email).data.value(QStringLiteral("username")).toString(), kZarema.name);
    EXPECT_EQ(run(backend::accounts::AccountService::shared().currentUser())->displayName, accountName);
}

TEST_F(SettingsPage, NobodyChangesAnotherUsersDocumentOrOtherFieldsOfTheirOwn)
{
    seed({{QStringLiteral("users/") + kZarema.email, userDocument(kZarema, 0, 0, 0)},
          {QStringLiteral("users/") + kMovsar.email, userDocument(kMovsar, 0, 0, 0)}});
    // These updates go straight through the client library, without the card.
    auto users = cloud_firestore::FirebaseFirestore::instance().collection(QStringLiteral("users"));
    // Fields are taken by value and moved into the update; the result is "ok" or the exception's
    // error code.
    const auto attempt = [&](const QString &email, QVariantMap fields) -> QString {
        try {
            run(users.doc(email).update(std::move(fields)));
            return QStringLiteral("ok");
        } catch (const cloud_firestore::FirebaseException &error) {
            return error.code();
        }
    };
    const QVariantMap rename{{QStringLiteral("username"), QStringLiteral("Hacked")}};
    signIn(kMovsar);
    // Another user's document is refused, and so is a field of his own other than the username.
    EXPECT_EQ(attempt(kZarema.email, rename), QStringLiteral("permission-denied"));
    EXPECT_EQ(attempt(kMovsar.email, {{QStringLiteral("nbPoems"), i64(99)}}), QStringLiteral("permission-denied"));
    EXPECT_EQ(attempt(kMovsar.email, rename), QStringLiteral("ok"));
    signOut();
    // Signed out, every update is refused, and Zarema's name stays as seeded.
    EXPECT_EQ(attempt(kZarema.email, rename), QStringLiteral("permission-denied"));
    EXPECT_EQ(stored(QStringLiteral("users/") + kZarema.email).data.value(QStringLiteral("username")).toString(), kZarema.name);
}

TEST_F(SettingsPage, ConfirmedLogoutSignsOutAndGoesToTheRootPage)
{
    signIn(kMovsar);
    SettingScreen *screen = open();
    click(screen->logoutCard());
    ASSERT_TRUE(waitUntil([&] { return window.topContent(QStringLiteral("logoutDialog")) != nullptr; }));
    // Cancel first: nothing happens.
    answerDialog(window, QStringLiteral("logoutDialog"), QStringLiteral("logoutCancel"));
    EXPECT_TRUE(run(backend::accounts::AccountService::shared().currentUser()).has_value());

    click(screen->logoutCard());
    QWidget *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = window.topContent(QStringLiteral("logoutDialog"))) != nullptr; }));
    click(dialog->findChild<QPushButton *>(QStringLiteral("logoutDisconnect")));
    ASSERT_TRUE(waitUntil([&] { return window.topContent(QStringLiteral("rootPage")) != nullptr; }));
    // Depth 1 means the navigator's stack holds only the root page.
    EXPECT_EQ(window.navigator->depth(), 1);
    EXPECT_FALSE(run(backend::accounts::AccountService::shared().currentUser()).has_value());
    // Both the account service and the auth plugin report nobody signed in.
    EXPECT_FALSE(firebase_auth::FirebaseAuth::instance()->currentUser().has_value());
}

// The Google half of the sign-out refusing: still signed in, the dialog stays and says so.
TEST_F(SettingsPage, AFailedSignOutKeepsTheDialogOpenWithAnError)
{
    signIn(kMovsar);
    SettingScreen *screen = open();
    // The co_return after the throw is what makes this lambda a coroutine, as its Task return type
    // needs; every call on the channel fails.
    engine::MethodChannel(channels::kGoogleSignIn).setMethodCallHandler([](engine::MethodCall) -> QCoro::Task<QVariant> {
        throw engine::PlatformException(QStringLiteral("unavailable"), QStringLiteral("the sign-in service does not answer"));
        co_return QVariant();
    });
    click(screen->logoutCard());
    QWidget *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = window.topContent(QStringLiteral("logoutDialog"))) != nullptr; }));
    // Connected before the click so the failure signal is not missed.
    QSignalSpy failed(screen, &SettingScreen::logoutFailed);
    click(dialog->findChild<QPushButton *>(QStringLiteral("logoutDisconnect")));
    ASSERT_TRUE(failed.wait(3000));
    EXPECT_NE(window.topContent(QStringLiteral("logoutDialog")), nullptr);
    EXPECT_EQ(window.snackText(), localization::tr(QStringLiteral("logoutFailed")));
    EXPECT_TRUE(run(backend::accounts::AccountService::shared().currentUser()).has_value());
    auto *registry = testing_support::programRegistry();
    // Registers the plugin again, so later tests talk to the real handler instead of the failing
    // one.
    plugins::GoogleSignInPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("GoogleSignInPlugin")));
    answerDialog(window, QStringLiteral("logoutDialog"), QStringLiteral("logoutCancel"));
}

// A new interface language changes the page's texts where they stand: the same cards
// stay, the name being typed is kept, the statistics are neither fetched again nor
// replaced by zeros.
TEST_F(SettingsPage, ALanguageChangeKeepsTheTypedNameAndTheStatisticsAndChangesTheTexts)
{
    signIn(kZarema);
    seed({{QStringLiteral("users/") + kZarema.email, userDocument(kZarema, 3, 0, 12)}});
    SettingScreen *screen = open();
    UserProfilContainer *card = screen->profileCard();
    QSignalSpy loaded(card, &UserProfilContainer::statsLoaded);
    ASSERT_TRUE(loaded.wait(5000));

    QLineEdit *field = openNameDialog(card);
    ASSERT_NE(field, nullptr);
    testing_support::typeText(field, QStringLiteral("Зарема А."));
    // A click beside the dialog closes it; the name stays with the card.
    QWidget *barrier = window.topContent(QStringLiteral("changeNameDialog"))->parentWidget();
    click(barrier, QPoint(5, 5));
    ASSERT_TRUE(waitUntil([&] { return window.topContent(QStringLiteral("changeNameDialog")) == nullptr; }));

    QComboBox *languages = screen->preferenceCard()->languageBox();
    // Opens the language list and clicks the "Русский" row, the same way the pick helper in the
    // preference tests does.
    languages->showPopup();
    QAbstractItemView *view = languages->view();
    ASSERT_TRUE(waitUntil([&] { return view->isVisible(); }));
    const QRect row = view->visualRect(view->model()->index(languages->findText(QStringLiteral("Русский")), 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
    ASSERT_TRUE(waitUntil([&] { return localization::Localization::instance()->currentLocale() == QLatin1String("ru"); }));
    QCoreApplication::processEvents();

    // The same pointers show that the cards were updated in place, not rebuilt.
    EXPECT_EQ(screen->profileCard(), card) << "the profile card is the same";
    EXPECT_EQ(screen->preferenceCard()->languageBox(), languages);
    QStringList values;
    QStringList labels;
    for (InfoContainer *cell : card->infos()->cells()) {
        values << cell->value();
        labels << cell->label();
    }
    EXPECT_EQ(values, (QStringList{QStringLiteral("3"), QStringLiteral("0"), QStringLiteral("12")}));
    EXPECT_EQ(labels, (QStringList{localization::tr(QStringLiteral("poems")), localization::tr(QStringLiteral("questions")),
                                   localization::tr(QStringLiteral("comments"))}));
    // The labels must really change, not just equal their English form.
    EXPECT_NE(labels.first(), QStringLiteral("Poems"));
    auto *languageLabel = screen->findChild<ElidedLabel *>(QStringLiteral("languageLabel"));
    ASSERT_NE(languageLabel, nullptr);
    EXPECT_EQ(languageLabel->fullText(), localization::tr(QStringLiteral("language")));
    // No new statsLoaded within 500 ms.
    EXPECT_FALSE(loaded.wait(500)) << "the statistics are not fetched again";
    EXPECT_EQ(languages->currentText(), QStringLiteral("Русский"));

    field = openNameDialog(card);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("Зарема А."));
    saveScreenshot(window.root.get(), QStringLiteral("settings_after_language_change"));
    // Closes the dialog, then restores English and removes the stored locale, so later tests start
    // from the same state.
    click(window.topContent(QStringLiteral("changeNameDialog"))->parentWidget(), QPoint(5, 5));
    run(localization::Localization::instance()->setLocale(QStringLiteral("en")));
    run(prefs()->remove(QStringLiteral("locale")));
}

// The logout card opens its dialog from any point of its frame: the padding band above
// and below the text as well as the text itself.
TEST_F(SettingsPage, TheLogoutCardOpensItsDialogFromAnyPointOfItsFrame)
{
    signIn(kMovsar);
    SettingScreen *screen = open();
    auto *frame = screen->findChild<FlexibleContainer *>(QStringLiteral("logoutCard"));
    ASSERT_NE(frame, nullptr);
    // As a mouse does: the press goes to whatever is drawn at the point.
    const auto clickAt = [&](QPoint point) {
        QWidget *target = frame->childAt(point);
        if (!target)
            target = frame;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(frame, point));
    };
    const QRect inside = frame->frameRect();
    // Five points: near the top-left corner, 4 px below the top centre, the centre, 4 px above the
    // bottom centre and near the bottom-right corner.
    const QPoint points[] = {inside.topLeft() + QPoint(8, 5), QPoint(inside.center().x(), inside.top() + 4), inside.center(),
                             QPoint(inside.center().x(), inside.bottom() - 4), inside.bottomRight() - QPoint(8, 5)};
    for (const QPoint &point : points) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(point.x()).arg(point.y()).toStdString());
        clickAt(point);
        ASSERT_TRUE(waitUntil([&] { return window.topContent(QStringLiteral("logoutDialog")) != nullptr; }, std::chrono::milliseconds(800)));
        // Each dialog is cancelled, so the next click starts with none open.
        answerDialog(window, QStringLiteral("logoutDialog"), QStringLiteral("logoutCancel"));
    }
    // Outside the frame (its outer margin) is not the card.
    clickAt(QPoint(inside.left() - 3, inside.center().y()));
    QTest::qWait(100);
    EXPECT_EQ(window.topContent(QStringLiteral("logoutDialog")), nullptr);
}

// The page as each theme and language draws it: five painted frames of the text colour
// at 5 % over the page (no style sheet of their own), and the administrator's panel entry.
TEST_F(SettingsPage, ThePageInEachThemeAndLanguage)
{
    const struct {
        AppTheme theme;
        const char *locale;
        const Person *who;
        const char *shot;
    } cases[] = {
        {AppTheme::Dark, "en", &kMovsar, "settings_dark_en"},
        {AppTheme::Light, "en", &kMovsar, "settings_light_en"},
        {AppTheme::HighDark, "no", &kMovsar, "settings_highdark_no"},
        {AppTheme::YellowDark, "fr", &kMovsar, "settings_yellowdark_fr"},
        {AppTheme::Light, "fr", &kAdmin, "settings_light_fr_admin"},
        {AppTheme::Dark, "no", &kAdmin, "settings_dark_no_admin"},
    };
    // A fixed window size so the screenshots of all cases have the same dimensions.
    window.root->resize(960, 900);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shot);
        // The locale is set before the page is built, so the page is created in that language.
        run(localization::Localization::instance()->setLocale(QString::fromLatin1(c.locale)));
        resetGeneralOptions();
        signIn(*c.who);
        seed({{QStringLiteral("users/") + c.who->email, userDocument(*c.who, 2, 5, 14)}});
        window.useTheme(c.theme);
        SettingScreen *screen = open();
        QSignalSpy loaded(screen->profileCard(), &UserProfilContainer::statsLoaded);
        ASSERT_TRUE(loaded.wait(5000));
        QTest::qWait(1700); // the ornament's fade and shimmer, the names' shake
        // The administrator gets a fourth tile in the general card.
        EXPECT_EQ(screen->generalCard()->tiles().size(), c.who == &kAdmin ? 4 : 3);
        const QList<FlexibleContainer *> frames = screen->findChildren<FlexibleContainer *>();
        EXPECT_EQ(frames.size(), 5);
        const QImage page = window.root->grab().toImage();
        const qreal dpr = page.devicePixelRatio();
        const QColor text = screen->palette().color(QPalette::WindowText);
        for (FlexibleContainer *frame : frames) {
            EXPECT_TRUE(frame->styleSheet().isEmpty());
            // The frame's rectangle in the root's coordinates, to match the grabbed image of the
            // root.
            const QRect box = frame->frameRect().translated(frame->mapTo(window.root.get(), QPoint(0, 0)));
            // One sample just outside the frame, the other 8 px inside its top-left corner, both
            // scaled to device pixels.
            const QColor outside = page.pixelColor((QPointF(box.left() - 4, box.center().y()) * dpr).toPoint());
            const QColor inside = page.pixelColor((QPointF(box.left() + 8, box.top() + 8) * dpr).toPoint());
            // Expected fill: the outside colour moved toward the text colour by kFillOpacity; at
            // 0.05, outside 0 and text 255 give 12.75, with 2.5 of tolerance.
            const auto blend = [&](int a, int b) { return a + (b - a) * FlexibleContainer::kFillOpacity; };
            EXPECT_NEAR(inside.red(), blend(outside.red(), text.red()), 2.5) << frame->content()->objectName().toStdString();
            EXPECT_NEAR(inside.green(), blend(outside.green(), text.green()), 2.5);
            EXPECT_NEAR(inside.blue(), blend(outside.blue(), text.blue()), 2.5);
        }
        saveScreenshot(window.root.get(), QString::fromLatin1(c.shot));
        // Pops the page, so each case builds its own page.
        window.navigator->pop();
    }
    // Puts back English, the default general options and the Dark theme for the tests that follow.
    run(localization::Localization::instance()->setLocale(QStringLiteral("en")));
    resetGeneralOptions();
    window.useTheme(AppTheme::Dark);
}

} // namespace
