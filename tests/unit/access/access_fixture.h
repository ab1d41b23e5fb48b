// The embedded back end as a client meets it: the real plug-ins' channels over this
// program's data folder, local accounts signed in through the sign-in plug-in (the
// administrator named in the back end's settings), signed out between tests.
#pragma once

#include "backend/accounts/account_service.h"
#include "backend/accounts/tokens.h"
#include "backend/documents/document_store.h"
#include "engine/data_directory.h"
#include "engine/messenger.h"
#include "engine/method_channel.h"
#include "engine/plugin_registry.h"
#include "packages/cloud_firestore/cloud_firestore.h"
#include "plugins/channel_names.h"
#include "plugins/cloud_firestore/cloud_firestore_plugin.h"
#include "plugins/firebase_auth/firebase_auth_plugin.h"
#include "plugins/firebase_storage/firebase_storage_plugin.h"
#include "plugins/cloud_functions/cloud_functions_plugin.h"
#include "plugins/shared_preferences/shared_preferences_plugin.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <ostream>

// Texts in failure messages as texts.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace access_test {

using backend::accounts::AccountService;
using backend::documents::Caller;
using backend::documents::DocumentStore;
using cloud_firestore::FirebaseException;
using cloud_firestore::FirebaseFirestore;
using testing_support::run;
using testing_support::waitUntil;

const QString kAna = QStringLiteral("ana@x.org");
const QString kBob = QStringLiteral("bob@x.org");
const QString kAdmin = QStringLiteral("admin@x.org");
const QString kPosts = QStringLiteral("questions/chechen/hattarsh");

class Access : public ::testing::Test {
public:
    // The channels' messenger, for calls the client packages do not make.
    static engine::BinaryMessenger *channelMessenger() { return messenger; }

protected:
    static void SetUpTestSuite()
    {
        QFile settings(QDir(engine::dataDirectory()).filePath(QStringLiteral("backend-settings.json")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(R"({"administrators": ["admin@x.org"]})");
        settings.close();
        messenger = new engine::BinaryMessenger;
        registry = testing_support::programRegistry(messenger);
        plugins::FirebaseAuthPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("FirebaseAuthPlugin")));
        plugins::FirestorePlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("FirestorePlugin")));
        plugins::FirebaseStoragePlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("FirebaseStoragePlugin")));
        plugins::CloudFunctionsPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("CloudFunctionsPlugin")));
        plugins::SharedPreferencesPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("SharedPreferencesPlugin")));
        firestore = new FirebaseFirestore(messenger);
    }

    void SetUp() override { signOut(); }

    static QVariant auth(const QString &method, const QVariantMap &arguments = {})
    {
        return run(engine::MethodChannel(channels::kFirebaseAuth, messenger).invokeMethod(method, arguments));
    }

    // Signs in through the sign-in plug-in, as the account chooser's answer would.
    static void signIn(const QString &email, const QString &provider = QStringLiteral("google.com"))
    {
        AccountService &accounts = AccountService::shared();
        QString id;
        for (const auto &account : run(accounts.localAccounts()))
            if (account.email == email)
                id = account.id;
        if (id.isEmpty())
            id = run(accounts.createLocalAccount(email.section(QLatin1Char('@'), 0, 0), email)).id;
        // Apple's token carries the hashed nonce; its holder signs in with the raw one.
        const QString rawNonce = provider == QLatin1String("apple.com") ? QStringLiteral("nonce-of-this-sign-in") : QString();
        const QString nonce = rawNonce.isEmpty() ? QString() : backend::accounts::sha256Hex(rawNonce);
        const auto assertion = run(accounts.assertIdentity(id, provider, nonce));
        auth(QStringLiteral("signInWithCredential"),
             {{QStringLiteral("providerId"), provider}, {QStringLiteral("idToken"), assertion.idToken}, {QStringLiteral("rawNonce"), rawNonce}});
        // The user document the back end makes at the first sign-in.
        ASSERT_TRUE(waitUntil([&] { return run(DocumentStore::shared().get(QStringLiteral("users/") + email, Caller::server())).exists; }));
    }

    static void signOut() { auth(QStringLiteral("signOut")); }

    static QString codeOf(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const FirebaseException &e) {
            return e.code();
        } catch (const engine::PlatformException &e) {
            return e.code();
        }
        return QStringLiteral("none");
    }

    static inline engine::BinaryMessenger *messenger = nullptr;
    static inline engine::BasicPluginRegistry *registry = nullptr;
    static inline FirebaseFirestore *firestore = nullptr;
};

// What the store holds, read and written with the back end's own rights.
inline backend::documents::DocumentSnapshot stored(const QString &path)
{
    return run(DocumentStore::shared().get(path, Caller::server()));
}

inline void seed(const QString &path, const QVariantMap &data)
{
    run(DocumentStore::shared().set(path, data, Caller::server()));
}

inline QVariant i64(qint64 v)
{
    return QVariant::fromValue(v);
}

// A post as the new-post form writes it.
inline QVariantMap newPost(const QString &email, const QString &content)
{
    return {{QStringLiteral("author"), QStringLiteral("x")},          {QStringLiteral("createdAt"), cloud_firestore::FieldValue::serverTimestamp()},
            {QStringLiteral("content"), content},                   {QStringLiteral("nbComments"), 0},
            {QStringLiteral("language"), QStringLiteral("chechen")}, {QStringLiteral("authorEmail"), email},
            {QStringLiteral("token"), QVariant()},                  {QStringLiteral("likes"), 0}};
}

// What one live listener heard.
struct Heard {
    int snapshots = 0;
    QString error;
    QVariantMap lastData;
    int lastSize = -1;
};

} // namespace access_test
