/*
 * Tests the localization layer against the shipped translation files and the preferences store.
 * Pure cases check how chooseLocale picks a language from a saved choice, the system locale and
 * the Russian fallback. File checks load each supported translation JSON and compare its keys and
 * placeholder counts with English. The LocalizationLayer fixture gives each test a cleared
 * SharedPreferences store, which initialize reads and setLocale writes. Because the store and
 * Localization::instance() are shared singletons, the fixture resets the store before and after
 * every test.
 */
#include "engine/engine.h"
#include "packages/localization/localization.h"
#include "packages/preferences/shared_preferences.h"
#include "tests/support/test_support.h"
#include "tests/unit/app_core/test_plugins.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QDir>
#include <QTemporaryDir>

using localization::Localization;
using testing_support::run;

namespace {

// One row of the language table: a label for failure output, the saved preference (nullopt when
// nothing is stored), the system locale, and the code chooseLocale must return.
struct LanguageCase {
    const char *what;
    std::optional<QString> saved;
    QLocale system;
    const char *expected;
};

class InterfaceLanguage : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(InterfaceLanguage, SavedChoiceElseSystemLanguageElseRussian)
{
    EXPECT_EQ(Localization::chooseLocale(GetParam().saved, GetParam().system), QString::fromLatin1(GetParam().expected));
}

// The rows pin the precedence. A saved "fr_CA" is cut to "fr". An empty saved text falls through
// to the French system locale. An unsupported saved "de" gives "ru", not the system's "fr". A
// German or Norwegian Bokmål system with nothing saved also gives "ru".
INSTANTIATE_TEST_SUITE_P(Localization, InterfaceLanguage, ::testing::Values(
    LanguageCase{"German system, nothing saved", std::nullopt, QLocale(QLocale::German, QLocale::Germany), "ru"},
    LanguageCase{"no saved: Chechen", QStringLiteral("no"), QLocale(QLocale::German, QLocale::Germany), "no"},
    LanguageCase{"Canadian French system", std::nullopt, QLocale(QLocale::French, QLocale::Canada), "fr"},
    LanguageCase{"English system", std::nullopt, QLocale(QLocale::English, QLocale::UnitedStates), "en"},
    LanguageCase{"saved wins over the system", QStringLiteral("en"), QLocale(QLocale::French, QLocale::France), "en"},
    LanguageCase{"saved with a country", QStringLiteral("fr_CA"), QLocale(QLocale::German, QLocale::Germany), "fr"},
    LanguageCase{"Norwegian system is not the Chechen code", std::nullopt, QLocale(QLocale::NorwegianBokmal, QLocale::Norway), "ru"},
    LanguageCase{"an empty saved text counts as none", QString(QLatin1String("")), QLocale(QLocale::French, QLocale::France), "fr"},
    LanguageCase{"unsupported saved code", QStringLiteral("de"), QLocale(QLocale::French, QLocale::France), "ru"}));

TEST(Localization, SupportedLocalesInOrderWithRussianFallback)
{
    // The order matters because the file tests below walk supportedLocales() and compare every
    // entry with English.
    EXPECT_EQ(Localization::supportedLocales(), (QStringList{"en", "ru", "fr", "no"}));
    EXPECT_EQ(Localization::kFallbackLocale, QStringLiteral("ru"));
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions that return
// void. On an open or parse failure it records the error and returns the empty object of the
// failed document.
QJsonObject translationFile(const QString &code)
{
    QFile f(engine::Engine::instance()->assetPath(QStringLiteral("translations/%1.json").arg(code)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(f.fileName());
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << qPrintable(code);
    return doc.object();
}

TEST(TranslationFiles, TheFourFilesHoldTheSameKeysWithTextsAndMatchingArguments)
{
    // Matches both positional "{}" and named "{name}" placeholders. A text such as "Words that
    // contain \"{}\"" counts one.
    static const QRegularExpression placeholder(QStringLiteral("\\{[A-Za-z0-9_]*\\}"));
    const QJsonObject english = translationFile(QStringLiteral("en"));
    ASSERT_GT(english.size(), 0);
    for (const QString &code : Localization::supportedLocales()) {
        const QJsonObject file = translationFile(code);
        const QStringList theirKeys = file.keys(), ourKeys = english.keys();
        // The keys are compared as sets, so order in the file does not matter; only missing or
        // extra keys fail.
        EXPECT_EQ(QSet<QString>(theirKeys.begin(), theirKeys.end()), QSet<QString>(ourKeys.begin(), ourKeys.end())) << qPrintable(code);
        for (auto it = file.begin(); it != file.end(); ++it) {
            // ASSERT stops the test here, since a non-string value would turn into an empty text
            // and give misleading failures below.
            ASSERT_TRUE(it->isString()) << qPrintable(code) << " " << qPrintable(it.key());
            EXPECT_FALSE(it->toString().trimmed().isEmpty()) << qPrintable(code) << " " << qPrintable(it.key());
            const QString theirs = it->toString();
            const QString ours = english.value(it.key()).toString();
            // Counts only, not names: a translation may reorder its placeholders but must keep the
            // same number as English for the same key.
            EXPECT_EQ(theirs.count(placeholder), ours.count(placeholder)) << qPrintable(code) << " " << qPrintable(it.key());
        }
    }
}

TEST(TranslationFiles, KeysTheScreensNameAreThere)
{
    const QJsonObject english = translationFile(QStringLiteral("en"));
    // Several of these keys are not ASCII, so each is built with fromUtf8.
    for (const char *key : {"areYouSure", "cancel", "remove", "removeFromFavourites", "failedToLoad", "noInternetConnection",
                            "words_that_contains", "maybe_you_meant", "СНГ", "integrationOfReligiousTexts", "scanTryAgain"})
        EXPECT_TRUE(english.contains(QString::fromUtf8(key))) << key;
}

class LocalizationLayer : public ::testing::Test {
protected:
    // registry() registers the plug-ins once per program. Resetting and re-fetching the store and
    // then clearing it removes any "locale" left by an earlier test, which initialize would
    // otherwise read as a saved choice.
    void SetUp() override
    {
        app_core_test::registry();
        preferences::SharedPreferences::resetInstance();
        prefs = run(preferences::SharedPreferences::getInstance());
        run(prefs->clear());
    }
    // Resets the store so the next test builds its own instead of reusing this one.
    void TearDown() override { preferences::SharedPreferences::resetInstance(); }
    preferences::SharedPreferences *prefs = nullptr;
};

TEST_F(LocalizationLayer, StartsInTheSavedLanguageAndSavesAChange)
{
    // Saved before initialize, so the stored "no" must win over the German system locale passed
    // in.
    run(prefs->setString(QStringLiteral("locale"), QStringLiteral("no")));
    Localization *l = Localization::instance();
    run(l->initialize(prefs, QLocale(QLocale::German, QLocale::Germany)));
    EXPECT_EQ(l->currentLocale(), QStringLiteral("no"));
    EXPECT_EQ(l->tr(QStringLiteral("yes")), translationFile(QStringLiteral("no")).value(QStringLiteral("yes")).toString());

    QStringList heard;
    QObject context;
    // Connecting with a local context object drops the connection when the test ends.
    // Localization::instance() outlives the test, so later tests do not append to this list.
    QObject::connect(l, &Localization::localeChanged, &context, [&](const QString &code) { heard << code; });
    run(l->setLocale(QStringLiteral("fr")));
    EXPECT_EQ(heard, QStringList{QStringLiteral("fr")});
    EXPECT_EQ(l->tr(QStringLiteral("yes")), QStringLiteral("Oui"));

    // The choice is durable: a new start reads it back.
    preferences::SharedPreferences::resetInstance();
    // Re-registers the preferences plug-in so the new store is read back from its file, proving
    // setLocale wrote the choice through and not just in memory.
    app_core_test::restartPreferences();
    preferences::SharedPreferences *again = run(preferences::SharedPreferences::getInstance());
    EXPECT_EQ(again->getString(QStringLiteral("locale")), QStringLiteral("fr"));

    // An unsupported code throws and leaves the current language unchanged.
    EXPECT_THROW(run(l->setLocale(QStringLiteral("de"))), localization::LocalizationException);
    EXPECT_EQ(l->currentLocale(), QStringLiteral("fr"));
}

TEST_F(LocalizationLayer, LookUpFillsArgumentsAndGivesTheKeyWhenMissing)
{
    Localization *l = Localization::instance();
    run(l->initialize(prefs, QLocale(QLocale::English, QLocale::UnitedKingdom)));
    ASSERT_EQ(l->currentLocale(), QStringLiteral("en"));
    // Positional arguments fill "{}" in order.
    EXPECT_EQ(l->tr(QStringLiteral("words_that_contains"), {QStringLiteral("дош")}), QStringLiteral("Words that contain \"дош\""));
    // An argument that itself holds "{}" is not filled again.
    EXPECT_EQ(l->tr(QStringLiteral("words_that_contains"), {QStringLiteral("{}"), QStringLiteral("x")}), QStringLiteral("Words that contain \"{}\""));
    // A missing key is returned as it stands instead of throwing.
    EXPECT_EQ(l->tr(QStringLiteral("noSuchKey")), QStringLiteral("noSuchKey"));
    EXPECT_EQ(localization::tr(QStringLiteral("cancel")), QStringLiteral("Cancel"));
}

TEST(Localization, AFileThatCannotBeLoadedIsAClearFailure)
{
    // The message names the file by its place under assets/translations, not by the absolute path
    // given.
    EXPECT_THROW(Localization::loadFile(QStringLiteral("/nonexistent/xx.json")), localization::LocalizationException);
    try {
        Localization::loadFile(QStringLiteral("/nonexistent/xx.json"));
    } catch (const localization::LocalizationException &e) {
        EXPECT_STREQ(e.what(), "assets/translations/xx.json not found");
    }
}

// Builds a throwaway assets folder with one file per supported code. arg(code) fills "%1", so the
// "ru" file holds "ru {name}: {} / {}".
TEST_F(LocalizationLayer, NamedAndPositionalArgumentsFromTheLanguageFile)
{
    QTemporaryDir assets;
    QDir(assets.path()).mkpath(QStringLiteral("translations"));
    for (const QString &code : Localization::supportedLocales()) {
        QFile f(QDir(assets.path()).filePath(QStringLiteral("translations/%1.json").arg(code)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("{\"greeting\": \"%1 {name}: {} / {}\", \"nested\": {\"inner\": \"in\"}}").arg(code).toUtf8());
    }
    const QByteArray previous = qgetenv("LUMIVAR_ASSETS_DIR");
    // The assets variable is set only around initialize and restored right after. Lookups after
    // the restore still give the temporary texts, because initialize has already loaded them.
    qputenv("LUMIVAR_ASSETS_DIR", assets.path().toUtf8());
    Localization *l = Localization::instance();
    run(l->initialize(prefs, QLocale(QLocale::Russian, QLocale::Russia)));
    qputenv("LUMIVAR_ASSETS_DIR", previous);
    // A Russian system locale with nothing saved selects the "ru" file. "{name}" takes the named
    // value, and the two "{}" take "1" and "2" in order.
    EXPECT_EQ(l->tr(QStringLiteral("greeting"), {QStringLiteral("1"), QStringLiteral("2")}, {{QStringLiteral("name"), QStringLiteral("Зайнап")}}),
              QStringLiteral("ru Зайнап: 1 / 2"));
    // With one positional value and no named ones, unfilled placeholders stay as written.
    EXPECT_EQ(l->tr(QStringLiteral("greeting"), {QStringLiteral("1")}), QStringLiteral("ru {name}: 1 / {}"));
    // A nested JSON object is reached by joining its keys with a dot.
    EXPECT_EQ(l->tr(QStringLiteral("nested.inner")), QStringLiteral("in"));
}

} // namespace
