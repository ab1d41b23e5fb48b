// What the submission, board and panel tests share: the application's root around one
// page (theme, snack-bar host, root navigator), the real document store and storage
// behind their channels, a user and an administrator to sign in as, and helpers that
// read what the user sees.
#pragma once

#include "backend/documents/document_store.h"
#include "engine/engine.h"
#include "engine/plugin_registry.h"
#include "lib/core/utils/globals.h"
#include "lib/core/utils/painted_text.h"
#include "plugins/cloud_firestore/cloud_firestore_plugin.h"
#include "tests/support/test_support.h"
#include "tests/ui/expressions/screen_root.h"

#include <gtest/gtest.h>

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

// Who the store's channel calls come from; changed by the tests as a session would.
inline std::optional<Caller> &session()
{
    static std::optional<Caller> caller;
    return caller;
}

inline void signInAsUser()
{
    Globals::signedInUser = SignedInUser{QStringLiteral("u1"), QStringLiteral("Zara"), kUserEmail, QString()};
    Globals::isAdmin = false;
    session() = Caller(QStringLiteral("u1"), kUserEmail, QStringLiteral("Zara"));
}

inline void signInAsAdmin()
{
    Globals::signedInUser = SignedInUser{QStringLiteral("a1"), QStringLiteral("Admin"), kAdminEmail, QString()};
    Globals::isAdmin = true;
    session() = Caller(QStringLiteral("a1"), kAdminEmail, QStringLiteral("Admin"), true);
}

inline void signOut()
{
    Globals::signedInUser.reset();
    Globals::isAdmin.reset();
    session().reset();
}

inline void registerBackEndPlugins()
{
    static engine::BasicPluginRegistry *registry = [] {
        auto *r = new engine::BasicPluginRegistry(engine::Engine::instance()->messenger(), nullptr);
        plugins::FirestorePlugin::registerWithRegistrar(r->registrarForPlugin(QStringLiteral("FirestorePlugin")));
        DocumentStore::setCallerProvider([] { return session(); });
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
        for (const char *collection : {"cleanings", "poems", "users"})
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
