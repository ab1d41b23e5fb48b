// The scanner page over the plug-ins this program's host registers: no camera and no
// permission service. The page does not wait without end: it tries the camera and shows
// the error view with its message and a way back.
#include "engine/engine.h"
#include "engine/plugin_registry.h"
#include "host/generated_plugin_registrant.h"
#include "lib/core/theme/theme_cubit.h"
#include "lib/core/theme/theme_style.h"
#include "lib/core/utils/globals.h"
#include "lib/object_scanner/screens/scan_page.h"
#include "packages/bloc/bloc_provider.h"
#include "packages/localization/localization.h"
#include "packages/router/root_navigator.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using testing_support::run;
using testing_support::waitUntil;

// Runs the scan page with only the plug-ins RegisterGeneratedPlugins adds, so the camera start has
// to fail. The test waits for ScanError and checks its type, its exact message, the error view and
// the refresh button. It then taps try-again and expects the same error view.
TEST(ScanPageOnThisHost, WithoutCameraPlugInsThePageShowsTheCameraErrorAndAWayBack)
{
    run(localization::Localization::instance()->setLocale(QStringLiteral("en")));
    // The registry gets no registrar argument. It only collects what RegisterGeneratedPlugins
    // registers, so the two asserts below can read the host's plug-in keys.
    engine::BasicPluginRegistry registry(engine::Engine::instance()->messenger(), nullptr);
    RegisterGeneratedPlugins(&registry);
    // These two asserts are preconditions. If either plug-in were registered, the page could open
    // a camera or ask for permission, and the error expected below would not be the only outcome.
    ASSERT_FALSE(registry.registeredPluginKeys().contains(QStringLiteral("CameraPlugin")));
    ASSERT_FALSE(registry.registeredPluginKeys().contains(QStringLiteral("PermissionPlugin")));

    bloc::ProviderRegistry holders;
    holders.provide<ThemeCubit>();
    bloc::BlocProvider root(std::move(holders));
    applyAppTheme(root.registry().lookup<ThemeCubit>(), &root);
    auto *navigator = new router::RootNavigator;
    Globals::navKey().attach(navigator);
    root.setChild(navigator);
    root.resize(900, 700);
    root.show();
    // ScanPage::route returns the wrapping provider widget, not the page, so the page is looked up
    // as its child after the push.
    QWidget *provider = ScanPage::route();
    navigator->pushPage(provider, QStringLiteral("/scan"));
    navigator->finishTransition();
    auto *page = provider->findChild<ScanPage *>();
    ASSERT_NE(page, nullptr);
    // bloc() is null until the provider has built the bloc, so it is tested before state() is
    // read.
    ASSERT_TRUE(waitUntil([page] { return page->bloc() && std::holds_alternative<ScanError>(page->bloc()->state()); }));
    const ScanError error = std::get<ScanError>(page->bloc()->state());
    EXPECT_EQ(error.type, ScanErrorType::cameraNotAvailable);
    EXPECT_EQ(error.message, QStringLiteral("Camera error: No camera service on this computer."));
    EXPECT_EQ(page->body()->objectName(), QStringLiteral("scanErrorView"));
    auto *message = page->body()->findChild<QLabel *>(QStringLiteral("scanErrorMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), error.message);
    EXPECT_TRUE(page->refreshButton()->isVisible());
    QTest::qWait(50);
    testing_support::saveScreenshot(&root, QStringLiteral("scan_real_host"));

    // Trying again goes through the start once more and ends in the same answer.
    auto *again = page->body()->findChild<QPushButton *>(QStringLiteral("scanTryAgainButton"));
    ASSERT_NE(again, nullptr);
    QTest::mouseClick(again, Qt::LeftButton);
    // The state is already ScanError before the click, so a zero handler count is what shows the
    // retry has run to its end.
    ASSERT_TRUE(waitUntil([page] { return page->bloc()->runningHandlers() == 0 && std::holds_alternative<ScanError>(page->bloc()->state()); }));
    EXPECT_EQ(page->body()->objectName(), QStringLiteral("scanErrorView"));
}
