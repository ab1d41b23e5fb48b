// The scanner page offscreen over a test engine: the camera and permission plug-ins
// with a test camera source, the embedded back end with its image labelling, and the
// sample dictionary. What the user sees in each state, the permission table, the
// controls, the result list and its details sheet, the lifecycle rules.
#include "backend/accounts/account_service.h"
#include "backend/dictionary/dictionary_database.h"
#include "backend/functions/image_analysis.h"
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "engine/plugin_registry.h"
#include "lib/core/theme/theme_cubit.h"
#include "lib/core/theme/theme_style.h"
#include "lib/core/utils/globals.h"
#include "lib/core/widgets/lazy_list_view.h"
#include "lib/object_scanner/screens/scan_page.h"
#include "lib/object_scanner/widgets/scan_result_card.h"
#include "packages/bloc/bloc_provider.h"
#include "packages/firebase_auth/firebase_auth.h"
#include "packages/localization/localization.h"
#include "packages/router/root_navigator.h"
#include "packages/supabase/supabase_client.h"
#include "plugins/camera/camera_plugin.h"
#include "plugins/channel_names.h"
#include "plugins/cloud_functions/cloud_functions_plugin.h"
#include "plugins/firebase_auth/firebase_auth_plugin.h"
#include "plugins/path_provider/path_provider_plugin.h"
#include "plugins/permission/permission_plugin.h"
#include "tests/support/embedded_dictionary_fixture.h"
#include "tests/support/scan_pictures.h"
#include "tests/support/test_camera_source.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

// gtest uses this overload when it prints a QString in a failed expectation. The text appears
// quoted, converted with toStdString, instead of as raw object bytes.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

using testing_support::run;
using testing_support::saveScreenshot;
using testing_support::waitUntil;
using namespace std::chrono_literals;

namespace {

using test_camera::cameras;

// The static keeps the last registry alive. Each call deletes it (a no-op on the first call, when
// it is null) and registers the permission plug-in on a new one with the shared test cameras. This
// replaces whatever channel handler a test installed with answerPermission.
void registerPermissions()
{
    static engine::BasicPluginRegistry *registry = nullptr;
    delete registry;
    registry = new engine::BasicPluginRegistry(engine::Engine::instance()->messenger(), nullptr);
    plugins::PermissionPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("PermissionPlugin")), test_camera::sharedCameras());
}

void setUpEngineOnce()
{
    // The flag is set before the work runs, so every later call returns at once, even if a step
    // below failed. All tests in the suite share the plug-ins, the dictionary and the sign-in.
    static bool done = false;
    if (done)
        return;
    done = true;
    run(localization::Localization::instance()->setLocale(QStringLiteral("en")));
    // These four plug-ins go into testing_support::programRegistry only here. Of the test's
    // plug-ins, only the permission and cloud-functions ones are registered again later.
    auto *r = testing_support::programRegistry();
    plugins::CameraPlugin::registerWithRegistrar(r->registrarForPlugin(QStringLiteral("CameraPlugin")), test_camera::sharedCameras());
    plugins::PathProviderPlugin::registerWithRegistrar(r->registrarForPlugin(QStringLiteral("PathProviderPlugin")));
    plugins::FirebaseAuthPlugin::registerWithRegistrar(r->registrarForPlugin(QStringLiteral("FirebaseAuthPlugin")));
    plugins::CloudFunctionsPlugin::registerWithRegistrar(r->registrarForPlugin(QStringLiteral("CloudFunctionsPlugin")));
    registerPermissions();

    useSampleDictionary(QStringLiteral("scan-page-dictionary.sqlite"));
    // A local account is created and an identity assertion is taken for the google.com provider.
    // Its idToken then signs in through FirebaseAuth, so the page runs with a signed-in user.
    auto &accounts = backend::accounts::AccountService::shared();
    const auto account = run(accounts.createLocalAccount(QStringLiteral("Madina"), QStringLiteral("madina@example.org")));
    const auto assertion = run(accounts.assertIdentity(account.id, QStringLiteral("google.com"), QString()));
    run(firebase_auth::FirebaseAuth::instance()->signInWithCredential(firebase_auth::GoogleAuthProvider::credential(assertion.idToken)));
}

// Texts the user can read in the widget, in order.
QStringList visibleTexts(const QWidget *root)
{
    QStringList out;
    for (const QLabel *label : root->findChildren<QLabel *>())
        if (label->isVisibleTo(root->window()) && !label->text().isEmpty())
            out << label->text();
    for (const QPushButton *button : root->findChildren<QPushButton *>())
        if (button->isVisibleTo(root->window()))
            out << button->text();
    return out;
}

// SetUpTestSuite runs the one-time engine setup. SetUp builds a fresh themed root, navigator and
// home route for each test. The scan page itself exists only after open().
class ScanPageTest : public ::testing::Test {
public:
    static void SetUpTestSuite() { setUpEngineOnce(); }

    void SetUp() override
    {
        // Detached tasks left by the previous test must end before the shared test camera is
        // reset, or they could change the counters this test reads.
        ASSERT_TRUE(waitUntil([] { return engine::runningDetachedTasks() == 0; }));
        cameras().reset();
        // The preview frames hold a printed word on a 640×480 image. Tests that need another
        // photograph set cameras().picture instead.
        cameras().frames = {scan_pictures::printedWord(QStringLiteral("яблоко"), {640, 480}, 96)};
        bloc::ProviderRegistry registry;
        registry.provide<ThemeCubit>();
        root = std::make_unique<bloc::BlocProvider>(std::move(registry));
        applyAppTheme(root->registry().lookup<ThemeCubit>(), root.get());
        navigator = new router::RootNavigator;
        // The navigator is attached to Globals::navKey before any route is pushed, so it is in
        // place when the page starts.
        Globals::navKey().attach(navigator);
        root->setChild(navigator);
        // The page the scanner is opened from (the first route never goes).
        navigator->pushPage(new QWidget, QStringLiteral("/home"));
        root->resize(900, 760);
        root->show();
    }

    void TearDown() override
    {
        // The root goes first, taking down the page and its bloc, before the plug-in registrations
        // are replaced.
        root.reset();
        registerPermissions();
        // A short-lived registry is used only to register the cloud-functions plug-in again after
        // a test set its own handler on that channel.
        engine::BasicPluginRegistry again(engine::Engine::instance()->messenger(), nullptr);
        plugins::CloudFunctionsPlugin::registerWithRegistrar(again.registrarForPlugin(QStringLiteral("CloudFunctionsPlugin")));
    }

    // Opens the page with a holder whose photographs go to the test's folder.
    void open(ScanBloc::CandidateSearch search = {})
    {
        const QString folderPath = folder.path();
        bloc::ProviderRegistry registry;
        // The holder builds the ScanBloc from this factory, so folderPath and search are captured
        // by value. The factory can run after open() has returned.
        registry.provide<ScanBloc>([folderPath, search] {
            // CameraService asks for its folder as a coroutine, so the fixed path is wrapped in
            // one that returns at once.
            auto folderOf = [folderPath]() -> QCoro::Task<QString> { co_return folderPath; };
            // The services are the camera service, a null second service, and the test's candidate
            // search, which is empty when open() is called without one.
            return std::make_unique<ScanBloc>(ScanBloc::Services{std::make_unique<CameraService>(CameraService::Clock(), folderOf), nullptr, search});
        });
        auto *provider = new bloc::BlocProvider(std::move(registry));
        provider->setChild(new ScanPage);
        route = navigator->pushPage(provider, QStringLiteral("/scan"));
        // finishTransition ends the push at once, so the page is present and shown when it is
        // looked up.
        navigator->finishTransition();
        page = provider->findChild<ScanPage *>();
        ASSERT_NE(page, nullptr);
        // The page can exist before its bloc does, so every later check that calls bloc() depends
        // on this wait.
        ASSERT_TRUE(waitUntil([this] { return page->bloc() != nullptr; }));
    }

    // This is true once the bloc has no running handler and the engine has no detached task. It
    // passes 20s to waitUntil. It is used before leaving the page, so no capture work is still in
    // flight.
    bool settled()
    {
        return waitUntil([this] { return page->bloc()->runningHandlers() == 0 && engine::runningDetachedTasks() == 0; }, 20s);
    }
    // For example, reaches<ScanSuccess>() after a capture holds once the bloc's state variant
    // holds ScanSuccess. It passes the same 20s.
    template<typename S>
    bool reaches()
    {
        return waitUntil([this] { return std::holds_alternative<S>(page->bloc()->state()); }, 20s);
    }
    // The views are told apart by the object name of page->body(): scanCameraView, scanResultView,
    // scanNoMatchView or scanErrorView.
    QString bodyName() const { return page->body()->objectName(); }

    // The permission channel answered by the test: status, then the request's answer.
    void answerPermission(QString status, QString request, QStringList *calls)
    {
        // Every method name is appended to *calls, so a test can tell whether a request was made.
        // calls is a raw pointer, so the list must outlive every call the handler gets. Any method
        // other than the two named ones answers true.
        engine::MethodChannel(channels::kPermissions).setMethodCallHandler([status, request, calls](engine::MethodCall call) -> QCoro::Task<QVariant> {
            calls->append(call.method);
            if (call.method == QLatin1String("checkPermissionStatus"))
                co_return status;
            if (call.method == QLatin1String("requestPermission"))
                co_return request;
            co_return true;
        });
    }

    // The permission dialog while it is shown (a closed one is deleted later).
    QWidget *dialog() const
    {
        for (QWidget *w : navigator->findChildren<QWidget *>(QLatin1String(ScanPage::kPermissionDialogName)))
            if (w->isVisible())
                return w;
        return nullptr;
    }

    // This is a new temporary directory for each test. open() sends the camera service's
    // photographs here, and the last test expects it to be emptied when the page goes.
    QTemporaryDir folder;
    std::unique_ptr<bloc::BlocProvider> root;
    router::RootNavigator *navigator = nullptr;
    router::Route *route = nullptr;
    ScanPage *page = nullptr;
};

TEST_F(ScanPageTest, ThePermissionDecidesWhetherTheCameraOpens)
{
    // Each row gives the status returned by the check, the answer to a request, whether a request
    // is expected, and whether the camera opens. Only denied leads to a request. Restricted and
    // limited open like granted, and permanentlyDenied refuses without asking.
    const struct {
        const char *status;
        const char *request;
        bool asks;
        bool opens;
    } cases[] = {
        {"granted", "", false, true},
        {"denied", "granted", true, true},
        {"denied", "denied", true, false},
        {"denied", "permanentlyDenied", true, false},
        {"permanentlyDenied", "", false, false},
        {"restricted", "", false, true},
        {"limited", "", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.status) + " / " + c.request);
        QStringList calls;
        answerPermission(QString::fromLatin1(c.status), QString::fromLatin1(c.request), &calls);
        cameras().reset();
        open();
        // The wait covers either outcome: the camera ready, or the permission dialog visible.
        ASSERT_TRUE(waitUntil([this] { return std::holds_alternative<ScanCameraReady>(page->bloc()->state()) || dialog() != nullptr; }, 20s));
        EXPECT_EQ(calls.contains(QStringLiteral("requestPermission")), c.asks);
        if (c.opens) {
            EXPECT_TRUE(std::holds_alternative<ScanCameraReady>(page->bloc()->state()));
            EXPECT_EQ(bodyName(), QStringLiteral("scanCameraView"));
            EXPECT_EQ(dialog(), nullptr);
        } else {
            // A refusal leaves the bloc in ScanInitial with the test camera never started, so the
            // page under the dialog still shows its initializing text.
            EXPECT_TRUE(std::holds_alternative<ScanInitial>(page->bloc()->state()));
            EXPECT_EQ(cameras().starts, 0);
            ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
            EXPECT_TRUE(visibleTexts(dialog()).contains(QStringLiteral("Camera access needed")));
            EXPECT_TRUE(visibleTexts(page).contains(QStringLiteral("Initializing camera...")));
            // When the dialog is shown, one pop goes to it before the pop that leaves the scan
            // page.
            navigator->pop();
        }
        navigator->pop();
        navigator->finishTransition();
        // Each row opens a new page, so its detached tasks must end before the next row resets the
        // camera.
        ASSERT_TRUE(waitUntil([] { return engine::runningDetachedTasks() == 0; }));
    }
}

TEST_F(ScanPageTest, ThePermissionDialogClosesOrOpensTheSettingsHelp)
{
    // The test starts from the permission plug-in's own answers instead of a handler set by the
    // test.
    registerPermissions();
    cameras().readable = false; // the real plug-in: no readable camera, denied
    open();
    ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
    saveScreenshot(root.get(), QStringLiteral("scan_permission_dialog"));
    const QStringList texts = visibleTexts(dialog());
    EXPECT_TRUE(texts.contains(QStringLiteral("The camera is needed to recognise objects. Allow it in the settings."))) << texts.join(u'|').toStdString();
    auto *settings = dialog()->findChild<QPushButton *>(QStringLiteral("scanPermissionSettings"));
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->text(), QStringLiteral("Settings"));
    QTest::mouseClick(settings, Qt::LeftButton);
    // The settings button first closes the dialog. The plug-in then shows its help as a top-level
    // QMessageBox named kHelpName, which is searched among QApplication::topLevelWidgets.
    ASSERT_TRUE(waitUntil([this] { return dialog() == nullptr; }));
    QMessageBox *help = nullptr;
    ASSERT_TRUE(waitUntil([&help] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(plugins::PermissionPlugin::kHelpName) && w->isVisible())
                help = qobject_cast<QMessageBox *>(w);
        return help != nullptr;
    }));
    EXPECT_TRUE(help->text().contains(QStringLiteral("/dev/video")));
    help->close();
    // Closing the help does not start the camera, and the bloc stays in ScanInitial.
    EXPECT_TRUE(std::holds_alternative<ScanInitial>(page->bloc()->state()));

    // Reopened with a camera there: granted, the camera opens.
    navigator->pop();
    navigator->finishTransition();
    cameras().readable = true;
    open();
    ASSERT_TRUE(reaches<ScanCameraReady>());
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(ScanPageTest, TheCameraViewShowsThePreviewFrameOverlayAndControls)
{
    open();
    ASSERT_TRUE(reaches<ScanCameraReady>());
    ScanCameraView *view = page->cameraView();
    // The bloc can be ready before the first preview frame arrives, so the pixel checks wait for a
    // frame.
    ASSERT_TRUE(waitUntil([view] { return !view->currentFrame().isNull(); }));
    EXPECT_EQ(bodyName(), QStringLiteral("scanCameraView"));
    EXPECT_FALSE(page->refreshButton()->isVisible());
    EXPECT_TRUE(visibleTexts(page).contains(QStringLiteral("Point the camera at an object and take a picture")));
    EXPECT_TRUE(visibleTexts(page).contains(QStringLiteral("Scan an object")));
    EXPECT_TRUE(view->captureButton()->isEnabled());
    EXPECT_FALSE(view->isFlashShownOn());
    QTest::qWait(100);
    const QString shot = saveScreenshot(root.get(), QStringLiteral("scan_camera"));
    const QImage image(shot);
    // The preview fills the body: the printed word's white paper, under the overlay's corner.
    const QPoint bodyTopLeft = view->mapTo(root.get(), QPoint(0, 0));
    // Eight segments means two per corner. In the 1000×800 case below, lines[1] runs from (150,50)
    // to (255,50), so its first point is the top-left corner. That point is shifted by the view's
    // place in root to index the screenshot.
    const QList<QLineF> lines = _ScanOverlayPainter::lines(view->size());
    ASSERT_EQ(lines.size(), 8);
    const QPoint corner = lines[1].p1().toPoint() + bodyTopLeft;
    EXPECT_EQ(image.pixelColor(corner + QPoint(1, 0)), QColor(Qt::white));

    // Flash: auto -> always shows it on.
    QTest::mouseClick(view->flashButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([view] { return view->isFlashShownOn(); }));
    // The whole state is compared, so the tap must change only the flash and leave the second
    // field at 0.
    EXPECT_EQ(page->bloc()->state(), ScanState(ScanCameraReady{true, 0}));
}

TEST_F(ScanPageTest, TheOverlayDrawsTheFourCornersOfACentredSquare)
{
    const QList<QLineF> lines = _ScanOverlayPainter::lines(QSizeF(1000, 800));
    // s = 700, L = 105; left 150, right 850, top 50, bottom 750.
    const QList<QLineF> expected = {
        {150, 155, 150, 50}, {150, 50, 255, 50}, {745, 50, 850, 50}, {850, 50, 850, 155},
        {150, 645, 150, 750}, {150, 750, 255, 750}, {745, 750, 850, 750}, {850, 750, 850, 645},
    };
    // There are two segments per corner, in the order top-left, top-right, bottom-left,
    // bottom-right, and each pair meets at its corner. For example, (150,155)→(150,50)→(255,50).
    // Centring gives (1000−700)/2 = 150 and (800−700)/2 = 50, and the arm ends are 150+105 = 255
    // and 50+105 = 155.
    ASSERT_EQ(lines.size(), expected.size());
    for (int i = 0; i < lines.size(); ++i) {
        // The ends are compared with a tolerance of 1e-9 because they come from floating-point
        // arithmetic.
        EXPECT_NEAR(lines[i].x1(), expected[i].x1(), 1e-9) << i;
        EXPECT_NEAR(lines[i].y1(), expected[i].y1(), 1e-9) << i;
        EXPECT_NEAR(lines[i].x2(), expected[i].x2(), 1e-9) << i;
        EXPECT_NEAR(lines[i].y2(), expected[i].y2(), 1e-9) << i;
    }
}

TEST_F(ScanPageTest, ACooldownShowsItsSecondsInAGreyCircleThatIgnoresTaps)
{
    ScanCaptureButton button;
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    // With a cooldown of 2, the click below must not emit clicked.
    button.setCooldown(2);
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 0);
    const QImage grey = button.grab().toImage();
    // The centre holds the white digit on grey, not the white disc.
    int white = 0, greyish = 0;
    // This samples the 32×32 square from (20,20) to (51,51) around the centre checked at (36,36).
    // Near-white pixels count as the disc. Pixels whose red and green differ by under 12, with red
    // above 40, count as grey.
    for (int y = 20; y < 52; ++y)
        for (int x = 20; x < 52; ++x) {
            const QColor c = grey.pixelColor(x, y);
            if (c.red() > 240 && c.green() > 240 && c.blue() > 240)
                ++white;
            else if (std::abs(c.red() - c.green()) < 12 && c.red() > 40)
                ++greyish;
        }
    EXPECT_GT(greyish, white) << "a cooldown draws the white disc";
    // Once the cooldown is back to 0, the same click counts and the centre pixel is the white disc
    // again.
    button.setCooldown(0);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button.grab().toImage().pixelColor(36, 36), QColor(Qt::white));
}

TEST_F(ScanPageTest, APhotographBecomesTheResultWithItsCandidates)
{
    // The candidates come from reading the printed word in the preview frames, so without OCR
    // there is nothing to match.
    if (!backend::functions::ImageAnalyzer::isBuiltWithOcr())
        GTEST_SKIP() << "built without the OCR libraries";
    open();
    ASSERT_TRUE(reaches<ScanCameraReady>());
    QTest::mouseClick(page->cameraView()->captureButton(), Qt::LeftButton);
    ASSERT_TRUE(reaches<ScanSuccess>());
    EXPECT_EQ(bodyName(), QStringLiteral("scanResultView"));
    EXPECT_TRUE(page->refreshButton()->isVisible());
    EXPECT_EQ(page->refreshButton()->toolTip(), QStringLiteral("Scan again"));
    LazyListView *list = page->resultList();
    ASSERT_NE(list, nullptr);
    QTest::qWait(50);
    saveScreenshot(root.get(), QStringLiteral("scan_result"));

    auto *best = list->findChild<ScanResultCard *>(QStringLiteral("scanBestMatchCard"));
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(best->chechenText(), QStringLiteral("Ӏаж"));
    EXPECT_EQ(best->russianText(), QStringLiteral("сущ. яблоко; яблоня"));
    EXPECT_FALSE(best->scoreText().isEmpty());
    const QStringList texts = visibleTexts(list);
    EXPECT_TRUE(texts.contains(QStringLiteral("Best match"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Recognised")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Did you mean")));

    // An alternative becomes the best when tapped.
    auto alternatives = list->findChildren<ScanResultCard *>(QStringLiteral("scanAlternativeCard"));
    ASSERT_FALSE(alternatives.isEmpty());
    // The id is kept instead of the card pointer, because after the tap the best card is looked up
    // again in the list.
    const qint64 chosen = alternatives.first()->entry().id;
    QTest::mouseClick(alternatives.first(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this, chosen] {
        const auto *s = std::get_if<ScanSuccess>(&page->bloc()->state());
        return s && s->bestMatch.id == chosen;
    }));

    // The best opens its details sheet.
    ASSERT_TRUE(waitUntil([this] { return page->resultList() && page->resultList()->findChild<ScanResultCard *>(QStringLiteral("scanBestMatchCard")); }));
    best = page->resultList()->findChild<ScanResultCard *>(QStringLiteral("scanBestMatchCard"));
    EXPECT_EQ(best->entry().id, chosen);
    QTest::mouseClick(best, Qt::LeftButton);
    QWidget *sheet = nullptr;
    // The assignment inside the lambda hands the sheet out of the wait once a widget with
    // kDetailsSheetName appears under the navigator.
    ASSERT_TRUE(waitUntil([&] { return (sheet = navigator->findChild<QWidget *>(QLatin1String(ScanPage::kDetailsSheetName))) != nullptr; }));
    const QStringList sheetTexts = visibleTexts(sheet);
    EXPECT_TRUE(sheetTexts.contains(best->chechenText())) << sheetTexts.join(u'|').toStdString();
    EXPECT_TRUE(sheetTexts.contains(QStringLiteral("Matched: ") + best->entry().matchedLabel));
    QTest::qWait(50);
    saveScreenshot(root.get(), QStringLiteral("scan_details_sheet"));
    // This pop closes the details sheet and leaves the result view on top.
    navigator->pop();

    // Scan again: the camera is still open, ready at once.
    auto *again = page->resultList()->findChild<QPushButton *>(QStringLiteral("scanAgainButton"));
    // The list is lazy, so the scan-again button may not exist until the last row has been shown.
    // The list is scrolled to row rowCount() − 1 and the button is searched for again.
    if (!again) {
        page->resultList()->scrollToRow(page->resultList()->rowCount() - 1);
        again = page->resultList()->findChild<QPushButton *>(QStringLiteral("scanAgainButton"));
    }
    ASSERT_NE(again, nullptr);
    QTest::mouseClick(again, Qt::LeftButton);
    ASSERT_TRUE(reaches<ScanCameraReady>());
    EXPECT_EQ(bodyName(), QStringLiteral("scanCameraView"));
    EXPECT_FALSE(page->refreshButton()->isVisible());
}

TEST_F(ScanPageTest, ABestMatchAloneShowsNoDidYouMean)
{
    cameras().picture = scan_pictures::plain(Qt::red);
    // The search returns one entry built from the first label, with markup and a script tag in its
    // texts. With no alternatives, the page must not show the "Did you mean" heading.
    open([](QList<VisionLabel> labels) -> QCoro::Task<QList<DictEntry>> {
        co_return QList<DictEntry>{DictEntry{7, QStringLiteral("<b>красный</b> <script>alert(1)</script>"), QStringLiteral("<i>цӀен</i>"), 0.876, labels.value(0).text}};
    });
    // The cloud function answers with one label scored 0.876, which feeds both the search above
    // and the chip checked below.
    engine::MethodChannel(channels::kCloudFunctions).setMethodCallHandler([](engine::MethodCall) -> QCoro::Task<QVariant> {
        co_return QVariantMap{{QStringLiteral("labels"), QVariantList{QVariantMap{{QStringLiteral("text"), QStringLiteral("красный")}, {QStringLiteral("score"), 0.876}}}}};
    });
    ASSERT_TRUE(reaches<ScanCameraReady>());
    QTest::mouseClick(page->cameraView()->captureButton(), Qt::LeftButton);
    ASSERT_TRUE(reaches<ScanSuccess>());
    QTest::qWait(30);
    const QStringList texts = visibleTexts(page->resultList());
    EXPECT_FALSE(texts.contains(QStringLiteral("Did you mean"))) << texts.join(u'|').toStdString();
    auto *best = page->resultList()->findChild<ScanResultCard *>(QStringLiteral("scanBestMatchCard"));
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(best->scoreText(), QStringLiteral("88%"));
    // Dictionary markup is shown as text, never as markup or script.
    EXPECT_EQ(best->chechenText(), QStringLiteral("цӀен"));
    EXPECT_FALSE(best->russianText().contains(u'<'));
    EXPECT_TRUE(best->russianText().startsWith(QStringLiteral("красный")));
    // The label chips carry the score: 0.876 shows 88 %.
    bool chip = false;
    for (QWidget *w : page->resultList()->findChildren<QWidget *>(QStringLiteral("scanLabelChips")))
        chip = chip || w->isVisible();
    EXPECT_TRUE(chip);
    // Exactly one card is expected: the best match, and no alternative cards.
    EXPECT_EQ(page->resultList()->findChildren<ScanResultCard *>().size(), 1);
}

TEST_F(ScanPageTest, ErrorAndNoMatchViewsOfferAWayBack)
{
    // No match: the photograph, the hint and a way back.
    cameras().picture = scan_pictures::plain(Qt::red);
    // An empty candidate list for a recognised label leads to ScanNoMatch, not to ScanError.
    open([](QList<VisionLabel>) -> QCoro::Task<QList<DictEntry>> { co_return {}; });
    engine::MethodChannel(channels::kCloudFunctions).setMethodCallHandler([](engine::MethodCall) -> QCoro::Task<QVariant> {
        co_return QVariantMap{{QStringLiteral("labels"), QVariantList{QVariantMap{{QStringLiteral("text"), QStringLiteral("трактор")}, {QStringLiteral("score"), 0.7}}}}};
    });
    ASSERT_TRUE(reaches<ScanCameraReady>());
    QTest::mouseClick(page->cameraView()->captureButton(), Qt::LeftButton);
    ASSERT_TRUE(reaches<ScanNoMatch>());
    EXPECT_EQ(bodyName(), QStringLiteral("scanNoMatchView"));
    EXPECT_TRUE(page->refreshButton()->isVisible());
    QStringList texts = visibleTexts(page);
    EXPECT_TRUE(texts.contains(QStringLiteral("No matching word found"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Recognised")));
    QTest::qWait(30);
    saveScreenshot(root.get(), QStringLiteral("scan_no_match"));
    QTest::mouseClick(page->body()->findChild<QPushButton *>(QStringLiteral("scanTryAgainButton")), Qt::LeftButton);
    ASSERT_TRUE(reaches<ScanCameraReady>());

    // An error: the function refuses; its message and a way back.
    engine::MethodChannel(channels::kCloudFunctions).setMethodCallHandler([](engine::MethodCall) -> QCoro::Task<QVariant> {
        throw engine::PlatformException(QStringLiteral("not-found"), QStringLiteral("gone"));
        // The co_return is never reached. It is there only to make the lambda a coroutine
        // returning QCoro::Task.
        co_return QVariant();
    });
    QTest::qWait(2100); // past the two-second throttle
    QTest::mouseClick(page->cameraView()->captureButton(), Qt::LeftButton);
    ASSERT_TRUE(reaches<ScanError>());
    EXPECT_EQ(bodyName(), QStringLiteral("scanErrorView"));
    texts = visibleTexts(page);
    EXPECT_TRUE(texts.contains(QStringLiteral("The picture could not be analysed")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Function not found. Check deployment: analyzeImageCallable in europe-west1")));
    QTest::qWait(30);
    saveScreenshot(root.get(), QStringLiteral("scan_error"));
    // Here the way back is the page's refresh button, not the try-again button used in the
    // no-match view.
    QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(reaches<ScanCameraReady>());
}

TEST_F(ScanPageTest, LeavingTheApplicationReleasesTheCameraAndComingBackReopensIt)
{
    open();
    ASSERT_TRUE(reaches<ScanCameraReady>());
    // The application-state signal is emitted directly. Going inactive must stop the test camera
    // exactly once and bring back ScanInitial.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    ASSERT_TRUE(reaches<ScanInitial>());
    EXPECT_TRUE(waitUntil([] { return cameras().stops == 1; }));
    EXPECT_TRUE(visibleTexts(page).contains(QStringLiteral("Initializing camera...")));
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(reaches<ScanCameraReady>());
    EXPECT_EQ(bodyName(), QStringLiteral("scanCameraView"));
    // Two starts are expected: the first open and the return to active.
    EXPECT_EQ(cameras().starts, 2);
}

TEST_F(ScanPageTest, LeavingThePageReleasesTheCameraAndDeletesThePhotographs)
{
    cameras().picture = scan_pictures::plain(Qt::red);
    // An empty search makes the capture end in no match, so the only file written to the folder is
    // the photograph.
    open([](QList<VisionLabel>) -> QCoro::Task<QList<DictEntry>> { co_return {}; });
    ASSERT_TRUE(reaches<ScanCameraReady>());
    QTest::mouseClick(page->cameraView()->captureButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return QDir(folder.path()).entryList(QDir::Files).size() == 1; }));
    // The page is left only after no handler or detached task runs, so nothing can still be
    // writing or analysing the photograph.
    ASSERT_TRUE(settled());
    navigator->pop();
    navigator->finishTransition();
    // The page and its holder go once control is back in the event loop.
    EXPECT_TRUE(waitUntil([] {
        // Flushing DeferredDelete events inside the wait lets the page and its holder be deleted
        // while the test waits, which is what lets the stop count reach 1.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return cameras().stops == 1;
    }));
    // The photograph is expected to be removed from the folder after the page is gone.
    EXPECT_TRUE(waitUntil([this] { return QDir(folder.path()).entryList(QDir::Files).isEmpty(); }));
}

} // namespace
