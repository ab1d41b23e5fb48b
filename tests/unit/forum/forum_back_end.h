// The forum's embedded back end as the tests meet it: the real plug-ins on the engine's
// messenger over the process's store, local accounts signed in through the
// authentication channel (the administrator named in the back end's settings), and
// writes and reads with the back end's own rights for seeding and checking.
#pragma once

#include "backend/accounts/account_service.h"
#include "backend/accounts/backend_settings.h"
#include "backend/documents/document_store.h"
#include "engine/data_directory.h"
#include "engine/engine.h"
#include "engine/plugin_registry.h"
#include "lib/core/utils/globals.h"
#include "lib/main/main.h"
#include "packages/preferences/shared_preferences.h"
#include "packages/firebase_auth/firebase_auth.h"
#include "packages/localization/localization.h"
#include "plugins/cloud_firestore/cloud_firestore_plugin.h"
#include "plugins/cloud_functions/cloud_functions_plugin.h"
#include "plugins/firebase_auth/firebase_auth_plugin.h"
#include "plugins/firebase_messaging/firebase_messaging_plugin.h"
#include "plugins/shared_preferences/shared_preferences_plugin.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <ostream>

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
    auto *registry = testing_support::programRegistry();
    plugins::FirebaseAuthPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("FirebaseAuthPlugin")));
    plugins::FirestorePlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("FirestorePlugin")));
    plugins::CloudFunctionsPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("CloudFunctionsPlugin")));
    plugins::FirebaseMessagingPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("FirebaseMessagingPlugin")));
    plugins::SharedPreferencesPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("SharedPreferencesPlugin")));
    run(localization::Localization::instance()->setLocale(QStringLiteral("en")));
    locator.registerSingleton<preferences::SharedPreferences>(run(preferences::SharedPreferences::getInstance()));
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

} // namespace forum_test
