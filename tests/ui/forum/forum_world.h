// What the forum's screen tests share: the real plug-ins over the embedded back end on
// the engine's messenger, local accounts signed in through the authentication channel
// (administrators named in the back end's settings), and a themed window holding the
// snack-bar host and the root navigator.
#pragma once

#include "backend/accounts/account_service.h"
#include "backend/accounts/backend_settings.h"
#include "backend/documents/document_store.h"
#include "engine/data_directory.h"
#include "engine/engine.h"
#include "engine/plugin_registry.h"
#include "lib/core/theme/theme_cubit.h"
#include "lib/core/theme/theme_style.h"
#include "lib/core/utils/globals.h"
#include "lib/core/utils/scaffold_messenger.h"
#include "packages/bloc/bloc_provider.h"
#include "packages/firebase_auth/firebase_auth.h"
#include "packages/localization/localization.h"
#include "packages/router/root_navigator.h"
#include "plugins/cloud_firestore/cloud_firestore_plugin.h"
#include "plugins/cloud_functions/cloud_functions_plugin.h"
#include "plugins/firebase_auth/firebase_auth_plugin.h"
#include "plugins/firebase_messaging/firebase_messaging_plugin.h"
#include "plugins/shared_preferences/shared_preferences_plugin.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <memory>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace forum_test {

using testing_support::run;
using testing_support::waitUntil;

struct Person {
    QString name;
    QString email;
};

inline const Person kZarema{QStringLiteral("Zarema Aslanova"), QStringLiteral("zarema@example.org")};
inline const Person kMovsar{QStringLiteral("Movsar"), QStringLiteral("movsar@example.org")};
inline const Person kAdmin{QStringLiteral("Admin"), QStringLiteral("admin@example.org")};

// Once per program: the plug-ins, the administrators and the interface language.
inline void installBackEnd()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QFile settings(backend::backendSettingsPath(engine::dataDirectory()));
    QDir().mkpath(engine::dataDirectory());
    settings.open(QIODevice::WriteOnly);
    settings.write(QByteArray("{\"administrators\": [\"") + kAdmin.email.toUtf8() + "\"]}");
    settings.close();
    auto *registry = new engine::BasicPluginRegistry(engine::Engine::instance()->messenger(), nullptr);
    plugins::FirebaseAuthPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("FirebaseAuthPlugin")));
    plugins::FirestorePlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("FirestorePlugin")));
    plugins::CloudFunctionsPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("CloudFunctionsPlugin")));
    plugins::FirebaseMessagingPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("FirebaseMessagingPlugin")));
    plugins::SharedPreferencesPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("SharedPreferencesPlugin")));
    run(localization::Localization::instance()->setLocale(QStringLiteral("en")));
}

// Signs the person in (making the local account the first time), as the app would:
// the back end learns the session, the app's globals the user and the role.
inline void signIn(const Person &person)
{
    static QHash<QString, QString> accounts; // e-mail -> local account id
    auto &service = backend::accounts::AccountService::shared();
    if (!accounts.contains(person.email))
        accounts.insert(person.email, run(service.createLocalAccount(person.name, person.email)).id);
    run(firebase_auth::FirebaseAuth::instance()->signOut());
    const auto assertion = run(service.assertIdentity(accounts.value(person.email), QStringLiteral("google.com"), QString()));
    const auto credential =
        run(firebase_auth::FirebaseAuth::instance()->signInWithCredential(firebase_auth::GoogleAuthProvider::credential(assertion.idToken)));
    Globals::signedInUser = SignedInUser{credential.user.uid, person.name, person.email, QString()};
    Globals::isAdmin = person.email == kAdmin.email;
}

inline void signOut()
{
    run(firebase_auth::FirebaseAuth::instance()->signOut());
}

// Writes straight into the store with the back end's rights (seeding).
inline void seed(QList<std::pair<QString, QVariantMap>> documents)
{
    run(backend::documents::DocumentStore::shared().bulkInsert(std::move(documents)));
}

inline backend::documents::DocumentSnapshot stored(const QString &path)
{
    return run(backend::documents::DocumentStore::shared().get(path, backend::documents::Caller::server()));
}

inline QList<backend::documents::DocumentSnapshot> storedIn(const QString &collection)
{
    backend::documents::Query query;
    query.collection = collection;
    return run(backend::documents::DocumentStore::shared().query(query, backend::documents::Caller::server())).documents;
}

inline QVariant i64(qint64 v)
{
    return QVariant::fromValue(v);
}

// A window like the application's: theme, snack-bar host, root navigator.
class Window {
public:
    Window()
    {
        bloc::ProviderRegistry registry;
        registry.provide<ThemeCubit>();
        root = std::make_unique<bloc::BlocProvider>(std::move(registry));
        cubit = root->registry().lookup<ThemeCubit>();
        applier = applyAppTheme(cubit, root.get());
        messenger = new ScaffoldMessenger;
        navigator = new router::RootNavigator;
        Globals::navKey().attach(navigator);
        messenger->setContent(navigator);
        root->setChild(messenger);
        root->resize(900, 700);
    }

    void show()
    {
        root->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    }

    void useTheme(AppTheme theme)
    {
        if (cubit->currentTheme() != theme)
            cubit->toggleTheme(theme);
        EXPECT_TRUE(waitUntil([&] { return !applier->isChanging() && applier->appliedTheme() == themeDataFor(theme); }));
    }

    // The content of the top route, when it is of that kind and named so.
    QWidget *topContent(const QString &objectName) const
    {
        router::Route *top = navigator->top();
        QWidget *content = top ? top->content() : nullptr;
        return content && content->objectName() == objectName ? content : nullptr;
    }

    // The text of the snack bar shown now; empty when none.
    QString snackText() const
    {
        QFrame *snack = messenger->currentSnackBar();
        if (!snack || !snack->isVisible())
            return {};
        QStringList texts;
        for (QLabel *label : snack->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                texts << label->text();
        return texts.join(QLatin1Char(' '));
    }

    std::unique_ptr<bloc::BlocProvider> root;
    ThemeCubit *cubit = nullptr;
    ThemeApplier *applier = nullptr;
    ScaffoldMessenger *messenger = nullptr;
    router::RootNavigator *navigator = nullptr;
};

inline void click(QWidget *widget, QPoint at = {})
{
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
}

// Clicks the named button of the dialog on top of the navigator.
inline void answerDialog(Window &window, const QString &dialogName, const QString &buttonName)
{
    QWidget *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = window.topContent(dialogName)) && dialog->isVisible(); })) << dialogName.toStdString();
    auto *button = dialog->findChild<QPushButton *>(buttonName);
    ASSERT_NE(button, nullptr) << buttonName.toStdString();
    click(button);
    ASSERT_TRUE(waitUntil([&] { return window.topContent(dialogName) == nullptr; }));
}

// The entries of the pop-up menu shown now, and a way to choose one.
inline QMenu *shownMenu()
{
    QMenu *menu = nullptr;
    waitUntil([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) != nullptr; }, std::chrono::seconds(2));
    return menu;
}

inline QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    if (menu)
        for (QAction *action : menu->actions())
            texts << action->text();
    return texts;
}

inline void chooseInMenu(QMenu *menu, const QString &text)
{
    ASSERT_NE(menu, nullptr);
    for (QAction *action : menu->actions()) {
        if (action->text() == text) {
            action->trigger();
            menu->close();
            return;
        }
    }
    FAIL() << "no entry " << text.toStdString() << " in " << menuTexts(menu).join(QStringLiteral(", ")).toStdString();
}

} // namespace forum_test
