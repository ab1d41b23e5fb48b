/*
 * Tests the desktop host end to end. The main window registers its plug-ins, and channels without
 * a handler throw MissingPluginException. The window keeps its given frame and minimum size.
 * AppDelegate restores the frame from its QSettings state file and writes it back on close. The
 * host and the loaded App library get one DictionaryService per file.
 */
#include "backend/dictionary/dictionary_service.h"
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "engine/view_controller.h"
#include "host/app_delegate.h"
#include "host/generated_plugin_registrant.h"
#include "host/main_window.h"
#include "plugins/channel_names.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLibrary>
#include <QSettings>
#include <QTemporaryDir>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

using testing_support::run;
using testing_support::waitUntil;

namespace {

// The real App library beside the program.
void useRealApp()
{
    // Points LUMIVAR_APP_LIBRARY at the built libApp.so; the delegate test calls this before it
    // creates AppDelegate.
    qputenv("LUMIVAR_APP_LIBRARY", testing_support::outFile(QStringLiteral("libApp.so")).toLocal8Bit());
}

} // namespace

TEST(Host, RegistersTheTwentyThreePluginsInOrder)
{
    // Order matters: the two key lists below are compared element by element against this list of
    // 23 names.
    const QStringList expected = {
        "AppLinksPlugin", "AudioPlayerPlugin", "FirestorePlugin", "CloudFunctionsPlugin", "ConnectivityPlugin",
        "DeviceInfoPlugin", "FilePickerPlugin", "FirebaseAppCheckPlugin", "FirebaseAuthPlugin", "FirebaseCorePlugin",
        "FirebaseMessagingPlugin", "FirebaseStoragePlugin", "InAppWebViewPlugin", "LocalNotificationsPlugin",
        "GoogleSignInPlugin", "PackageInfoPlugin", "PathProviderPlugin", "InAppReviewPlugin", "SharePlugin",
        "SharedPreferencesPlugin", "SignInWithApplePlugin", "SqlitePlugin", "UrlLauncherPlugin"};
    MainWindow window;
    // The frame is given before awakeFromNib, and the plug-in keys are read only after it.
    window.setGeometry(AppDelegate::kDefaultFrame);
    window.awakeFromNib();
    EXPECT_EQ(window.viewController()->registeredPluginKeys(), expected);
    // The view controller's list and generatedPluginKeys must agree, so a plug-in added to one and
    // not the other fails here.
    EXPECT_EQ(generatedPluginKeys(), expected);

    auto *messenger = engine::Engine::instance()->messenger();
    EXPECT_TRUE(messenger->hasMessageHandler(channels::kSharedPreferences));
    EXPECT_FALSE(messenger->hasMessageHandler(channels::kCamera));
    // The camera channel has no handler, so the call ends in MissingPluginException.
    EXPECT_THROW(run(engine::MethodChannel(channels::kCamera).invokeMethod(QStringLiteral("availableCameras"))),
                 engine::MissingPluginException);
    // A registered-only plug-in answers nothing more.
    EXPECT_THROW(run(engine::MethodChannel(channels::kInAppReview).invokeMethod(QStringLiteral("requestReview"))),
                 engine::MissingPluginException);
}

TEST(Host, KeepsTheGivenFrameAndTheMinimumSize)
{
    MainWindow window;
    const QRect given(50, 60, 1000, 700);
    window.setGeometry(given);
    window.awakeFromNib();
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.isVisible(); }));
    EXPECT_EQ(window.geometry().size(), given.size());
    EXPECT_EQ(window.centralWidget(), window.viewController());

    // 400x300 is below the 900x600 minimum, so after the events are processed the window must
    // still be at least that size.
    window.resize(400, 300);
    QCoreApplication::processEvents();
    EXPECT_GE(window.width(), 900);
    EXPECT_GE(window.height(), 600);
    EXPECT_EQ(window.minimumSize(), QSize(900, 600));
}

TEST(Host, DelegateRestoresTheSavedFrameAndQuitsOnLastWindow)
{
    useRealApp();
    {
        // The inner scope destroys the QSettings, writing the value out before the delegate reads
        // the state file.
        QSettings settings(AppDelegate::stateFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("mainWindow/frame"), QRect(30, 40, 1100, 720));
    }
    // Parented to qApp, so the delegate lives until the application ends and is never deleted by
    // the test.
    auto *delegate = new AppDelegate(qApp);
    EXPECT_TRUE(qApp->quitOnLastWindowClosed());
    MainWindow *window = delegate->launch();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->geometry().size(), QSize(1100, 720));

    // The engine runs App once control returns to the event loop, after the plug-ins.
    ASSERT_TRUE(waitUntil([&] { return engine::Engine::instance()->hasRun(); }));
    // The root view appears only after the engine has run, so both are waited for in turn.
    ASSERT_TRUE(waitUntil([&] { return window->viewController()->rootView() != nullptr; }));
    EXPECT_EQ(engine::Engine::instance()->lastError(), QString());
    EXPECT_EQ(window->viewController()->rootView()->objectName(), QStringLiteral("appRoot"));
    testing_support::saveScreenshot(window, QStringLiteral("host_window"));

    window->resize(1234, 777);
    QCoreApplication::processEvents();
    // A fresh QSettings then reads the state file, so the size 1234x777 is only seen if close
    // wrote it out.
    window->close(); // saves the frame for the next start
    QSettings settings(AppDelegate::stateFile(), QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("mainWindow/frame")).toRect().size(), QSize(1234, 777));
}

// The host's plug-ins and App's embedded dictionary transport open the dictionary
// through the back end's registry; with one back end in the process they get the same
// service for one file. App's side is asked through the real App library, as the engine
// loads it, by the registry function App itself calls.
TEST(Host, AppAndHostShareOneDictionaryServicePerFile)
{
    using backend::dictionary::DictionaryService;
    // The mangled name of DictionaryService::open(const QString&); the demangling check below
    // makes sure the lookup in libApp.so asks for exactly that function.
    constexpr const char *kOpenSymbol = "_ZN7backend10dictionary17DictionaryService4openERK7QString";
    int status = -1;
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(kOpenSymbol, nullptr, nullptr, &status),
                                                          &std::free);
    ASSERT_EQ(status, 0);
    ASSERT_STREQ(demangled.get(), "backend::dictionary::DictionaryService::open(QString const&)");

    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("dictionary.sqlite"));
    const std::shared_ptr<DictionaryService> hostSide = DictionaryService::open(file);

    QLibrary app(testing_support::outFile(QStringLiteral("libApp.so")));
    ASSERT_TRUE(app.load()) << app.errorString().toStdString();
    using Open = std::shared_ptr<DictionaryService> (*)(const QString &);
    // The cast assumes the resolved symbol has the Open signature, which the demangled name
    // confirmed.
    auto appOpen = reinterpret_cast<Open>(app.resolve(kOpenSymbol));
    ASSERT_NE(appOpen, nullptr) << app.errorString().toStdString();

    const std::shared_ptr<DictionaryService> appSide = appOpen(file);
    // Pointer equality, not just equal contents: both sides must hold the very same service object
    // for the file.
    EXPECT_EQ(appSide.get(), hostSide.get()) << "App holds a back end of its own";
    // And the other way round: what App opened first, the host finds.
    const QString other = folder.filePath(QStringLiteral("other.sqlite"));
    // App opens other.sqlite first, so the host's later open must find App's service rather than
    // make its own.
    const std::shared_ptr<DictionaryService> openedByApp = appOpen(other);
    EXPECT_EQ(DictionaryService::open(other).get(), openedByApp.get());
}
