/*
 * Drives the account chooser dialog that the Google Sign-In and Sign in with Apple plug-ins open,
 * through method calls on the fixture's own messenger, and checks what those calls answer. Each
 * call is started first and left pending; the test then finds the dialog among the top-level
 * widgets, works it with the mouse or keys, and runs the task to its end to get the account, the
 * credential or the "canceled" error. The tokens it returns are handed to the Firebase Auth
 * plug-in on the same messenger to sign in and out. Further tests cover keyboard handling, a
 * cancel clicked from inside a running event loop, and the chooser's and share dialog's texts in
 * several locales.
 */
#include "backend/accounts/tokens.h"
#include "engine/method_channel.h"
#include "engine/plugin_registry.h"
#include "plugins/channel_names.h"
#include "plugins/firebase_auth/firebase_auth_plugin.h"
#include "plugins/google_sign_in/account_chooser_dialog.h"
#include "plugins/google_sign_in/google_sign_in_plugin.h"
#include "plugins/share/share_dialog.h"
#include "plugins/sign_in_with_apple/sign_in_with_apple_plugin.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QEventLoop>
#include <QPointer>
#include <QTest>
#include <QTimer>

using engine::MethodChannel;
using engine::PlatformException;
using plugins::AccountChooserDialog;
using testing_support::run;

namespace {

// Types like a keyboard, also letters beyond ASCII (which QTest::keyClicks cannot send).
void typeText(QWidget *widget, const QString &text)
{
    // Sends one press and one release per QChar straight to the widget, each carrying that unit as
    // its text.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

// Each test gets its own shown view, messenger and registry; the three plug-ins registered here
// answer only on m_messenger.
class AccountChooser : public ::testing::Test {
protected:
    AccountChooser()
    {
        m_view.resize(900, 600);
        m_view.show();
        plugins::GoogleSignInPlugin::registerWithRegistrar(m_registry.registrarForPlugin(QStringLiteral("GoogleSignInPlugin")));
        plugins::SignInWithApplePlugin::registerWithRegistrar(m_registry.registrarForPlugin(QStringLiteral("SignInWithApplePlugin")));
        plugins::FirebaseAuthPlugin::registerWithRegistrar(m_registry.registrarForPlugin(QStringLiteral("FirebaseAuthPlugin")));
    }

    // Polls, up to waitUntil's default 5 s, for a visible chooser among the top-level windows;
    // gives null if none appears in time.
    static AccountChooserDialog *openDialog()
    {
        AccountChooserDialog *found = nullptr;
        testing_support::waitUntil([&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<AccountChooserDialog *>(w); d && d->isVisible())
                    found = d;
            return found != nullptr;
        });
        return found;
    }

    template<typename T>
    static T *child(QWidget *dialog, const char *name)
    {
        // Looks the child up by object name; gives null if there is no such child.
        return dialog->findChild<T *>(QString::fromLatin1(name));
    }

    // The create button is clicked whatever the fields hold, so the dialog's own check gets the
    // chance to refuse.
    static void create(AccountChooserDialog *dialog, const QString &name, const QString &email)
    {
        typeText(child<QLineEdit>(dialog, "displayNameField"), name);
        typeText(child<QLineEdit>(dialog, "emailField"), email);
        QTest::mouseClick(child<QPushButton>(dialog, "createButton"), Qt::LeftButton);
    }

    QCoro::Task<QVariant> invoke(QLatin1StringView channel, const QString &method, const QVariant &args = {})
    {
        // A channel on the fixture's messenger, so the call reaches the plug-ins of m_registry
        // rather than the engine's.
        return MethodChannel(channel, &m_messenger).invokeMethod(method, args);
    }

    QWidget m_view;
    engine::BinaryMessenger m_messenger;
    // Declared after the view and the messenger, so it is built after them and destroyed before
    // them.
    engine::BasicPluginRegistry m_registry{&m_messenger, &m_view};
};

TEST_F(AccountChooser, GoogleSignInCreatesPicksAndCancels)
{
    // First time: no accounts yet; a wrong address is refused in the dialog itself.
    auto first = invoke(channels::kGoogleSignIn, QStringLiteral("authenticate"));
    // The authenticate task is still pending at this point; its dialog is found by polling.
    AccountChooserDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // While the fields are empty, the list is hidden and the create button is disabled.
    EXPECT_FALSE(child<QListWidget>(dialog, "accountList")->isVisible());
    EXPECT_FALSE(child<QPushButton>(dialog, "createButton")->isEnabled());
    // The address has no "@", so the dialog refuses it and the pending task stays unanswered.
    create(dialog, QStringLiteral("Зелимхан Дудаев"), QStringLiteral("zelim.example.org"));
    QLabel *error = child<QLabel>(dialog, "errorLabel");
    ASSERT_TRUE(testing_support::waitUntil([&] { return error->isVisible(); }));
    EXPECT_EQ(error->text(), QStringLiteral("Enter a valid e-mail address."));
    // Shown as plain text, so what the user typed is never read as markup.
    EXPECT_EQ(error->textFormat(), Qt::PlainText);
    testing_support::saveScreenshot(dialog, QStringLiteral("account_chooser_error"));

    // Only the address is replaced; the name typed before stays.
    child<QLineEdit>(dialog, "emailField")->clear();
    typeText(child<QLineEdit>(dialog, "emailField"), QStringLiteral("zelim@example.org"));
    QTest::mouseClick(child<QPushButton>(dialog, "createButton"), Qt::LeftButton);
    // The task ends only now, with the account the dialog created.
    const QVariantMap account = run(std::move(first)).toMap();
    EXPECT_EQ(account.value(QStringLiteral("email")).toString(), QStringLiteral("zelim@example.org"));
    EXPECT_EQ(account.value(QStringLiteral("displayName")).toString(), QStringLiteral("Зелимхан Дудаев"));
    ASSERT_FALSE(account.value(QStringLiteral("idToken")).toString().isEmpty());

    // The Google ID token signs in with Firebase Auth under the provider "google.com".
    const QVariantMap user = run(invoke(channels::kFirebaseAuth, QStringLiteral("signInWithCredential"),
                                        QVariantMap{{QStringLiteral("providerId"), QStringLiteral("google.com")},
                                                    {QStringLiteral("idToken"), account.value(QStringLiteral("idToken"))}}))
                                 .toMap();
    EXPECT_EQ(user.value(QStringLiteral("email")).toString(), QStringLiteral("zelim@example.org"));
    // currentUser answers with the same uid the sign-in gave.
    EXPECT_EQ(run(invoke(channels::kFirebaseAuth, QStringLiteral("currentUser"))).toMap().value(QStringLiteral("uid")), user.value(QStringLiteral("uid")));

    // Second time: the account is listed and picked.
    auto second = invoke(channels::kGoogleSignIn, QStringLiteral("authenticate"));
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    QListWidget *list = child<QListWidget>(dialog, "accountList");
    // Exactly the one account created above.
    ASSERT_EQ(list->count(), 1);
    // Each row reads the name, a newline, then the address.
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Зелимхан Дудаев\nzelim@example.org"));
    QPushButton *proceed = child<QPushButton>(dialog, "continueButton");
    // Continue stays disabled until a row is picked.
    EXPECT_FALSE(proceed->isEnabled());
    // The click lands on the row's centre in viewport coordinates, which selects the row.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    EXPECT_TRUE(proceed->isEnabled());
    testing_support::saveScreenshot(dialog, QStringLiteral("account_chooser"));
    QTest::mouseClick(proceed, Qt::LeftButton);
    EXPECT_EQ(run(std::move(second)).toMap().value(QStringLiteral("email")).toString(), QStringLiteral("zelim@example.org"));

    // Cancelling answers "canceled" and signs nobody in or out.
    auto third = invoke(channels::kGoogleSignIn, QStringLiteral("authenticate"));
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(child<QPushButton>(dialog, "cancelButton"), Qt::LeftButton);
    // run rethrows the error; getting past it would mean the cancel answered with an account.
    try {
        run(std::move(third));
        ADD_FAILURE() << "a cancelled sign-in succeeded";
    } catch (const PlatformException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("canceled"));
    }
    // The user signed in above is still signed in after the cancel; only signOut clears
    // currentUser.
    EXPECT_TRUE(run(invoke(channels::kFirebaseAuth, QStringLiteral("currentUser"))).isValid());
    run(invoke(channels::kFirebaseAuth, QStringLiteral("signOut")));
    EXPECT_FALSE(run(invoke(channels::kFirebaseAuth, QStringLiteral("currentUser"))).isValid());
}

TEST_F(AccountChooser, AppleGivesTheNameOnlyAtTheFirstAuthorisationAndChecksTheNonce)
{
    const QString rawNonce = QStringLiteral("raw-nonce-0123456789");
    // The request carries the SHA-256 hex of the raw nonce; Firebase Auth is later given the raw
    // nonce and has to find that it matches.
    const QVariantMap request{{QStringLiteral("nonce"), backend::accounts::sha256Hex(rawNonce)},
                              {QStringLiteral("scopes"), QStringList{QStringLiteral("email"), QStringLiteral("fullName")}}};
    auto first = invoke(channels::kSignInWithApple, QStringLiteral("getAppleIDCredential"), request);
    AccountChooserDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // The same chooser dialog, titled for Apple.
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Sign in with Apple"));
    create(dialog, QStringLiteral("Малика Исаева"), QStringLiteral("malika@example.org"));
    const QVariantMap credential = run(std::move(first)).toMap();
    // The created name "Малика Исаева" comes back split at the space: given name "Малика", family
    // name "Исаева".
    EXPECT_EQ(credential.value(QStringLiteral("givenName")).toString(), QStringLiteral("Малика"));
    EXPECT_EQ(credential.value(QStringLiteral("familyName")).toString(), QStringLiteral("Исаева"));

    // The identity token goes as idToken and the authorization code as accessToken; only the nonce
    // changes between the two tries.
    auto signIn = [&](const QString &nonce) {
        return run(invoke(channels::kFirebaseAuth, QStringLiteral("signInWithCredential"),
                          QVariantMap{{QStringLiteral("providerId"), QStringLiteral("apple.com")},
                                      {QStringLiteral("idToken"), credential.value(QStringLiteral("identityToken"))},
                                      {QStringLiteral("accessToken"), credential.value(QStringLiteral("authorizationCode"))},
                                      {QStringLiteral("rawNonce"), nonce}}));
    };
    try {
        signIn(QStringLiteral("another-nonce"));
        ADD_FAILURE() << "a wrong nonce signed in";
    } catch (const PlatformException &e) {
        // A raw nonce whose hash differs from the request's is refused with "invalid-credential".
        EXPECT_EQ(e.code(), QStringLiteral("invalid-credential"));
    }
    // The right raw nonce signs in the account created above.
    EXPECT_EQ(signIn(rawNonce).toMap().value(QStringLiteral("email")).toString(), QStringLiteral("malika@example.org"));

    auto second = invoke(channels::kSignInWithApple, QStringLiteral("getAppleIDCredential"), request);
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    QListWidget *list = child<QListWidget>(dialog, "accountList");
    // Rows end with the address, so the row is found by the end of its text.
    const auto items = list->findItems(QStringLiteral("malika@example.org"), Qt::MatchEndsWith);
    ASSERT_EQ(items.size(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
    ASSERT_TRUE(items.first()->isSelected());
    QTest::mouseClick(child<QPushButton>(dialog, "continueButton"), Qt::LeftButton);
    const QVariantMap again = run(std::move(second)).toMap();
    // At the second authorisation the name is left out, while a token still comes.
    EXPECT_FALSE(again.contains(QStringLiteral("givenName")));
    EXPECT_FALSE(again.value(QStringLiteral("identityToken")).toString().isEmpty());
}

} // namespace

// The chooser from the keyboard: Enter accepts what the focus is on (a new account from
// its fields, the account picked in the list, a focused button), Escape cancels.
TEST_F(AccountChooser, EnterAcceptsAndEscapeCancels)
{
    // Keys go to whatever has focus, as a real keyboard's would.
    const auto key = [](Qt::Key k) {
        QWidget *target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, k);
    };
    // The dialog is activated and waited on until active, so focus and key events reach it.
    const auto opened = [&] {
        AccountChooserDialog *dialog = openDialog();
        if (dialog) {
            dialog->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        }
        return dialog;
    };
    // The dialog goes once a key has decided (a key that does nothing leaves it open).
    const auto closes = [](AccountChooserDialog *dialog) {
        // A QPointer, so a dialog that is already deleted counts as closed.
        QPointer<AccountChooserDialog> guard = dialog;
        return testing_support::waitUntil([&] { return !guard || !guard->isVisible(); }, std::chrono::seconds(3));
    };
    // True only for a PlatformException coded "canceled"; a success gives false.
    const auto canceled = [](QCoro::Task<QVariant> &&task) {
        try {
            run(std::move(task));
        } catch (const PlatformException &e) {
            return e.code() == QStringLiteral("canceled");
        }
        return false;
    };

    // A new account: the name, Tab, the address, Enter.
    auto first = invoke(channels::kGoogleSignIn, QStringLiteral("authenticate"));
    AccountChooserDialog *dialog = opened();
    ASSERT_NE(dialog, nullptr);
    // Focus is set with a Tab reason, as if a user had tabbed in.
    child<QLineEdit>(dialog, "displayNameField")->setFocus(Qt::TabFocusReason);
    typeText(QApplication::focusWidget(), QStringLiteral("Хеда"));
    key(Qt::Key_Tab);
    // Tab leads from the name field to the address field.
    ASSERT_EQ(QApplication::focusWidget(), child<QLineEdit>(dialog, "emailField"));
    typeText(QApplication::focusWidget(), QStringLiteral("kheda@example.org"));
    key(Qt::Key_Return);
    ASSERT_TRUE(closes(dialog));
    EXPECT_EQ(run(std::move(first)).toMap().value(QStringLiteral("email")).toString(), QStringLiteral("kheda@example.org"));

    // With accounts listed, Enter in the new account's fields creates that one.
    auto second = invoke(channels::kGoogleSignIn, QStringLiteral("authenticate"));
    dialog = opened();
    ASSERT_NE(dialog, nullptr);
    child<QLineEdit>(dialog, "displayNameField")->setFocus(Qt::TabFocusReason);
    typeText(QApplication::focusWidget(), QStringLiteral("Ибрагим"));
    key(Qt::Key_Tab);
    typeText(QApplication::focusWidget(), QStringLiteral("ibragim@example.org"));
    // The keypad's Enter does what Return does.
    key(Qt::Key_Enter);
    ASSERT_TRUE(closes(dialog));
    EXPECT_EQ(run(std::move(second)).toMap().value(QStringLiteral("email")).toString(), QStringLiteral("ibragim@example.org"));

    // In the list: a row chosen with the arrows, then Enter.
    auto third = invoke(channels::kGoogleSignIn, QStringLiteral("authenticate"));
    dialog = opened();
    ASSERT_NE(dialog, nullptr);
    QListWidget *list = child<QListWidget>(dialog, "accountList");
    // At least the two accounts created earlier in this test are listed.
    ASSERT_GE(list->count(), 2);
    list->setFocus(Qt::TabFocusReason);
    // Home, then Down, picks the second row.
    key(Qt::Key_Home);
    key(Qt::Key_Down);
    const QString picked = list->currentItem()->text().section(QLatin1Char('\n'), 1);
    key(Qt::Key_Return);
    ASSERT_TRUE(closes(dialog));
    EXPECT_EQ(run(std::move(third)).toMap().value(QStringLiteral("email")).toString(), picked);

    // A focused button is pressed by Enter: "Cancel".
    auto fourth = invoke(channels::kGoogleSignIn, QStringLiteral("authenticate"));
    dialog = opened();
    ASSERT_NE(dialog, nullptr);
    // Return on a focused Cancel presses that button instead of accepting.
    child<QPushButton>(dialog, "cancelButton")->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    ASSERT_TRUE(closes(dialog));
    EXPECT_TRUE(canceled(std::move(fourth)));

    // Escape cancels from anywhere.
    auto fifth = invoke(channels::kGoogleSignIn, QStringLiteral("authenticate"));
    dialog = opened();
    ASSERT_NE(dialog, nullptr);
    // Escape works even from a field where Enter would create an account.
    child<QLineEdit>(dialog, "emailField")->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Escape);
    ASSERT_TRUE(closes(dialog));
    EXPECT_TRUE(canceled(std::move(fifth)));
}

namespace {
// Records "succeeded" or the error's code, then ends the test's event loop.
QCoro::Task<> awaitCancelled(QCoro::Task<QVariant> task, QString *code, QEventLoop *loop)
{
    try {
        co_await std::move(task);
        *code = QStringLiteral("succeeded");
    } catch (const PlatformException &e) {
        *code = e.code();
    }
    loop->quit();
}
} // namespace

// The real program answers the chooser's buttons from its one event loop, where a
// dialog's queued deletion runs before anything queued after it: a cancel clicked there
// must still answer.
TEST_F(AccountChooser, CancelClickedFromTheRunningEventLoopAnswers)
{
    auto pending = invoke(channels::kGoogleSignIn, QStringLiteral("authenticate"));
    AccountChooserDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    QString code;
    QEventLoop loop;
    QPointer<AccountChooserDialog> guarded = dialog;
    // Runs only once loop.exec has started, so the click happens inside the running loop; it is
    // guarded in case the dialog is already gone.
    QTimer::singleShot(0, &loop, [guarded] {
        if (guarded)
            QTest::mouseClick(guarded->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
    });
    // Caps the wait at 5 s, so the loop ends even if nothing answers.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    // Detached, so the task waits on the running loop instead of driving a loop of its own.
    engine::startDetached(awaitCancelled(std::move(pending), &code, &loop), "cancelled sign-in");
    loop.exec();
    EXPECT_EQ(code, QStringLiteral("canceled"));
    // Runs the deferred deletions the dialog queued, so it can be checked as gone.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(testing_support::waitUntil([&] { return guarded.isNull(); })) << "the dialog is left behind";
}

// The host's own dialogs speak the system's language: Russian, French, else English.
namespace {

// One locale, with the texts expected from the chooser and the share dialog in it.
struct NativeLanguageCase {
    const char *locale;
    const char *title;       // the chooser's window title for Google
    const char *choose;      // its heading
    const char *create;      // its create button
    const char *cancel;
    const char *emailField;  // the e-mail field's placeholder
    const char *taken;       // the refusal of an e-mail already in use
    const char *shareCopy;   // the share sheet's buttons
    const char *shareMail;
    const char *shareClose;
    const char *shareTitle;
};

class NativeDialogTexts : public ::testing::TestWithParam<NativeLanguageCase> {};

TEST_P(NativeDialogTexts, FollowTheSystemsLanguage)
{
    const NativeLanguageCase &c = GetParam();
    // The locale is handed to each dialog; it is not set as the application's locale.
    const QLocale locale(QString::fromLatin1(c.locale));
    backend::accounts::LocalAccount account;
    account.id = QStringLiteral("a1");
    account.displayName = QStringLiteral("Аслан");
    account.email = QStringLiteral("aslan@example.org");

    // Built directly, with one account and no parent, without any plug-in call.
    AccountChooserDialog chooser(QStringLiteral("Google"), {account}, nullptr, locale);
    EXPECT_EQ(chooser.windowTitle(), QString::fromUtf8(c.title));
    EXPECT_EQ(chooser.findChild<QLabel *>(QStringLiteral("titleLabel"))->text(), QString::fromUtf8(c.choose));
    EXPECT_EQ(chooser.findChild<QPushButton *>(QStringLiteral("createButton"))->text(), QString::fromUtf8(c.create));
    EXPECT_EQ(chooser.findChild<QPushButton *>(QStringLiteral("cancelButton"))->text(), QString::fromUtf8(c.cancel));
    EXPECT_EQ(chooser.findChild<QLineEdit *>(QStringLiteral("emailField"))->placeholderText(), QString::fromUtf8(c.emailField));
    // Every text the chooser shows comes from the language's table: none is left in
    // English in another language.
    const QString code = QString::fromLatin1(c.locale);
    // Only Russian and French are checked for English left behind; the other locales expect
    // English anyway.
    if (code.startsWith(QLatin1String("ru")) || code.startsWith(QLatin1String("fr"))) {
        for (QLabel *label : chooser.findChildren<QLabel *>())
            for (const char *english : {"Choose an account", "Or create another local account", "to continue"})
                EXPECT_FALSE(label->text().contains(QLatin1String(english))) << label->text().toStdString();
        // No button may still read "Continue".
        for (QPushButton *button : chooser.findChildren<QPushButton *>())
            EXPECT_NE(button->text(), QStringLiteral("Continue"));
    }
    const backend::accounts::AuthError taken(QStringLiteral("email-already-in-use"),
                                              QStringLiteral("An account with this e-mail address exists already."));
    // The known code "email-already-in-use" is shown in the table's wording for the locale.
    chooser.showError(taken);
    EXPECT_EQ(chooser.findChild<QLabel *>(QStringLiteral("errorLabel"))->text(), QString::fromUtf8(c.taken));
    // A refusal the table does not know is shown as the back end words it.
    chooser.showError(backend::accounts::AuthError(QStringLiteral("internal-error"), QStringLiteral("cannot write the accounts file")));
    // An unknown code shows the back end's message unchanged.
    EXPECT_EQ(chooser.findChild<QLabel *>(QStringLiteral("errorLabel"))->text(), QStringLiteral("cannot write the accounts file"));

    // An empty subject gives the table's title for the locale.
    plugins::ShareDialog share(QStringLiteral("Дош"), QString(), nullptr, locale);
    EXPECT_EQ(share.windowTitle(), QString::fromUtf8(c.shareTitle));
    EXPECT_EQ(share.findChild<QPushButton *>(QStringLiteral("shareCopy"))->text(), QString::fromUtf8(c.shareCopy));
    EXPECT_EQ(share.findChild<QPushButton *>(QStringLiteral("shareMail"))->text(), QString::fromUtf8(c.shareMail));
    EXPECT_EQ(share.findChild<QPushButton *>(QStringLiteral("shareClose"))->text(), QString::fromUtf8(c.shareClose));
    // A subject given by the caller is the title in every language.
    plugins::ShareDialog titled(QStringLiteral("Дош"), QStringLiteral("Кицанаш"), nullptr, locale);
    // A subject that is given overrides the translated title.
    EXPECT_EQ(titled.windowTitle(), QStringLiteral("Кицанаш"));

    // Screenshots are saved only for ru_RU.
    if (QLatin1String(c.locale) == QLatin1String("ru_RU")) {
        chooser.show();
        share.show();
        QApplication::processEvents();
        testing_support::saveScreenshot(&chooser, QStringLiteral("account_chooser_ru"));
        testing_support::saveScreenshot(&share, QStringLiteral("share_dialog_ru"));
    }
}

// fr_CA gets the same texts as fr_FR, and de_DE gets English, so the language decides and not the
// country. Each case is named after its locale, as in
// Languages/NativeDialogTexts.FollowTheSystemsLanguage/ru_RU.
INSTANTIATE_TEST_SUITE_P(
    Languages, NativeDialogTexts,
    ::testing::Values(
        NativeLanguageCase{"ru_RU", "Вход через Google", "Выберите аккаунт", "Создать и продолжить", "Отмена", "Адрес эл. почты",
                           "Аккаунт с этим адресом эл. почты уже существует.", "Копировать", "Отправить по эл. почте", "Закрыть",
                           "Поделиться"},
        NativeLanguageCase{"fr_FR", "Se connecter avec Google", "Choisissez un compte", "Créer et continuer", "Annuler", "Adresse e-mail",
                           "Un compte avec cette adresse e-mail existe déjà.", "Copier", "Envoyer par e-mail", "Fermer", "Partager"},
        NativeLanguageCase{"fr_CA", "Se connecter avec Google", "Choisissez un compte", "Créer et continuer", "Annuler", "Adresse e-mail",
                           "Un compte avec cette adresse e-mail existe déjà.", "Copier", "Envoyer par e-mail", "Fermer", "Partager"},
        // Any other language: English.
        NativeLanguageCase{"de_DE", "Sign in with Google", "Choose an account", "Create and continue", "Cancel", "E-mail address",
                           "An account with this e-mail address exists already.", "Copy", "Send by e-mail", "Close", "Share"},
        NativeLanguageCase{"en_GB", "Sign in with Google", "Choose an account", "Create and continue", "Cancel", "E-mail address",
                           "An account with this e-mail address exists already.", "Copy", "Send by e-mail", "Close", "Share"}),
    [](const auto &info) { return std::string(info.param.locale); });

} // namespace
