/*
 * Drives four plugins through a BinaryMessenger and BasicPluginRegistry: each test registers a
 * plugin with a registrar, sends method calls over its channel with call(), and checks the replies
 * or the PlatformException codes. Shared preferences are checked for typed values that outlive
 * their registry, and for how the backing file copes with an unfinished write or damaged contents.
 * The URL launcher is checked for which schemes it lets an injected opener see, the path provider
 * for the mode and owner of its temporary folder, and Firebase core for its single default app and
 * its option checks.
 */
#include "engine/method_channel.h"
#include "engine/plugin_registry.h"
#include "plugins/channel_names.h"
#include "plugins/firebase_core/firebase_core_plugin.h"
#include "plugins/path_provider/path_provider_plugin.h"
#include "plugins/shared_preferences/shared_preferences_plugin.h"
#include "plugins/url_launcher/url_launcher_plugin.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <sys/stat.h>

using engine::BasicPluginRegistry;
using engine::BinaryMessenger;
using engine::MethodChannel;
using engine::PlatformException;
using testing_support::run;

namespace {

// Builds a throwaway MethodChannel on m for each call and returns the reply; a PlatformException
// raised by the plugin reaches the caller, which the EXPECT_THROW checks rely on.
QVariant call(BinaryMessenger &m, QLatin1StringView channel, const QString &method, const QVariant &args = {})
{
    return run(MethodChannel(channel, &m).invokeMethod(method, args));
}

// Builds the key and value argument map that the shared preferences setters take.
QVariantMap kv(const QString &key, const QVariant &value)
{
    return {{QStringLiteral("key"), key}, {QStringLiteral("value"), value}};
}

} // namespace

TEST(SharedPreferences, TypedValuesSurviveARestart)
{
    // Starts from no store file so values left by an earlier run cannot satisfy the count of 5
    // below.
    QFile::remove(plugins::SharedPreferencesPlugin::storePath());
    {
        // The messenger and registry of this block are destroyed at its end; the second registry
        // below stands for a restart that reads the same store.
        BinaryMessenger m;
        BasicPluginRegistry registry(&m, nullptr);
        plugins::SharedPreferencesPlugin::registerWithRegistrar(registry.registrarForPlugin(QStringLiteral("SharedPreferencesPlugin")));
        call(m, channels::kSharedPreferences, QStringLiteral("setString"), kv(QStringLiteral("locale"), QStringLiteral("no")));
        call(m, channels::kSharedPreferences, QStringLiteral("setBool"), kv(QStringLiteral("showBanner"), false));
        // This value is above the 32-bit range, so it only survives if the store keeps it as a
        // 64-bit integer.
        call(m, channels::kSharedPreferences, QStringLiteral("setInt"), kv(QStringLiteral("lastVisit"), QVariant::fromValue<qlonglong>(1765800000123LL)));
        call(m, channels::kSharedPreferences, QStringLiteral("setDouble"), kv(QStringLiteral("d"), 0.5));
        call(m, channels::kSharedPreferences, QStringLiteral("setStringList"), kv(QStringLiteral("l"), QVariantList{QStringLiteral("a"), QStringLiteral("б")}));
        call(m, channels::kSharedPreferences, QStringLiteral("setString"), kv(QStringLiteral("gone"), QStringLiteral("x")));
        call(m, channels::kSharedPreferences, QStringLiteral("remove"), QVariantMap{{QStringLiteral("key"), QStringLiteral("gone")}});
        // A string is refused by setInt rather than converted, so "bad" is never stored.
        EXPECT_THROW(call(m, channels::kSharedPreferences, QStringLiteral("setInt"), kv(QStringLiteral("bad"), QStringLiteral("7"))), PlatformException);
    }
    BinaryMessenger m;
    BasicPluginRegistry registry(&m, nullptr);
    plugins::SharedPreferencesPlugin::registerWithRegistrar(registry.registrarForPlugin(QStringLiteral("SharedPreferencesPlugin")));
    const QVariantMap all = call(m, channels::kSharedPreferences, QStringLiteral("getAll")).toMap();
    // Seven keys were set; "gone" was removed and "bad" refused, leaving locale, showBanner,
    // lastVisit, d and l.
    EXPECT_EQ(all.size(), 5);
    EXPECT_EQ(all.value(QStringLiteral("locale")).toString(), QStringLiteral("no"));
    // The type ids check that values come back with their original types rather than as strings or
    // generic numbers.
    EXPECT_EQ(all.value(QStringLiteral("showBanner")).typeId(), QMetaType::Bool);
    EXPECT_FALSE(all.value(QStringLiteral("showBanner")).toBool());
    EXPECT_EQ(all.value(QStringLiteral("lastVisit")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(all.value(QStringLiteral("lastVisit")).toLongLong(), 1765800000123LL);
    EXPECT_EQ(all.value(QStringLiteral("d")).typeId(), QMetaType::Double);
    EXPECT_EQ(all.value(QStringLiteral("l")).toStringList(), (QStringList{QStringLiteral("a"), QStringLiteral("б")}));
    EXPECT_FALSE(all.contains(QStringLiteral("gone")));
    EXPECT_FALSE(all.contains(QStringLiteral("bad")));
}

TEST(SharedPreferences, AnInterruptedWriteLeavesTheLastGoodValues)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.json"));
    {
        // The block closes this store before the interrupted writer opens the same path.
        plugins::PreferencesStore store(path);
        store.set(QStringLiteral("locale"), QStringLiteral("fr"));
    }
    {
        // A writer that dies half-way: its bytes never replace the store.
        QSaveFile interrupted(path);
        ASSERT_TRUE(interrupted.open(QIODevice::WriteOnly));
        interrupted.write("{\"locale\":{\"t\":\"str");
        interrupted.flush();
        // destroyed without commit, as after a crash
    }
    // QSaveFile writes to a separate file and only replaces the target on commit, so the
    // half-written JSON never reaches path.
    plugins::PreferencesStore reopened(path);
    EXPECT_EQ(reopened.values().value(QStringLiteral("locale")).toString(), QStringLiteral("fr"));

    // A store file damaged by something else is set aside, not silently overwritten.
    QFile damaged(path);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("{not json");
    damaged.close();
    // An unparsable file opens as an empty store, and a copy named path plus ".corrupt" must exist
    // afterwards.
    plugins::PreferencesStore fresh(path);
    EXPECT_TRUE(fresh.values().isEmpty());
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".corrupt")));
}

TEST(UrlLauncher, OpensOnlyWebAndMailAddresses)
{
    struct Case {
        const char *url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://lumivar.example/about", true},
        {"http://example.org", true},
        {"mailto:team@lumivar.example?subject=Hi", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org/x", false},
        {"https://", false},
        {"smb://server/share", false},
        {"", false},
    };
    BinaryMessenger m;
    BasicPluginRegistry registry(&m, nullptr);
    // Records every URL the plugin hands to the injected opener; the opener reports success each
    // time.
    QList<QUrl> opened;
    plugins::UrlLauncherPlugin::registerWithRegistrar(registry.registrarForPlugin(QStringLiteral("UrlLauncherPlugin")),
                                                      [&](const QUrl &u) {
                                                          opened << u;
                                                          return true;
                                                      });
    for (const Case &c : cases) {
        const QVariantMap args{{QStringLiteral("url"), QString::fromLatin1(c.url)}};
        // The empty URL is only sent to launch, which must fail with a PlatformException whatever
        // its code.
        if (QByteArray(c.url).isEmpty()) {
            EXPECT_THROW(call(m, channels::kUrlLauncher, QStringLiteral("launch"), args), PlatformException);
            continue;
        }
        EXPECT_EQ(call(m, channels::kUrlLauncher, QStringLiteral("canLaunch"), args).toBool(), c.allowed) << c.url;
        if (c.allowed) {
            EXPECT_TRUE(call(m, channels::kUrlLauncher, QStringLiteral("launch"), args).toBool()) << c.url;
        } else {
            // A refused URL must raise url-not-allowed; reaching the next line means the plugin
            // launched it.
            try {
                call(m, channels::kUrlLauncher, QStringLiteral("launch"), args);
                ADD_FAILURE() << "launched " << c.url;
            } catch (const PlatformException &e) {
                EXPECT_EQ(e.code(), QStringLiteral("url-not-allowed")) << c.url;
            }
        }
    }
    // Three cases are allowed, and each launches once, so only refused URLs never reach the
    // opener.
    EXPECT_EQ(opened.size(), 3);
}

TEST(PathProvider, TemporaryFolderIsPrivateAndOurOwn)
{
    const QString tmp = plugins::PathProviderPlugin::temporaryDirectory();
    // The folder must be a private subfolder, not the shared system temporary folder itself.
    EXPECT_NE(QDir::cleanPath(tmp), QDir::cleanPath(QDir::tempPath()));
    EXPECT_TRUE(tmp.startsWith(QDir::tempPath()));
    struct stat st {};
    // lstat does not follow links, so a symbolic link at this path fails the S_ISDIR check.
    ASSERT_EQ(::lstat(QFile::encodeName(tmp).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Only the owner may read, write or enter it, and the owner is the user running the test.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
    // The documents folder lives in the data folder, never in the user's own files.
    EXPECT_TRUE(plugins::PathProviderPlugin::documentsDirectory().startsWith(testing_support::dataDirectory()));
}

TEST(FirebaseCore, KeepsTheDefaultAppAndRefusesBadOptions)
{
    BinaryMessenger m;
    BasicPluginRegistry registry(&m, nullptr);
    plugins::FirebaseCorePlugin::registerWithRegistrar(registry.registrarForPlugin(QStringLiteral("FirebaseCorePlugin")));
    const QVariantMap options{{QStringLiteral("apiKey"), QStringLiteral("k")},
                              {QStringLiteral("appId"), QStringLiteral("1:2:ios:3")},
                              {QStringLiteral("messagingSenderId"), QStringLiteral("2")},
                              {QStringLiteral("projectId"), QStringLiteral("p")}};
    // Before any app exists, initializeCore replies with an empty list.
    EXPECT_TRUE(call(m, channels::kFirebaseCore, QStringLiteral("Firebase#initializeCore")).toList().isEmpty());
    const QVariantMap app = call(m, channels::kFirebaseCore, QStringLiteral("Firebase#initializeApp"),
                                 QVariantMap{{QStringLiteral("options"), options}})
                                .toMap();
    // A call without appName creates the default app.
    EXPECT_EQ(app.value(QStringLiteral("name")).toString(), QStringLiteral("[DEFAULT]"));
    const QVariantList apps = call(m, channels::kFirebaseCore, QStringLiteral("Firebase#initializeCore")).toList();
    ASSERT_EQ(apps.size(), 1);
    EXPECT_EQ(apps.at(0).toMap().value(QStringLiteral("options")).toMap(), options);

    // A second default app with different options is refused with duplicate-app instead of
    // replacing the first.
    QVariantMap other = options;
    other[QStringLiteral("projectId")] = QStringLiteral("q");
    try {
        call(m, channels::kFirebaseCore, QStringLiteral("Firebase#initializeApp"), QVariantMap{{QStringLiteral("options"), other}});
        FAIL() << "expected duplicate-app";
    } catch (const PlatformException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("duplicate-app"));
    }
    // A named app whose options lack apiKey is refused, so option checks apply to every app, not
    // only the default one.
    QVariantMap missing = options;
    missing.remove(QStringLiteral("apiKey"));
    EXPECT_THROW(call(m, channels::kFirebaseCore, QStringLiteral("Firebase#initializeApp"),
                      QVariantMap{{QStringLiteral("appName"), QStringLiteral("second")}, {QStringLiteral("options"), missing}}),
                 PlatformException);
}
