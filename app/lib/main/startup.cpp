/*
 * Defines the start-up steps and the runner that drives them. runStartupSequence awaits the steps
 * in order and turns any exception into a StartupError carrying the 1-based step number, the step
 * name and a reason. startupSteps fixes the order, and some steps depend on it: setupLocator
 * registers the preferences store in the global locator, and initLocalization then reads it from
 * there. The application root is built last, only after all the others have finished.
 */
#include "lib/main/main.h"

#include "engine/engine.h"
#include "engine/method_channel.h"
#include "lib/core/supabase/supabase_config.h"
#include "packages/bloc/hydrated_storage.h"
#include "packages/dotenv/dotenv.h"
#include "packages/firebase_core/firebase.h"
#include "packages/localization/localization.h"
#include "packages/path_provider/path_provider.h"
#include "packages/preferences/shared_preferences.h"

#include <QLocale>

// The process-wide locator. setupLocator fills it, and initLocalization reads from it.
ServiceLocator locator;

namespace app {

StartupError::StartupError(int number, QString step, QString reason)
    : std::runtime_error(QStringLiteral("start-up step %1 (%2) failed: %3").arg(number).arg(step, reason).toStdString())
    , m_number(number)
    , m_step(std::move(step))
    , m_reason(std::move(reason))
{
}

QCoro::Task<> runStartupSequence(std::vector<StartupStep> steps)
{
    for (std::size_t i = 0; i < steps.size(); ++i) {
        QString reason;
        try {
            co_await steps[i].run();
            // A step that finishes skips the throw below and moves on to the next step.
            continue;
        } catch (const engine::PlatformException &e) {
            // A platform exception is reported by its message, or by its code when the message is
            // empty.
            reason = e.message().isEmpty() ? e.code() : e.message();
        } catch (const std::exception &e) {
            reason = QString::fromUtf8(e.what());
        } catch (...) {
            reason = QStringLiteral("unknown failure");
        }
        // The throw sits outside the handlers and ends the loop, so no later step runs. Index 4
        // becomes step 5, "persisted state".
        throw StartupError(int(i) + 1, steps[i].name, reason);
    }
}

QCoro::Task<> ensureBindingInitialized()
{
    // With no view controller, step 1 fails and nothing later is tried.
    if (!engine::Engine::instance()->viewController())
        throw std::runtime_error("the engine has no view to show the application in");
    co_return;
}

QCoro::Task<> initializeFirebase()
{
    firebase_core::FirebaseOptions options =
        firebase_core::FirebaseOptions::fromFile(engine::Engine::instance()->assetPath(QStringLiteral("firebase_options.json")));
    co_await firebase_core::Firebase::initializeApp(std::move(options));
}

QCoro::Task<> loadEnvironment()
{
    dotenv::DotEnv::load(engine::Engine::instance()->assetPath(QStringLiteral(".env")), QStringLiteral("assets/.env"));
    co_return;
}

QCoro::Task<> initHydratedBloc()
{
    // The documents folder is awaited before the hydrated storage is opened inside it.
    const QString directory = co_await path_provider::getApplicationDocumentsDirectory();
    bloc::HydratedStorage::setStorage(bloc::HydratedStorage::open(directory));
}

QCoro::Task<> setupLocator()
{
    preferences::SharedPreferences *prefs = co_await preferences::SharedPreferences::getInstance();
    locator.registerSingleton<preferences::SharedPreferences>(prefs);
}

QCoro::Task<> initLocalization()
{
    preferences::SharedPreferences *prefs = locator.get<preferences::SharedPreferences>();
    // This needs setupLocator to have run first, which the step order ensures.
    co_await localization::Localization::instance()->initialize(prefs, QLocale::system());
}

namespace {
// Wraps a plain function in a task so it fits StartupStep. An exception from fn comes out when the
// task is awaited, so it is reported as a failure of that step.
QCoro::Task<> runSynchronously(std::function<void()> fn)
{
    fn();
    co_return;
}
} // namespace

std::vector<StartupStep> startupSteps(std::function<void()> launchApp)
{
    return {
        {QStringLiteral("toolkit binding"), ensureBindingInitialized},
        {QStringLiteral("Firebase"), initializeFirebase},
        {QStringLiteral("environment file"), loadEnvironment},
        {QStringLiteral("dictionary database client"), SupabaseConfig::initialize},
        {QStringLiteral("persisted state"), initHydratedBloc},
        {QStringLiteral("service locator"), setupLocator},
        {QStringLiteral("localization"), initLocalization},
        {QStringLiteral("application root"), [launchApp] { return runSynchronously(launchApp); }},
    };
}

QCoro::Task<> _firebaseMessagingBackgroundHandler(QVariantMap)
{
    co_return;
}

} // namespace app
