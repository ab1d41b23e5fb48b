/*
 * Tests the startup sequence in three layers. runStartupSequence is driven with eight recording
 * steps, one of which can be made to throw. The step list that startupSteps builds is checked for
 * its names and order. The StartupSteps fixture points the assets variable at an empty temporary
 * folder and runs single steps against files written there. That fixture also clears the two
 * database variables and the hydrated storage, so no case sees values left by another.
 */
#include "engine/engine.h"
#include "lib/core/supabase/supabase_config.h"
#include "lib/main/main.h"
#include "packages/bloc/hydrated_storage.h"
#include "packages/preferences/shared_preferences.h"
#include "tests/support/test_support.h"
#include "tests/unit/app_core/test_plugins.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <qcoro/qcorotimer.h>

using testing_support::run;

namespace {

// Logs the name before suspending, so a step that then throws is still in the log; that is why a
// failure at step N leaves N entries.
QCoro::Task<> record(QStringList *log, QString name, bool fail)
{
    log->append(name);
    co_await QCoro::sleepFor(std::chrono::milliseconds(0)); // each step really suspends
    if (fail)
        throw std::runtime_error(QStringLiteral("%1 broke").arg(name).toStdString());
}

// Builds eight steps named step1 to step8. The one whose 1-based number equals failing throws; a
// failing of 0 matches none, so every step succeeds.
std::vector<app::StartupStep> recordingSteps(QStringList *log, int failing)
{
    std::vector<app::StartupStep> steps;
    for (int i = 1; i <= 8; ++i) {
        const QString name = QStringLiteral("step%1").arg(i);
        steps.push_back({name, [log, name, fail = i == failing] { return record(log, name, fail); }});
    }
    return steps;
}

TEST(StartupSequence, RunsTheStepsInOrderAndAFailingStepStopsItWithItsMessage)
{
    // Goes from no failure through a failure at each of the eight positions.
    for (int failing = 0; failing <= 8; ++failing) {
        SCOPED_TRACE(failing);
        QStringList log;
        if (failing == 0) {
            run(app::runStartupSequence(recordingSteps(&log, failing)));
            EXPECT_EQ(log.size(), 8);
        } else {
            try {
                run(app::runStartupSequence(recordingSteps(&log, failing)));
                ADD_FAILURE() << "no failure";
            } catch (const app::StartupError &e) {
                // number() is 1-based: a failure in the third step reports 3 and reason "step3
                // broke".
                EXPECT_EQ(e.number(), failing);
                EXPECT_EQ(e.step(), QStringLiteral("step%1").arg(failing));
                EXPECT_EQ(e.reason(), QStringLiteral("step%1 broke").arg(failing));
            }
            EXPECT_EQ(log.size(), failing); // nothing after the failing step ran
        }
        for (int i = 0; i < log.size(); ++i)
            EXPECT_EQ(log[i], QStringLiteral("step%1").arg(i + 1));
    }
}

TEST(StartupSequence, TheEightStepsOfMainInTheirOrder)
{
    bool launched = false;
    // Building the list runs nothing. The launch callback only fires when the last step, the
    // application root, is run.
    const std::vector<app::StartupStep> steps = app::startupSteps([&] { launched = true; });
    QStringList names;
    for (const app::StartupStep &s : steps)
        names << s.name;
    EXPECT_EQ(names, (QStringList{"toolkit binding", "Firebase", "environment file", "dictionary database client",
                                  "persisted state", "service locator", "localization", "application root"}));
    EXPECT_FALSE(launched);
    run(steps.back().run());
    EXPECT_TRUE(launched);
}

// A folder of assets for one case, used in place of the shipped ones.
class StartupSteps : public ::testing::Test {
protected:
    void SetUp() override
    {
        app_core_test::registry();
        previousAssets = qgetenv("LUMIVAR_ASSETS_DIR");
        // DotEnv::load writes into the process environment, so values left by an earlier test
        // could satisfy the "missing" checks. They are cleared here and again in TearDown.
        qunsetenv("SUPABASE_URL");
        qunsetenv("SUPABASE_ANON_KEY");
        qputenv("LUMIVAR_ASSETS_DIR", assets.path().toUtf8());
    }
    void TearDown() override
    {
        qputenv("LUMIVAR_ASSETS_DIR", previousAssets);
        qunsetenv("SUPABASE_URL");
        qunsetenv("SUPABASE_ANON_KEY");
        // Drops the storage a test may have set, so later tests start without one.
        bloc::HydratedStorage::setStorage(nullptr);
    }
    void writeEnv(const QByteArray &content)
    {
        QFile f(QDir(assets.path()).filePath(QStringLiteral(".env")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    // Runs steps 3 and 4 (the environment file, then the database client).
    QString failureOfEnvironmentSteps()
    {
        std::vector<app::StartupStep> steps = app::startupSteps([] {});
        // Takes the third and fourth steps alone. Their numbers in the runner's message are 1 and
        // 2, so "2: …" means the database client step failed after the environment file loaded.
        std::vector<app::StartupStep> two = {steps[2], steps[3]};
        try {
            run(app::runStartupSequence(std::move(two)));
        } catch (const app::StartupError &e) {
            // Renders a failure as "number: reason", for example "1: assets/.env not found"; a run
            // with no failure gives an empty text.
            return QStringLiteral("%1: %2").arg(e.number()).arg(e.reason());
        }
        return QString();
    }

    QTemporaryDir assets;
    QByteArray previousAssets;
};

TEST_F(StartupSteps, EnvironmentFileFailuresNameTheirCause)
{
    struct Case {
        const char *what;
        std::optional<QByteArray> env;
        const char *failure;
    };
    const Case cases[] = {
        {"no .env", std::nullopt, "1: assets/.env not found"},
        {"empty .env", QByteArray(), "1: assets/.env is empty"},
        {"no address", QByteArrayLiteral("SUPABASE_ANON_KEY=k\n"), "2: SUPABASE_URL missing in .env"},
        {"no key", QByteArrayLiteral("SUPABASE_URL=local:dictionary.sqlite\n"), "2: SUPABASE_ANON_KEY missing in .env"},
        {"complete", QByteArrayLiteral("SUPABASE_URL=local:dictionary.sqlite\nSUPABASE_ANON_KEY=k\n"), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the variables on each pass, because the earlier load for the "no key" case has
        // already set SUPABASE_URL.
        qunsetenv("SUPABASE_URL");
        qunsetenv("SUPABASE_ANON_KEY");
        QFile::remove(QDir(assets.path()).filePath(QStringLiteral(".env")));
        if (c.env)
            writeEnv(*c.env);
        EXPECT_EQ(failureOfEnvironmentSteps(), QString::fromLatin1(c.failure));
    }
    // The last case, "complete", leaves a client set up from the local address.
    ASSERT_NE(SupabaseConfig::client(), nullptr);
    EXPECT_TRUE(SupabaseConfig::client()->isLocal());
}

TEST_F(StartupSteps, FirebaseWithoutItsOptionsFileFails)
{
    // The fixture's assets folder holds no Firebase options file, so this step throws.
    EXPECT_THROW(run(app::initializeFirebase()), std::exception);
}

TEST_F(StartupSteps, PersistedStateAndLocatorSteps)
{
    run(app::initHydratedBloc());
    ASSERT_NE(bloc::HydratedStorage::storage(), nullptr);
    // The state file is made inside the test data directory under a fixed name.
    EXPECT_TRUE(bloc::HydratedStorage::storage()->filePath().startsWith(testing_support::dataDirectory()));
    EXPECT_TRUE(bloc::HydratedStorage::storage()->filePath().endsWith(QStringLiteral("/hydrated_box.json")));

    // Resetting both the locator and the store shows that setupLocator registers the same store
    // instance that getInstance returns.
    locator.reset();
    preferences::SharedPreferences::resetInstance();
    run(app::setupLocator());
    EXPECT_TRUE(locator.isRegistered<preferences::SharedPreferences>());
    EXPECT_EQ(locator.get<preferences::SharedPreferences>(), run(preferences::SharedPreferences::getInstance()));
    locator.reset();
    // After a reset, asking for an unregistered type throws instead of returning null.
    EXPECT_THROW(locator.get<preferences::SharedPreferences>(), ServiceLocator::NotRegistered);
    // The localization step needs the locator's store.
    EXPECT_THROW(run(app::initLocalization()), ServiceLocator::NotRegistered);
}

} // namespace
