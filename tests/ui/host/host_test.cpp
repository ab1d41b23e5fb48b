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
#include <QSettings>

using testing_support::run;
using testing_support::waitUntil;

namespace {

// The real App library beside the program.
void useRealApp()
{
    qputenv("LUMIVAR_APP_LIBRARY", QByteArrayLiteral(LUMIVAR_OUT_DIR "/libApp.so"));
}

} // namespace

TEST(Host, RegistersTheTwentyThreePluginsInOrder)
{
    const QStringList expected = {
        "AppLinksPlugin", "AudioPlayerPlugin", "FirestorePlugin", "CloudFunctionsPlugin", "ConnectivityPlugin",
        "DeviceInfoPlugin", "FilePickerPlugin", "FirebaseAppCheckPlugin", "FirebaseAuthPlugin", "FirebaseCorePlugin",
        "FirebaseMessagingPlugin", "FirebaseStoragePlugin", "InAppWebViewPlugin", "LocalNotificationsPlugin",
        "GoogleSignInPlugin", "PackageInfoPlugin", "PathProviderPlugin", "InAppReviewPlugin", "SharePlugin",
        "SharedPreferencesPlugin", "SignInWithApplePlugin", "SqlitePlugin", "UrlLauncherPlugin"};
    MainWindow window;
    window.setGeometry(AppDelegate::kDefaultFrame);
    window.awakeFromNib();
    EXPECT_EQ(window.viewController()->registeredPluginKeys(), expected);
    EXPECT_EQ(generatedPluginKeys(), expected);

    auto *messenger = engine::Engine::instance()->messenger();
    EXPECT_TRUE(messenger->hasMessageHandler(channels::kSharedPreferences));
    EXPECT_FALSE(messenger->hasMessageHandler(channels::kCamera));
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
        QSettings settings(AppDelegate::stateFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("mainWindow/frame"), QRect(30, 40, 1100, 720));
    }
    auto *delegate = new AppDelegate(qApp);
    EXPECT_TRUE(qApp->quitOnLastWindowClosed());
    MainWindow *window = delegate->launch();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->geometry().size(), QSize(1100, 720));

    // The engine runs App once control returns to the event loop, after the plug-ins.
    ASSERT_TRUE(waitUntil([&] { return engine::Engine::instance()->hasRun(); }));
    ASSERT_TRUE(waitUntil([&] { return window->viewController()->rootView() != nullptr; }));
    EXPECT_EQ(engine::Engine::instance()->lastError(), QString());
    EXPECT_EQ(window->viewController()->rootView()->objectName(), QStringLiteral("appRoot"));
    testing_support::saveScreenshot(window, QStringLiteral("host_window"));

    window->resize(1234, 777);
    QCoreApplication::processEvents();
    window->close(); // saves the frame for the next start
    QSettings settings(AppDelegate::stateFile(), QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("mainWindow/frame")).toRect().size(), QSize(1234, 777));
}
