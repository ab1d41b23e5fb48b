/*
 * Tests client packages against the real native plug-ins that app_core_test::registry() puts on
 * the engine's messenger. Typed preference reads and writes are checked in memory and after a
 * restart of the store. A write is checked when the preferences channel has no handler. The
 * preference key table, the .env parser and loader, Firebase options and the default app, platform
 * folders and URL launching through a recording launcher are tested too. The Preferences fixture
 * clears a fresh store around each test, as the localization tests do.
 */
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "lib/core/app_settings.h"
#include "lib/core/controller/url_controller.h"
#include "lib/core/preference_keys.h"
#include "packages/dotenv/dotenv.h"
#include "packages/firebase_core/firebase.h"
#include "packages/path_provider/path_provider.h"
#include "packages/preferences/shared_preferences.h"
#include "tests/support/test_support.h"
#include "tests/unit/app_core/test_plugins.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using preferences::SharedPreferences;
using testing_support::run;

namespace {

class Preferences : public ::testing::Test {
protected:
    // Same setup as the localization fixture: plug-ins registered once, then a fresh store emptied
    // of earlier tests' keys.
    void SetUp() override
    {
        app_core_test::registry();
        SharedPreferences::resetInstance();
        prefs = run(SharedPreferences::getInstance());
        run(prefs->clear());
    }
    void TearDown() override { SharedPreferences::resetInstance(); }
    SharedPreferences *prefs = nullptr;
};

TEST_F(Preferences, TypedValuesAreSeenAtOnceAndAfterARestart)
{
    // Not awaited: the value is readable right away.
    engine::startDetached(prefs->setBool(prefkeys::kShowBanner, false), QStringLiteral("write"));
    // The write was started but not awaited, so this read passing shows that the in-memory value
    // changes before the channel write finishes.
    EXPECT_EQ(prefs->getBool(prefkeys::kShowBanner), false);
    run(prefs->setString(prefkeys::kLocale, QStringLiteral("no")));
    // The value is above the 32-bit range, so the round trip checks that integers keep their full
    // 64-bit width.
    run(prefs->setInt(QStringLiteral("count"), 1765800000123LL));
    run(prefs->setDouble(QStringLiteral("ratio"), 0.25));
    run(prefs->setStringList(QStringLiteral("list"), {QStringLiteral("a"), QStringLiteral("б")}));
    run(prefs->setString(QStringLiteral("gone"), QStringLiteral("x")));
    run(prefs->remove(QStringLiteral("gone")));

    // A reset plus restartPreferences makes the next store read only what reached the plug-in's
    // file, so every check below is on saved data.
    SharedPreferences::resetInstance();
    app_core_test::restartPreferences();
    SharedPreferences *again = run(SharedPreferences::getInstance());
    EXPECT_EQ(again->getBool(prefkeys::kShowBanner), false);
    EXPECT_EQ(again->getString(prefkeys::kLocale), QStringLiteral("no"));
    EXPECT_EQ(again->getInt(QStringLiteral("count")), 1765800000123LL);
    EXPECT_EQ(again->getDouble(QStringLiteral("ratio")), 0.25);
    EXPECT_EQ(again->getStringList(QStringLiteral("list")), (QStringList{QStringLiteral("a"), QStringLiteral("б")}));
    EXPECT_FALSE(again->containsKey(QStringLiteral("gone")));
    // A value of another type reads as absent, not as a converted value.
    EXPECT_EQ(again->getBool(prefkeys::kLocale), std::nullopt);
    EXPECT_EQ(again->getString(prefkeys::kShowBanner), std::nullopt);
}

TEST_F(Preferences, AWriteTheStoreRefusesLeavesTheOldValueInMemory)
{
    run(prefs->setString(QStringLiteral("k"), QStringLiteral("old")));
    // No handler for the channel: the write fails and memory goes back.
    engine::BinaryMessenger *messenger = engine::Engine::instance()->messenger();
    // Removing the channel's handler makes the next writes fail with MissingPluginException.
    messenger->setMessageHandler(QStringLiteral("lumivar/shared_preferences"), nullptr);
    EXPECT_THROW(run(prefs->setString(QStringLiteral("k"), QStringLiteral("new"))), engine::MissingPluginException);
    // A failed overwrite restores the old value in memory.
    EXPECT_EQ(prefs->getString(QStringLiteral("k")), QStringLiteral("old"));
    EXPECT_THROW(run(prefs->setBool(QStringLiteral("fresh"), true)), engine::MissingPluginException);
    // A failed write of a new key leaves no entry at all.
    EXPECT_FALSE(prefs->containsKey(QStringLiteral("fresh")));
    // Registers the preferences plug-in on the engine's messenger again, so later tests in the
    // program have a working channel.
    app_core_test::restartPreferences();
}

TEST(PreferenceKeys, TheTableHoldsEveryKeyWithItsDefault)
{
    QStringList keys;
    for (const prefkeys::Entry &e : prefkeys::all())
        keys << e.key;
    // The table's order and spelling are checked exactly, including "liked_", which serves as a
    // prefix for per-item keys.
    EXPECT_EQ(keys, (QStringList{"locale", "lastVisit", "refreshToken", "forumSubscribed", "liked_", "showBanner", "dailyAlar",
                                 "dailyKic", "newPoemSub"}));
    // likedKey builds a per-item key by appending the id to "liked_".
    EXPECT_EQ(prefkeys::likedKey(QStringLiteral("abc")), QStringLiteral("liked_abc"));
    for (const prefkeys::Entry &e : prefkeys::all()) {
        // Only these two keys have their default checked; the rest may hold any default.
        if (e.key == prefkeys::kShowBanner || e.key == prefkeys::kDailyKic) {
            EXPECT_EQ(e.defaultValue, QVariant(true));
        }
    }
}

struct EnvCase {
    const char *what;
    QString text;
    QMap<QString, QString> expected;
};

TEST(DotEnv, ParsesKeyValueLines)
{
    // Worked cases. " A = 1 " is trimmed to A→1. Only the first '=' splits a line, so "A=\"x=y\""
    // gives x=y once the quotes are stripped. "A=" keeps an empty value. An "export " prefix is
    // dropped.
    const EnvCase cases[] = {
        {"two keys", QStringLiteral("SUPABASE_URL=local:dictionary.sqlite\nSUPABASE_ANON_KEY=local-anon-key\n"),
         {{"SUPABASE_URL", "local:dictionary.sqlite"}, {"SUPABASE_ANON_KEY", "local-anon-key"}}},
        {"comments, blanks, CRLF", QStringLiteral("# settings\r\n\r\n A = 1 \r\n"), {{"A", "1"}}},
        {"quotes and an equals sign in the value", QStringLiteral("A=\"x=y\"\nB='z'"), {{"A", "x=y"}, {"B", "z"}}},
        {"empty value", QStringLiteral("A="), {{"A", ""}}},
        {"export prefix", QStringLiteral("export A=1"), {{"A", "1"}}},
    };
    for (const EnvCase &c : cases)
        EXPECT_EQ(dotenv::DotEnv::parse(c.text), c.expected) << c.what;
    // A line without '=' is a parse error, not a line that is skipped.
    EXPECT_THROW(dotenv::DotEnv::parse(QStringLiteral("A=1\njust text")), dotenv::DotEnvException);
    // A missing key before the '=' is rejected.
    EXPECT_THROW(dotenv::DotEnv::parse(QStringLiteral("=1")), dotenv::DotEnvException);
}

TEST(DotEnv, LoadingNamesAMissingOrEmptyFile)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral(".env"));
    struct Case {
        const char *what;
        std::optional<QByteArray> content;
        const char *message;
    };
    // The expected messages use the display name passed as load's second argument, not the
    // temporary path. A file of only blank lines counts as empty.
    const Case cases[] = {
        {"missing", std::nullopt, "assets/.env not found"},
        {"empty", QByteArray(), "assets/.env is empty"},
        {"blank lines only", QByteArrayLiteral("\n  \n"), "assets/.env is empty"},
    };
    for (const Case &c : cases) {
        // Removing first makes the "missing" case truly missing after earlier cases wrote the
        // file.
        QFile::remove(path);
        if (c.content) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(*c.content);
        }
        try {
            dotenv::DotEnv::load(path, QStringLiteral("assets/.env"));
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const dotenv::DotEnvException &e) {
            EXPECT_STREQ(e.what(), c.message) << c.what;
        }
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("LUMIVAR_TEST_KEY=value one\n");
    f.close();
    // A successful load sets the process environment and also keeps the values in DotEnv::env().
    dotenv::DotEnv::load(path, QStringLiteral("assets/.env"));
    EXPECT_EQ(qEnvironmentVariable("LUMIVAR_TEST_KEY"), QStringLiteral("value one"));
    EXPECT_EQ(dotenv::DotEnv::env().value(QStringLiteral("LUMIVAR_TEST_KEY")), QStringLiteral("value one"));
}

TEST(DotEnv, TheShippedFileHoldsTheEmbeddedDatabaseAddress)
{
    QFile f(engine::Engine::instance()->assetPath(QStringLiteral(".env")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The shipped .env must hold exactly these two entries; any extra key fails the comparison.
    EXPECT_EQ(dotenv::DotEnv::parse(QString::fromUtf8(f.readAll())),
              (QMap<QString, QString>{{"SUPABASE_URL", "local:dictionary.sqlite"}, {"SUPABASE_ANON_KEY", "local-anon-key"}}));
}

TEST(Firebase, TheShippedOptionsInitialiseTheDefaultApp)
{
    app_core_test::registry();
    const firebase_core::FirebaseOptions options =
        firebase_core::FirebaseOptions::fromFile(engine::Engine::instance()->assetPath(QStringLiteral("firebase_options.json")));
    // The expected length and field count are fixed for the shipped options file.
    EXPECT_EQ(options.apiKey.size(), 39);
    EXPECT_EQ(options.toMap().keys().size(), 8);
    const QVariantMap app = run(firebase_core::Firebase::initializeApp(options));
    // The app created without a name is called "[DEFAULT]", and its options come back equal to
    // those passed in.
    EXPECT_EQ(app.value(QStringLiteral("name")).toString(), QStringLiteral("[DEFAULT]"));
    EXPECT_EQ(app.value(QStringLiteral("options")).toMap(), options.toMap());
}

TEST(Firebase, AMissingOptionIsNamed)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("firebase_options.json"));
    // For each field, writes a file holding all the other fields set to "v". The exception text
    // must name exactly the field that was left out.
    for (const QString &field : firebase_core::FirebaseOptions::fieldNames()) {
        QJsonObject o;
        for (const QString &f : firebase_core::FirebaseOptions::fieldNames())
            if (f != field)
                o.insert(f, QStringLiteral("v"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(o).toJson());
        file.close();
        try {
            firebase_core::FirebaseOptions::fromFile(path);
            ADD_FAILURE() << qPrintable(field);
        } catch (const firebase_core::FirebaseOptionsException &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), field + QStringLiteral(" missing in firebase_options.json"));
        }
    }
    // A file that does not exist raises the same exception type.
    EXPECT_THROW(firebase_core::FirebaseOptions::fromFile(QDir(dir.path()).filePath(QStringLiteral("none.json"))),
                 firebase_core::FirebaseOptionsException);
}

TEST(PathProvider, GivesThePlatformFolders)
{
    app_core_test::registry();
    const QString documents = run(path_provider::getApplicationDocumentsDirectory());
    // The documents folder lies inside the test program's data directory and exists on disk.
    EXPECT_TRUE(documents.startsWith(testing_support::dataDirectory())) << qPrintable(documents);
    EXPECT_TRUE(QFileInfo(documents).isDir());
    const QString temporary = run(path_provider::getTemporaryDirectory());
    EXPECT_TRUE(QFileInfo(temporary).isDir());
}

TEST(UrlController, OpensWhatThePlatformCanAndNamesWhatItCannot)
{
    app_core_test::registry();
    // openedUrls() is a static list shared by the whole program, so it is cleared before the count
    // checks.
    app_core_test::openedUrls().clear();
    run(launchURL(QStringLiteral("https://example.org/page")));
    run(launchEmail());
    ASSERT_EQ(app_core_test::openedUrls().size(), 2);
    EXPECT_EQ(app_core_test::openedUrls()[0], QUrl(QStringLiteral("https://example.org/page")));
    // launchEmail builds a mailto link whose path is the contact address from AppSettings.
    EXPECT_EQ(app_core_test::openedUrls()[1].scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(app_core_test::openedUrls()[1].path(), AppSettings::get().contactEmail);

    // A file link, a script link and unparsable text are each refused with the same message.
    for (const char *refused : {"file:///etc/passwd", "javascript:alert(1)", "not a url"}) {
        try {
            run(launchURL(QString::fromLatin1(refused)));
            ADD_FAILURE() << refused;
        } catch (const LaunchException &e) {
            EXPECT_STREQ(e.what(), "cannot launch url") << refused;
        }
    }
    // The refused links never reached the launcher, so the count is still two.
    EXPECT_EQ(app_core_test::openedUrls().size(), 2);
}

TEST(AppSettings, TheShippedSettingsHoldNeutralAddresses)
{
    const AppSettings &s = AppSettings::get();
    EXPECT_TRUE(s.contactEmail.contains(u'@'));
    EXPECT_TRUE(s.websiteUrl.startsWith(QStringLiteral("https://")));
}

} // namespace
