// What the submission, board and panel tests share: the application's root around one
// page (theme, snack-bar host, root navigator), the real document store and storage
// behind their channels, a user and an administrator to sign in as, and helpers that
// read what the user sees.
#pragma once

#include "backend/accounts/account_service.h"
#include "backend/accounts/backend_settings.h"
#include "backend/documents/document_store.h"
#include "backend/functions/functions_service.h"
#include "engine/data_directory.h"
#include "engine/engine.h"
#include "engine/plugin_registry.h"
#include "lib/core/utils/globals.h"
#include "lib/core/utils/painted_text.h"
#include "plugins/cloud_firestore/cloud_firestore_plugin.h"
#include "plugins/firebase_storage/firebase_storage_plugin.h"
#include "tests/support/test_support.h"
#include "tests/ui/expressions/screen_root.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTest>

namespace moderation_test {

using backend::documents::Caller;
using backend::documents::DocumentSnapshot;
using backend::documents::DocumentStore;
using screen_test::click;
using screen_test::ScreenRoot;
using testing_support::run;
using testing_support::waitUntil;

inline const QString kUserEmail = QStringLiteral("zara@x.org");
inline const QString kAdminEmail = QStringLiteral("admin@x.org");

// Signs in through the accounts service, as the sign-in plug-ins do: the store, the
// storage and the functions know the caller from this session only. The account is made
// at its first use.
inline void signInAs(const QString &name, const QString &email)
{
    auto &accounts = backend::accounts::AccountService::shared();
    std::optional<backend::accounts::LocalAccount> account;
    for (const auto &a : run(accounts.localAccounts()))
        if (a.email == email)
            account = a;
    if (!account)
        account = run(accounts.createLocalAccount(name, email));
    const auto assertion = run(accounts.assertIdentity(account->id, QString(backend::accounts::kGoogleProvider), QString()));
    const backend::accounts::Credential credential{QString(backend::accounts::kGoogleProvider), assertion.idToken, {}, {}};
    const backend::accounts::User user = run(accounts.signInWithCredential(credential));
    Globals::signedInUser = SignedInUser{user.uid, user.displayName, user.email, QString()};
    const auto session = accounts.caller();
    ASSERT_TRUE(session.has_value());
    Globals::isAdmin = session->isAdmin;
}

inline void signInAsUser()
{
    signInAs(QStringLiteral("Zara"), kUserEmail);
}

inline void signInAsAdmin()
{
    signInAs(QStringLiteral("Admin"), kAdminEmail);
    ASSERT_TRUE(Globals::isAdmin.value_or(false)) << "the back end's settings name the administrator";
}

inline void signOut()
{
    run(backend::accounts::AccountService::shared().signOut());
    Globals::signedInUser.reset();
    Globals::isAdmin.reset();
}

// The embedded back end as the program wires it (sessions, triggers), with the
// administrator named in its own settings, and the plug-ins the screens reach it through.
inline void registerBackEndPlugins()
{
    static engine::BasicPluginRegistry *registry = [] {
        QFile settings(backend::backendSettingsPath(engine::dataDirectory()));
        EXPECT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(QStringLiteral("{\"administrators\": [\"%1\"]}").arg(kAdminEmail).toUtf8());
        settings.close();
        backend::functions::installBackEnd();
        auto *r = testing_support::programRegistry();
        plugins::FirestorePlugin::registerWithRegistrar(r->registrarForPlugin(QStringLiteral("FirestorePlugin")));
        plugins::FirebaseStoragePlugin::registerWithRegistrar(r->registrarForPlugin(QStringLiteral("FirebaseStoragePlugin")));
        return r;
    }();
    Q_UNUSED(registry);
}

inline QList<DocumentSnapshot> storedIn(const QString &collection)
{
    backend::documents::Query query;
    query.collection = collection;
    return run(DocumentStore::shared().query(query, Caller::server())).documents;
}

inline DocumentSnapshot stored(const QString &path)
{
    return run(DocumentStore::shared().get(path, Caller::server()));
}

// Every document of the collection gone, through the back end's own rights.
inline void clearCollection(const QString &collection)
{
    for (const DocumentSnapshot &doc : storedIn(collection))
        run(DocumentStore::shared().remove(doc.path, Caller::server()));
}

// Waits for the writes that were started without waiting.
inline void settleWrites()
{
    EXPECT_TRUE(run(engine::detachedTasksSettled(std::chrono::seconds(5))));
    QCoreApplication::processEvents();
}

// True when some painted or plain text under the widget reads exactly this.
inline bool hasText(const QWidget *root, const QString &text)
{
    for (const PaintedText *t : root->findChildren<PaintedText *>())
        if (t->text() == text && t->isVisibleTo(root))
            return true;
    for (const QLabel *l : root->findChildren<QLabel *>())
        if (l->text() == text && l->isVisibleTo(root))
            return true;
    return false;
}

class ModerationScreenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerBackEndPlugins(); }

    void SetUp() override
    {
        screen_test::useLocale(QStringLiteral("en"));
        for (const char *collection : {"cleanings", "poems"})
            clearCollection(QLatin1String(collection));
        signInAsUser();
        screen = std::make_unique<ScreenRoot>([](bloc::ProviderRegistry &) {});
    }
    void TearDown() override
    {
        screen.reset();
        settleWrites();
        signOut();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<ScreenRoot> screen;
};

} // namespace moderation_test
