// The scanner's services and state holder over a test engine: the camera and permission
// plug-ins with a test camera source, the real embedded back end (sign-in, the
// image-labelling function) and the sample dictionary. Photographs are drawn here.
#include "backend/accounts/account_service.h"
#include "backend/dictionary/dictionary_database.h"
#include "backend/functions/image_analysis.h"
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "engine/plugin_registry.h"
#include "lib/object_scanner/bloc/scan_bloc.h"
#include "lib/object_scanner/services/camera_service.h"
#include "lib/object_scanner/services/vision_api_service.h"
#include "packages/firebase_auth/firebase_auth.h"
#include "packages/permission_handler/permission_handler.h"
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
#include "tests/support/test_gate.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <qcoro/qcorosignal.h>

// Lets gtest print QString values in quotes as UTF-8 text when an EXPECT_EQ on strings fails,
// instead of as raw object bytes.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

using testing_support::run;
using testing_support::waitUntil;
using namespace std::chrono_literals;

namespace {

using test_camera::cameras;

// Builds the program's plug-in registry only once, through a function-local static; every later
// call returns the same registry. The camera and permission plug-ins share one test camera source,
// so what a test sets through cameras() is what both plug-ins see.
engine::BasicPluginRegistry &plugins()
{
    static engine::BasicPluginRegistry *registry = [] {
        auto *r = testing_support::programRegistry();
        std::shared_ptr<plugins::camera::CameraSource> source = test_camera::sharedCameras();
        plugins::CameraPlugin::registerWithRegistrar(r->registrarForPlugin(QStringLiteral("CameraPlugin")), source);
        plugins::PermissionPlugin::registerWithRegistrar(r->registrarForPlugin(QStringLiteral("PermissionPlugin")), source);
        plugins::PathProviderPlugin::registerWithRegistrar(r->registrarForPlugin(QStringLiteral("PathProviderPlugin")));
        plugins::FirebaseAuthPlugin::registerWithRegistrar(r->registrarForPlugin(QStringLiteral("FirebaseAuthPlugin")));
        plugins::CloudFunctionsPlugin::registerWithRegistrar(r->registrarForPlugin(QStringLiteral("CloudFunctionsPlugin")));
        return r;
    }();
    return *registry;
}

// Creates a local account in the embedded back end and asserts its identity for "google.com" to
// get an id token. It then signs in to auth with a Google credential built from that token. Each
// step is run to completion before the next starts, because the next step uses the previous
// result.
void signIn()
{
    auto &accounts = backend::accounts::AccountService::shared();
    const auto account = run(accounts.createLocalAccount(QStringLiteral("Zelimkhan"), QStringLiteral("zelimkhan@example.org")));
    const auto assertion = run(accounts.assertIdentity(account.id, QStringLiteral("google.com"), QString()));
    run(firebase_auth::FirebaseAuth::instance()->signInWithCredential(firebase_auth::GoogleAuthProvider::credential(assertion.idToken)));
}

// A clock the test moves by hand.
struct TestClock {
    // A fixed start, so photograph names can be predicted: a capture on an untouched clock is
    // named scan_1700000000000.jpg.
    QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    // The returned function reads `now` through `this` on each call. Moving the clock therefore
    // affects services that already hold it, and the TestClock must outlive them.
    CameraService::Clock clock()
    {
        return [this] { return now; };
    }
    void advance(std::chrono::milliseconds by) { now = now.addMSecs(by.count()); }
};

class Scanner : public ::testing::Test {
public:
    // gtest calls SetUpTestSuite once for each suite, and VisionService and ScanBlocTest inherit
    // it from Scanner. The static flag keeps plug-in registration, the sample dictionary and
    // sign-in to once per process.
    static void SetUpTestSuite()
    {
        static bool ready = false;
        if (ready)
            return;
        ready = true;
        plugins();
        useSampleDictionary(QStringLiteral("scanner-dictionary.sqlite"));
        signIn();
    }

    void SetUp() override
    {
        // Releases left running by the holders of earlier tests end first.
        EXPECT_TRUE(waitUntil([] { return engine::runningDetachedTasks() == 0; }));
        // Clears whatever earlier tests set on the shared test camera source, such as failures,
        // delays and counters, so that counts like stops and starts begin afresh.
        cameras().reset();
        // The per-test temporary folder must exist before any service writes photographs into it.
        ASSERT_TRUE(folder.isValid());
    }

    // Gives the service a coroutine factory that yields this test's folder path. The path is
    // copied into the lambda, so the factory does not reach back into the fixture.
    CameraService::Folder photoFolder()
    {
        const QString path = folder.path();
        return [path]() -> QCoro::Task<QString> { co_return path; };
    }

    // Each service gets the hand-moved clock and the per-test folder. That makes photograph names
    // and cooldowns depend only on what the test sets.
    std::unique_ptr<CameraService> makeCamera() { return std::make_unique<CameraService>(clock.clock(), photoFolder()); }

    // Lists only files. A test that must also see directories or links lists the folder itself.
    QStringList photos() const { return QDir(folder.path()).entryList(QDir::Files); }

    // The functions channel answered by the test instead of the back end.
    void answerWith(engine::MethodCallHandler handler) { engine::MethodChannel(channels::kCloudFunctions).setMethodCallHandler(std::move(handler)); }
    // Every picture gets one label.
    void answerLabels()
    {
        // The handler ignores its arguments and always answers with one label at score 0.9, so
        // captures reach the dictionary look-up without the OCR back end.
        answerWith([](engine::MethodCall) -> QCoro::Task<QVariant> {
            co_return QVariantMap{{QStringLiteral("labels"), QVariantList{QVariantMap{{QStringLiteral("text"), QStringLiteral("метка")}, {QStringLiteral("score"), 0.9}}}}};
        });
    }
    void answerError(QString code, QString message = {})
    {
        // The trailing co_return makes the lambda a coroutine. The throw therefore surfaces
        // through the returned task, as a channel failure would, rather than when the handler is
        // called.
        answerWith([code, message](engine::MethodCall) -> QCoro::Task<QVariant> {
            throw engine::PlatformException(code, message);
            co_return QVariant();
        });
    }
    // The back end's own functions again.
    void restoreFunctions()
    {
        // Registering the cloud functions plug-in again, through a fresh registry on the same
        // messenger, puts the back end's handler back on the functions channel in place of any
        // fake a test installed.
        engine::BasicPluginRegistry again(engine::Engine::instance()->messenger(), nullptr);
        plugins::CloudFunctionsPlugin::registerWithRegistrar(again.registrarForPlugin(QStringLiteral("CloudFunctionsPlugin")));
    }
    // Runs after every test, so a fake answer installed by one test never reaches the next.
    void TearDown() override { restoreFunctions(); }

    // A new temporary folder for each test, removed along with the fixture.
    QTemporaryDir folder;
    TestClock clock;
};

// ---- Camera service -------------------------------------------------------------

QCoro::Task<> disposeAndNote(CameraService *service, bool *released)
{
    // Sets the flag only once dispose has finished. A test can then tell whether a later
    // initialize waited for the release.
    co_await service->dispose();
    *released = true;
}

TEST_F(Scanner, TheBackCameraIsPreferredElseTheFirstOne)
{
    using test_camera::LensDirection;
    // Preference rule: the first back camera, else the first camera in the list whatever its
    // direction. An empty list opens nothing.
    const struct {
        const char *name;
        QList<test_camera::CameraInfo> list;
        QString opened; // empty: no camera
    } cases[] = {
        {"front then back", {{"front-1", LensDirection::Front}, {"back-1", LensDirection::Back}}, "back-1"},
        {"only a front one", {{"front-1", LensDirection::Front}}, "front-1"},
        {"external first", {{"usb-1", LensDirection::External}, {"front-1", LensDirection::Front}}, "usb-1"},
        {"two back ones", {{"back-1", LensDirection::Back}, {"back-2", LensDirection::Back}}, "back-1"},
        {"none", {}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        cameras().reset();
        cameras().cameraList = c.list;
        auto service = makeCamera();
        // An empty expected name means initialize must throw "No cameras available" and leave the
        // service with no controller.
        if (c.opened.isEmpty()) {
            try {
                run(service->initialize());
                ADD_FAILURE() << "opened a camera";
            } catch (const CameraServiceException &e) {
                EXPECT_EQ(e.message, QStringLiteral("No cameras available"));
                EXPECT_EQ(e.toString(), QStringLiteral("CameraServiceException: No cameras available"));
            }
            EXPECT_FALSE(service->isInitialized());
            EXPECT_EQ(service->controller(), nullptr);
            continue;
        }
        run(service->initialize());
        EXPECT_TRUE(service->isInitialized());
        EXPECT_EQ(cameras().opened, QStringList{c.opened});
        // Each open asks the camera for the "medium" preset once, and the flash starts in auto
        // mode.
        EXPECT_EQ(cameras().presets, QStringList{QStringLiteral("medium")});
        EXPECT_EQ(service->flashMode(), camera::FlashMode::auto_);
        run(service->dispose());
        EXPECT_FALSE(service->isInitialized());
        // Disposing releases the camera exactly once, because reset() set the stop counter back to
        // zero for each case.
        EXPECT_EQ(cameras().stops, 1);
    }
}

TEST_F(Scanner, ACameraThatFailsToStartLeavesTheServiceClosed)
{
    // The start failure's description must reach the message behind a "Camera error: " prefix, and
    // the service must stay fully closed, so capturing still throws.
    cameras().startFailure = test_camera::CameraError(QStringLiteral("CameraAccess"), QStringLiteral("Device busy"));
    auto service = makeCamera();
    try {
        run(service->initialize());
        ADD_FAILURE() << "no failure";
    } catch (const CameraServiceException &e) {
        EXPECT_EQ(e.message, QStringLiteral("Camera error: Device busy"));
    }
    EXPECT_FALSE(service->isInitialized());
    EXPECT_EQ(service->controller(), nullptr);
    EXPECT_THROW(run(service->captureImage()), CameraServiceException);
    // It opens once the camera works again.
    cameras().startFailure.reset();
    run(service->initialize());
    EXPECT_TRUE(service->isInitialized());
}

TEST_F(Scanner, NoCameraPlugInIsACameraErrorToo)
{
    // As on a host that registers no camera: the channel has no handler.
    engine::MethodChannel(channels::kCamera).setMethodCallHandler({});
    auto service = makeCamera();
    try {
        run(service->initialize());
        ADD_FAILURE() << "no failure";
    } catch (const CameraServiceException &e) {
        EXPECT_EQ(e.message, QStringLiteral("Camera error: No camera service on this computer."));
    }
    // TearDown restores only the functions channel, so this test registers the camera plug-in
    // again itself, with the same shared source, for the tests that follow.
    std::shared_ptr<plugins::camera::CameraSource> source = test_camera::sharedCameras();
    engine::BasicPluginRegistry again(engine::Engine::instance()->messenger(), nullptr);
    plugins::CameraPlugin::registerWithRegistrar(again.registrarForPlugin(QStringLiteral("CameraPlugin")), source);
}

TEST_F(Scanner, CapturesAreThrottledToOneEveryTwoSeconds)
{
    cameras().picture = scan_pictures::printedWord(QStringLiteral("яблоко"));
    auto service = makeCamera();
    // Capturing before initialize throws rather than returning nullopt; nullopt is kept for a
    // refusal during the cooldown.
    EXPECT_THROW(run(service->captureImage()), CameraServiceException) << "before the camera is open";
    run(service->initialize());
    EXPECT_EQ(service->getRemainingCooldown(), 0);
    EXPECT_TRUE(service->canCapture());

    const QDateTime began = clock.now;
    const std::optional<QString> first = run(service->captureImage());
    ASSERT_TRUE(first.has_value());
    // The name is scan_ followed by the clock's milliseconds at the capture. Here that is
    // scan_1700000000000.jpg, because the clock has not moved.
    EXPECT_EQ(QFileInfo(*first).fileName(), QStringLiteral("scan_%1.jpg").arg(began.toMSecsSinceEpoch()));
    EXPECT_EQ(QFileInfo(*first).absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
    QImageReader reader(*first);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    // The saved photograph is a 640x320 JPEG, whatever format the camera's own file had.
    EXPECT_EQ(reader.size(), QSize(640, 320));
    // The camera's own file is gone: only the photograph stays.
    EXPECT_EQ(photos(), QStringList{QFileInfo(*first).fileName()});
    // After a capture, the camera's own CAP_ file must not stay in the temporary directory.
    EXPECT_TRUE(QDir(plugins::PathProviderPlugin::temporaryDirectory()).entryList({QStringLiteral("CAP_*")}).isEmpty());

    // Time since the first capture, and what canCapture and the cooldown in seconds must report.
    // Capture becomes allowed at exactly 2000 ms, yet the cooldown still reads 1 there and only
    // reaches 0 at 2500 ms. So the UI figure and the permission are not the same test.
    const struct {
        std::chrono::milliseconds since;
        bool allowed;
        int cooldown;
    } cases[] = {
        {0ms, false, 3}, {500ms, false, 2}, {1000ms, false, 2}, {1500ms, false, 1}, {1999ms, false, 1}, {2000ms, true, 1}, {2500ms, true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.since.count());
        clock.now = began.addMSecs(c.since.count());
        EXPECT_EQ(service->canCapture(), c.allowed);
        EXPECT_EQ(service->getRemainingCooldown(), c.cooldown);
    }
    // Inside the cooldown, a capture returns nullopt and writes no file.
    clock.now = began.addMSecs(1500);
    EXPECT_EQ(run(service->captureImage()), std::nullopt);
    EXPECT_EQ(photos().size(), 1);
    // At exactly 2000 ms the second capture is accepted and adds a second file.
    clock.now = began.addMSecs(2000);
    const std::optional<QString> second = run(service->captureImage());
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(photos().size(), 2);
    run(service->dispose());
}

TEST_F(Scanner, ACaptureFailureClearsTheCapturingFlag)
{
    auto service = makeCamera();
    run(service->initialize());
    cameras().captureFailure = test_camera::CameraError(QStringLiteral("captureFailure"), QStringLiteral("Lens covered"));
    // The camera's failure comes out as camera::CameraException, not as a CameraServiceException.
    EXPECT_THROW(run(service->captureImage()), camera::CameraException);
    cameras().captureFailure.reset();
    // After the failure is cleared and 2 s have passed, capturing works again. The in-progress
    // state must therefore be cleared on the error path too, or canCapture would stay false.
    clock.advance(2s);
    EXPECT_TRUE(service->canCapture());
    EXPECT_TRUE(run(service->captureImage()).has_value());
    run(service->dispose());
}

TEST_F(Scanner, TheFlashGoesOffAutoAlwaysOff)
{
    auto service = makeCamera();
    // Toggling with no open camera sends nothing to the plug-in.
    run(service->toggleFlash()); // closed: nothing
    EXPECT_TRUE(cameras().flashModes.isEmpty());
    run(service->initialize());
    EXPECT_EQ(service->flashMode(), camera::FlashMode::auto_);
    // The cycle starting from auto is always, off, auto, always. Each step reaches the camera
    // plug-in, which records the modes in the same order.
    const camera::FlashMode expected[] = {camera::FlashMode::always, camera::FlashMode::off, camera::FlashMode::auto_, camera::FlashMode::always};
    for (camera::FlashMode mode : expected) {
        run(service->toggleFlash());
        EXPECT_EQ(service->flashMode(), mode);
    }
    EXPECT_EQ(cameras().flashModes, (QList<test_camera::FlashMode>{test_camera::FlashMode::Always, test_camera::FlashMode::Off,
                                                                      test_camera::FlashMode::Auto, test_camera::FlashMode::Always}));
    // A mode the camera refuses leaves the mode it had.
    cameras().flashFailure = test_camera::CameraError(QStringLiteral("setFlashModeFailed"), QStringLiteral("no flash"));
    // When the camera refuses the next mode (off), the toggle throws and the service keeps
    // reporting always.
    EXPECT_THROW(run(service->toggleFlash()), camera::CameraException);
    EXPECT_EQ(service->flashMode(), camera::FlashMode::always);
    run(service->dispose());
    // A disposed service reports no flash mode at all.
    EXPECT_EQ(service->flashMode(), std::nullopt);
}

TEST_F(Scanner, CleanUpDeletesOnlyOurPhotographsAndNeverThroughALink)
{
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("scan_9.jpg"));
    auto touch = [](const QString &path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    };
    touch(outside);
    // Names that match the photograph pattern exactly, one with a short number and one like the
    // clock's.
    const QStringList ours = {"scan_1.jpg", "scan_1700000000000.jpg"};
    // Near misses that must survive: an empty or non-digit number, a prefix or suffix, another
    // extension, an upper-case prefix.
    const QStringList others = {"scan_.jpg", "scan_x.jpg", "myscan_3.jpg", "scan_4.jpg.bak", "scan_5.jpeg", "notes_scan_6.jpg", "SCAN_7.jpg"};
    for (const QString &name : ours + others)
        touch(folder.filePath(name));
    // A link named like a photograph must itself survive, and so must the file outside the folder
    // that it points to.
    ASSERT_TRUE(QFile::link(outside, folder.filePath(QStringLiteral("scan_8.jpg"))));
    // A directory with a photograph's name must not be removed either.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("scan_10.jpg")));

    auto service = makeCamera();
    run(service->cleanupTempImages());
    // The listing includes directories and system entries, so everything still present in the
    // folder shows up in the comparison.
    QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot);
    left.sort();
    QStringList expected = others + QStringList{"scan_8.jpg", "scan_10.jpg"};
    expected.sort();
    EXPECT_EQ(left, expected);
    EXPECT_TRUE(QFile::exists(outside)) << "the link's target was deleted";
    // isScanPhotoName judges only the name: scan_12.jpg matches although no such file exists, and
    // scan_x.jpg does not.
    for (const char *name : {"scan_1.jpg", "scan_x.jpg", "scan_12.jpg"})
        EXPECT_EQ(CameraService::isScanPhotoName(QString::fromLatin1(name)), QByteArray(name) != "scan_x.jpg") << name;

    // A folder that cannot be read ends the clean-up quietly.
    CameraService broken(clock.clock(), []() -> QCoro::Task<QString> { throw std::runtime_error("no folder"); co_return QString(); });
    EXPECT_NO_THROW(run(broken.cleanupTempImages()));
}

TEST_F(Scanner, StopReleasesAtOnceAndDisposeWaitsForTheRelease)
{
    // Each release takes 150 ms, which makes the gap between stop and dispose visible.
    cameras().stopDelay = 150ms;
    auto service = makeCamera();
    run(service->initialize());
    // stop closes the service at once but does not wait for the release: no stop has been counted
    // when it returns, and one is counted shortly after.
    service->stop();
    EXPECT_FALSE(service->isInitialized());
    EXPECT_EQ(service->controller(), nullptr);
    EXPECT_EQ(cameras().stops, 0) << "stop waited for the release";
    EXPECT_TRUE(waitUntil([] { return cameras().stops == 1; }));

    run(service->initialize());
    // dispose awaits the release, so the second stop is already counted when run returns.
    run(service->dispose());
    EXPECT_EQ(cameras().stops, 2) << "dispose returned before the release ended";
    EXPECT_FALSE(service->isInitialized());
}

TEST_F(Scanner, OpeningRightAfterALeaveWaitsForTheReleaseAndEndsOpen)
{
    cameras().stopDelay = 200ms;
    auto service = makeCamera();
    run(service->initialize());
    // Leaving and coming back at once: the release is still under way.
    bool released = false;
    auto leaving = disposeAndNote(service.get(), &released);
    EXPECT_TRUE(service->isDisposing());
    // While the camera is being disposed, capturing is refused.
    EXPECT_FALSE(service->canCapture());
    // An initialize during the release must wait for it: by the time it returns, dispose has
    // finished. That gives one stop and a second start, ending open.
    run(service->initialize());
    EXPECT_TRUE(released) << "the camera opened during its release";
    EXPECT_TRUE(service->isInitialized());
    EXPECT_EQ(cameras().starts, 2);
    EXPECT_EQ(cameras().stops, 1);
    run(service->dispose());
}

// ---- Image analysis service -------------------------------------------------------

class VisionService : public Scanner {
public:
    // Writes the image into the per-test folder in the given format, PNG by default, and returns
    // the path. A failed save fails the test without aborting it.
    QString write(const QImage &image, const QString &name, const char *format = "PNG")
    {
        const QString path = folder.filePath(name);
        EXPECT_TRUE(image.save(path, format));
        return path;
    }
};

// The longer side is scaled down to 1024 with the aspect kept and rounded, and smaller pictures
// are never enlarged. For example, 3000x2000 becomes 1024x683 (2000*1024/3000 is about 682.7),
// 4000x10 becomes 1024x3 (about 2.56), and 1024x5000 becomes 210x1024 (about 209.7).
TEST_F(VisionService, PhotographsAreSentAtMost1024PixelsOnTheLongerSideAsJpeg)
{
    const struct {
        QSize size;
        QSize sent;
    } cases[] = {
        {{3000, 2000}, {1024, 683}}, {{800, 1200}, {683, 1024}}, {{1024, 1024}, {1024, 1024}}, {{2000, 2000}, {1024, 1024}},
        {{1025, 1024}, {1024, 1023}}, {{500, 300}, {500, 300}},  {{4000, 10}, {1024, 3}},      {{1024, 5000}, {210, 1024}},
    };
    VisionApiService service;
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.size.width()).arg(c.size.height()).toStdString());
        EXPECT_EQ(VisionApiService::targetSize(c.size), c.sent);
        const QString path = write(scan_pictures::plain(Qt::darkCyan, c.size), QStringLiteral("in.png"));
        // The service returns base64 text; the decoded bytes must begin with the JPEG
        // start-of-image marker and decode back to the expected size.
        const QByteArray jpeg = QByteArray::fromBase64(run(service._compressAndEncodeImage(path)).toLatin1());
        EXPECT_TRUE(jpeg.startsWith("\xFF\xD8\xFF")) << "not a JPEG";
        QImage sent;
        ASSERT_TRUE(sent.loadFromData(jpeg));
        EXPECT_EQ(sent.size(), c.sent);
    }
}

TEST_F(VisionService, APictureThatDoesNotDecodeFailsWithCodeZero)
{
    VisionApiService service;
    QFile text(folder.filePath(QStringLiteral("notes.jpg")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("no picture here");
    text.close();
    // A file that is not an image and a path that does not exist must both fail the same way, with
    // code 0.
    for (const QString &path : {text.fileName(), folder.filePath(QStringLiteral("missing.jpg"))}) {
        try {
            run(service.analyzeImage(path));
            ADD_FAILURE() << "no failure for " << path.toStdString();
        } catch (const VisionApiException &e) {
            EXPECT_EQ(e.message, QStringLiteral("Failed to decode image"));
            EXPECT_EQ(e.code, 0);
            EXPECT_EQ(e.toString(), QStringLiteral("VisionApiException: Failed to decode image (code: 0)"));
        }
    }
}

TEST_F(VisionService, TheCallableIsAnalyzeImageInEuropeWest1WithItsAnswersAndFailures)
{
    // The default callable's name, region and 60-second timeout are pinned here. The same name and
    // region must also appear in every request sent below.
    VisionApiService defaults;
    EXPECT_EQ(defaults.callable().name(), QStringLiteral("analyzeImageCallable"));
    EXPECT_EQ(defaults.callable().region(), QStringLiteral("europe-west1"));
    EXPECT_EQ(defaults.callable().timeout(), std::chrono::milliseconds(60000));

    const QString photo = write(scan_pictures::plain(Qt::red), QStringLiteral("red.png"));
    struct Case {
        const char *name;
        std::function<QCoro::Task<QVariant>(engine::MethodCall)> answer; // empty: nothing answers
        QStringList labels;                                             // on success
        QString message;                                                // on failure
        int code;
    };
    auto fail = [](QString code, QString message) {
        return [code, message](engine::MethodCall) -> QCoro::Task<QVariant> { throw engine::PlatformException(code, message); co_return QVariant(); };
    };
    auto reply = [](QVariant value) { return [value](engine::MethodCall) -> QCoro::Task<QVariant> { co_return value; }; };
    TestGate never;
    // Each row is a channel answer and the expected result. Missing or null labels give an empty
    // list. Platform codes map to numbers: not-found to 404, deadline-exceeded and unavailable to
    // 408, invalid-argument to 400 (with the server's text, or a default when it is empty), and
    // other codes to 500. A malformed label fails with code 0. A call that never answers and a
    // channel with no handler both end as the 408 timeout.
    const Case cases[] = {
        {"labels in order", reply(QVariantMap{{"labels", QVariantList{QVariantMap{{"text", "кот"}, {"score", 0.9}}, QVariantMap{{"text", "кошка"}, {"score", 1}, {"locale", "ru"}}}}}), {"кот", "кошка"}, {}, 0},
        {"no labels key", reply(QVariantMap{{"other", 1}}), {}, {}, 0},
        {"labels null", reply(QVariantMap{{"labels", QVariant::fromValue(nullptr)}}), {}, {}, 0},
        {"missing function", fail("not-found", "No function"), {}, "Function not found. Check deployment: analyzeImageCallable in europe-west1", 404},
        {"deadline", fail("deadline-exceeded", "late"), {}, "Connection timeout. Please try again.", 408},
        {"unavailable", fail("unavailable", "down"), {}, "Connection timeout. Please try again.", 408},
        {"refused picture", fail("invalid-argument", "The image is too large."), {}, "The image is too large.", 400},
        {"refused without a message", fail("invalid-argument", ""), {}, "Invalid image data", 400},
        {"internal", fail("internal", "boom"), {}, "Error: internal - boom", 500},
        {"refusing caller", fail("permission-denied", ""), {}, "Error: permission-denied - Failed to analyze image", 500},
        {"a label without text", reply(QVariantMap{{"labels", QVariantList{QVariantMap{{"score", 1}}}}}), {}, "Failed to analyze image: ", 0},
        {"slow", [&never](engine::MethodCall) -> QCoro::Task<QVariant> { co_await qCoro(&never, &TestGate::opened); co_return QVariant(); }, {}, "Connection timeout. Please try again.", 408},
        {"no functions service", {}, {}, "Connection timeout. Please try again.", 408},
    };
    // A 300 ms timeout keeps the slow and the unanswered cases short.
    cloud_functions::HttpsCallableOptions quick;
    quick.timeout = 300ms;
    VisionApiService service(quick);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QVariantMap sent;
        if (c.answer) {
            // The wrapper records the request's arguments before handing the call to the row's
            // answer, so the payload can be checked even for rows that fail.
            answerWith([&sent, answer = c.answer](engine::MethodCall call) {
                sent = call.argumentsMap();
                return answer(std::move(call));
            });
        } else {
            // An empty handler leaves the functions channel with nothing to answer it.
            answerWith({});
        }
        try {
            const QList<VisionLabel> labels = run(service.analyzeImage(photo));
            EXPECT_TRUE(c.message.isEmpty()) << "no failure";
            QStringList texts;
            for (const VisionLabel &label : labels)
                texts << label.text;
            EXPECT_EQ(texts, c.labels);
        } catch (const VisionApiException &e) {
            // Only the start of each message is pinned, since some messages carry more after the
            // fixed text.
            EXPECT_TRUE(e.message.startsWith(c.message)) << e.message.toStdString();
            // Any throw is checked against the row: a row with no expected message expects
            // success.
            EXPECT_FALSE(c.message.isEmpty()) << e.message.toStdString();
            EXPECT_EQ(e.code, c.code);
        }
        if (c.answer) {
            EXPECT_EQ(sent.value("name"), QStringLiteral("analyzeImageCallable"));
            EXPECT_EQ(sent.value("region"), QStringLiteral("europe-west1"));
            // The picture travels as base64 JPEG under data.image.
            const QByteArray jpeg = QByteArray::fromBase64(sent.value("data").toMap().value("image").toString().toLatin1());
            EXPECT_TRUE(jpeg.startsWith("\xFF\xD8\xFF"));
        }
    }
    // The slow call given up on ends too.
    never.open();
    EXPECT_TRUE(waitUntil([] { return engine::runningDetachedTasks() == 0; }));
}

TEST_F(VisionService, TheEmbeddedFunctionReadsAPrintedWord)
{
    // Needs the OCR libraries; without them the embedded function cannot read text, so the test is
    // skipped.
    if (!backend::functions::ImageAnalyzer::isBuiltWithOcr())
        GTEST_SKIP() << "built without the OCR libraries";
    VisionApiService service;
    const QString photo = write(scan_pictures::printedWord(QStringLiteral("яблоко")), QStringLiteral("apple.jpg"), "JPEG");
    const QList<VisionLabel> labels = run(service.analyzeImage(photo));
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels.first().text, QStringLiteral("яблоко"));
    EXPECT_EQ(labels.first().locale, QStringLiteral("ru"));
    // The printed word must be the first label, tagged "ru", with a score above 0.6.
    EXPECT_GT(labels.first().score, 0.6);
}

// ---- State holder ------------------------------------------------------------------

class ScanBlocTest : public Scanner {
public:
    // Missing search or vision services are passed on empty. Tests that give neither get their
    // labels from the embedded back end and their entries from the sample dictionary, as the
    // printed-word test shows.
    std::unique_ptr<ScanBloc> makeBloc(ScanBloc::CandidateSearch search = {}, std::unique_ptr<VisionApiService> vision = {})
    {
        ScanBloc::Services services{makeCamera(), std::move(vision), std::move(search)};
        auto bloc = std::make_unique<ScanBloc>(std::move(services));
        states.clear();
        // Every state the holder emits is appended to `states`, which is cleared for each new
        // holder.
        bloc->listen(&context, [this](const ScanState &state) { states.push_back(state); });
        return bloc;
    }
    void settle(ScanBloc *bloc)
    {
        // Waits up to 20 s until the holder has no event handler running, so all states from the
        // queued events have been emitted.
        EXPECT_TRUE(waitUntil([bloc] { return bloc->runningHandlers() == 0; }, 20s));
    }
    // Opens the camera through the holder.
    void open(ScanBloc *bloc)
    {
        bloc->add(ScanInitialize{});
        settle(bloc);
        ASSERT_TRUE(std::holds_alternative<ScanCameraReady>(bloc->state()));
        // Clears the states seen while opening, so the tests below look only at what the capture
        // emits.
        states.clear();
    }
    // Captures and waits for the analysis and look-up to end.
    void capture(ScanBloc *bloc)
    {
        bloc->add(ScanCapture{});
        settle(bloc);
    }

    QObject context;
    std::vector<ScanState> states;
};

// Entries get ids 1 to count with falling relevance (0.99, 0.98, ...), so id 1 ranks best and the
// ids run in rank order.
QList<DictEntry> numbered(int count)
{
    QList<DictEntry> out;
    for (int i = 1; i <= count; ++i)
        out.append(DictEntry{i, QStringLiteral("перевод %1").arg(i), QStringLiteral("дош %1").arg(i), 1.0 - i / 100.0, QStringLiteral("метка")});
    return out;
}

QList<qint64> idsOf(const QList<DictEntry> &entries)
{
    QList<qint64> ids;
    for (const DictEntry &e : entries)
        ids << e.id;
    return ids;
}

TEST_F(ScanBlocTest, APrintedWordBecomesItsDictionaryEntry)
{
    if (!backend::functions::ImageAnalyzer::isBuiltWithOcr())
        GTEST_SKIP() << "built without the OCR libraries";
    cameras().picture = scan_pictures::printedWord(QStringLiteral("яблоко"));
    auto bloc = makeBloc();
    open(bloc.get());
    capture(bloc.get());
    // Exactly three states are expected: loading with "Analyzing image...", loading with
    // "Searching dictionary...", then the success.
    ASSERT_EQ(states.size(), 3u);
    EXPECT_EQ(states[0], ScanState(ScanLoading{QStringLiteral("Analyzing image...")}));
    EXPECT_EQ(states[1], ScanState(ScanLoading{QStringLiteral("Searching dictionary...")}));
    const auto *success = std::get_if<ScanSuccess>(&states[2]);
    ASSERT_NE(success, nullptr);
    EXPECT_EQ(success->bestMatch.che, QStringLiteral("Ӏаж"));
    EXPECT_EQ(success->bestMatch.matchedLabel, QStringLiteral("яблоко"));
    EXPECT_TRUE(success->bestMatch.ru.contains(QStringLiteral("яблоко")));
    EXPECT_EQ(success->labels.first().text, QStringLiteral("яблоко"));
    // The white background is a weaker label: its word comes after the apple.
    const QStringList labelTexts = [&] {
        QStringList t;
        for (const VisionLabel &l : success->labels)
            t << l.text;
        return t;
    }();
    EXPECT_TRUE(labelTexts.contains(QStringLiteral("белый")));
    ASSERT_FALSE(success->alternatives.isEmpty());
    EXPECT_EQ(success->alternatives.first().che, QStringLiteral("кӀайн"));
    EXPECT_GT(success->bestMatch.relevanceScore, success->alternatives.first().relevanceScore);
    EXPECT_TRUE(QFile::exists(success->imagePath));
    // The photograph stays on disk in the per-test folder, and the success points to it.
    EXPECT_EQ(QFileInfo(success->imagePath).absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
}

TEST_F(ScanBlocTest, ColoursNoiseAndUnknownWordsEndAsTheirResults)
{
    if (!backend::functions::ImageAnalyzer::isBuiltWithOcr())
        GTEST_SKIP() << "built without the OCR libraries";
    // A grey picture with a word drawn on it, which should produce labels but no dictionary entry.
    QImage unknownWord = scan_pictures::plain(QColor(128, 128, 128), {640, 320});
    {
        QPainter painter(&unknownWord);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(72);
        painter.setFont(font);
        painter.drawText(unknownWord.rect(), Qt::AlignCenter, QStringLiteral("трактор"));
    }
    const struct {
        const char *name;
        QImage picture;
        // The plain red picture must give a best match. Noise must give no labels at all. The
        // drawn word must give exactly the two labels listed, and still no match.
        QString best;        // empty: no match
        QStringList labels;  // of the no-match state
    } cases[] = {
        {"plain red", scan_pictures::plain(QColor(210, 20, 25)), QStringLiteral("цӀен"), {}},
        {"noise", scan_pictures::noise(), QString(), {}},
        {"a word the dictionary lacks, on grey", unknownWord, QString(), {"трактор", "серый"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        cameras().picture = c.picture;
        auto bloc = makeBloc();
        open(bloc.get());
        capture(bloc.get());
        ASSERT_FALSE(states.empty());
        if (!c.best.isEmpty()) {
            const auto *success = std::get_if<ScanSuccess>(&states.back());
            ASSERT_NE(success, nullptr);
            EXPECT_EQ(success->bestMatch.che, c.best);
            continue;
        }
        const auto *none = std::get_if<ScanNoMatch>(&states.back());
        ASSERT_NE(none, nullptr);
        QStringList labels;
        for (const VisionLabel &l : none->labels)
            labels << l.text;
        EXPECT_EQ(labels, c.labels);
        EXPECT_TRUE(QFile::exists(none->imagePath));
        // No labels: the look-up is not even asked.
        EXPECT_EQ(states.size(), c.labels.isEmpty() ? 2u : 3u);
    }
}

TEST_F(ScanBlocTest, CandidatesAreTheBestAndTenAlternativesAndASelectionReordersThem)
{
    answerLabels();
    // Fifteen candidates: the first becomes the best, the next ten the alternatives, and ids 12 to
    // 15 are dropped.
    auto bloc = makeBloc([](QList<VisionLabel>) -> QCoro::Task<QList<DictEntry>> { co_return numbered(15); });
    open(bloc.get());
    capture(bloc.get());
    const auto *success = std::get_if<ScanSuccess>(&bloc->state());
    ASSERT_NE(success, nullptr);
    EXPECT_EQ(success->bestMatch.id, 1);
    EXPECT_EQ(idsOf(success->alternatives), (QList<qint64>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    const ScanSuccess before = *success;

    // The third alternative: it becomes the best, the old best leads the rest, five in all.
    bloc->add(ScanSelectEntry{4});
    settle(bloc.get());
    success = std::get_if<ScanSuccess>(&bloc->state());
    ASSERT_NE(success, nullptr);
    EXPECT_EQ(success->bestMatch.id, 4);
    EXPECT_EQ(success->bestMatch.che, QStringLiteral("дош 4"));
    EXPECT_EQ(idsOf(success->alternatives), (QList<qint64>{1, 2, 3, 5, 6}));
    EXPECT_EQ(success->labels, before.labels);
    EXPECT_EQ(success->imagePath, before.imagePath);

    // An id in neither list changes nothing; so does the best's own id with five left.
    const size_t count = states.size();
    bloc->add(ScanSelectEntry{99});
    bloc->add(ScanSelectEntry{4});
    settle(bloc.get());
    EXPECT_EQ(states.size(), count);
    EXPECT_EQ(idsOf(std::get<ScanSuccess>(bloc->state()).alternatives), (QList<qint64>{1, 2, 3, 5, 6}));
}

TEST_F(ScanBlocTest, ASelectionOutsideTheResultChangesNothing)
{
    auto bloc = makeBloc();
    // Before any result exists, a selection is ignored: the state stays initial and nothing is
    // emitted.
    bloc->add(ScanSelectEntry{1});
    settle(bloc.get());
    EXPECT_EQ(bloc->state(), ScanState(ScanInitial{}));
    EXPECT_TRUE(states.empty());
}

TEST_F(ScanBlocTest, FailuresBecomeTheirErrorTypes)
{
    using Type = ScanErrorType;
    struct Case {
        const char *name;
        std::function<void(ScanBlocTest *)> arrange;
        ScanBloc::CandidateSearch search;
        Type type;
        QString message;
    };
    // The trailing co_return makes the lambda a coroutine, so the dictionary failure comes out of
    // the awaited search.
    auto failingSearch = [](QList<VisionLabel>) -> QCoro::Task<QList<DictEntry>> { throw supabase::SupabaseException(QStringLiteral("dictionary down"), 503); co_return {}; };
    // Back-end codes 404, 400 and 500 become backendError. A timeout and an undecodable photograph
    // become networkError. A look-up failure and a camera failure during capture become unknown,
    // the latter reported as its code and description.
    const Case cases[] = {
        {"missing function (404)", [](ScanBlocTest *t) { t->answerError("not-found"); }, {}, Type::backendError, "Function not found. Check deployment: analyzeImageCallable in europe-west1"},
        {"refused picture (400)", [](ScanBlocTest *t) { t->answerError("invalid-argument", "bad"); }, {}, Type::backendError, "bad"},
        {"internal (500)", [](ScanBlocTest *t) { t->answerError("internal", "boom"); }, {}, Type::backendError, "Error: internal - boom"},
        {"timeout (408)", [](ScanBlocTest *t) { t->answerError("deadline-exceeded"); }, {}, Type::networkError, "Connection timeout. Please try again."},
        {"undecodable photograph (0)", [](ScanBlocTest *t) {
             QFile broken(t->folder.filePath(QStringLiteral("broken.jpg")));
             broken.open(QIODevice::WriteOnly);
             broken.write("not a picture");
         }, {}, Type::networkError, "Failed to decode image"},
        {"look-up failure", [](ScanBlocTest *t) { t->answerLabels(); }, failingSearch, Type::unknown, "dictionary down"},
        {"camera failing in the capture", [](ScanBlocTest *t) {
             t->answerLabels();
             cameras().captureFailure = test_camera::CameraError(QStringLiteral("captureFailure"), QStringLiteral("Lens covered"));
         }, {}, Type::unknown, "captureFailure: Lens covered"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cameras().reset();
        c.arrange(this);
        auto bloc = makeBloc(c.search);
        open(bloc.get());
        // The undecodable case skips the camera: ScanCaptureImage hands the holder the path of the
        // file the arrange step wrote.
        if (QByteArray(c.name).startsWith("undecodable")) {
            // The photograph on disk is not a picture.
            bloc->add(ScanCaptureImage{folder.filePath(QStringLiteral("broken.jpg"))});
        } else {
            bloc->add(ScanCapture{});
        }
        settle(bloc.get());
        const auto *error = std::get_if<ScanError>(&bloc->state());
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->type, c.type);
        EXPECT_TRUE(error->message.contains(c.message)) << error->message.toStdString();
        // Restored after each case, so one case's fake back end does not answer the next case.
        restoreFunctions();
    }

    // No camera at all.
    cameras().reset();
    // With an empty camera list, opening ends as cameraNotAvailable with the camera service's own
    // message.
    cameras().cameraList.clear();
    auto bloc = makeBloc();
    bloc->add(ScanInitialize{});
    settle(bloc.get());
    EXPECT_EQ(bloc->state(), ScanState(ScanError{Type::cameraNotAvailable, QStringLiteral("No cameras available")}));
    // Capturing without an open camera.
    bloc->add(ScanCapture{});
    settle(bloc.get());
    EXPECT_EQ(bloc->state(), ScanState(ScanError{Type::cameraNotAvailable, QStringLiteral("Camera not initialized")}));
}

TEST_F(ScanBlocTest, ARefusedCaptureShowsTheCooldown)
{
    answerLabels();
    auto bloc = makeBloc([](QList<VisionLabel>) -> QCoro::Task<QList<DictEntry>> { co_return numbered(1); });
    open(bloc.get());
    capture(bloc.get());
    ASSERT_TRUE(std::holds_alternative<ScanSuccess>(bloc->state()));
    // A reset after a result shows the open camera again, with flash off and no cooldown.
    bloc->add(ScanReset{});
    settle(bloc.get());
    EXPECT_EQ(bloc->state(), ScanState(ScanCameraReady{false, 0}));
    // The capture began at the clock's time; later captures are refused with a cooldown.
    const QDateTime began = clock.now;
    // Captures refused during the cooldown show the ready state carrying the remaining seconds:
    // 1500 ms after the first capture shows 1, and 500 ms after shows 2. The clock is set
    // absolutely, so the order of the rows does not matter.
    const struct {
        std::chrono::milliseconds after;
        int cooldown;
    } cases[] = {{1500ms, 1}, {500ms, 2}};
    for (const auto &c : cases) {
        clock.now = began.addMSecs(c.after.count());
        bloc->add(ScanCapture{});
        settle(bloc.get());
        EXPECT_EQ(bloc->state(), ScanState(ScanCameraReady{false, c.cooldown})) << c.after.count();
    }
}

TEST_F(ScanBlocTest, ResetFlashAndDisposeFollowTheCamera)
{
    auto bloc = makeBloc();
    // From the initial state a reset opens the camera; the only state emitted is ready with flash
    // off.
    bloc->add(ScanReset{}); // no camera yet: back to the start (already there), which opens it
    settle(bloc.get());
    EXPECT_EQ(states, (std::vector<ScanState>{ScanCameraReady{false, 0}}));
    EXPECT_TRUE(bloc->isCameraInitialized());
    ASSERT_NE(bloc->cameraController(), nullptr);

    // auto -> always: on; always -> off: off; off -> auto: off.
    for (bool on : {true, false, false}) {
        bloc->add(ScanToggleFlash{});
        settle(bloc.get());
        EXPECT_EQ(bloc->state(), ScanState(ScanCameraReady{on, 0}));
    }
    bloc->add(ScanToggleFlash{});
    settle(bloc.get());
    EXPECT_EQ(bloc->state(), ScanState(ScanCameraReady{true, 0}));
    // A reset with the camera open shows it ready, flash off, whatever its mode.
    bloc->add(ScanReset{});
    settle(bloc.get());
    EXPECT_EQ(bloc->state(), ScanState(ScanCameraReady{false, 0}));
    EXPECT_EQ(bloc->cameraService().flashMode(), camera::FlashMode::always);

    // Disposing returns the holder to its initial state with no controller.
    bloc->add(ScanDisposeCamera{});
    settle(bloc.get());
    EXPECT_EQ(bloc->state(), ScanState(ScanInitial{}));
    EXPECT_FALSE(bloc->isCameraInitialized());
    EXPECT_EQ(bloc->cameraController(), nullptr);
}

TEST_F(ScanBlocTest, LeavingAndComingBackQuicklyEndsReady)
{
    cameras().stopDelay = 200ms;
    auto bloc = makeBloc();
    open(bloc.get());
    // Each round queues a dispose and an initialize without waiting between them. Despite the 200
    // ms release, the holder ends ready each time: one start from opening plus three, and three
    // stops.
    for (int round = 0; round < 3; ++round) {
        bloc->add(ScanDisposeCamera{});
        bloc->add(ScanInitialize{});
        settle(bloc.get());
        EXPECT_EQ(bloc->state(), ScanState(ScanCameraReady{false, 0})) << "round " << round;
        EXPECT_TRUE(bloc->isCameraInitialized()) << "round " << round;
    }
    EXPECT_EQ(cameras().starts, 4);
    EXPECT_EQ(cameras().stops, 3);
}

TEST_F(ScanBlocTest, ClosingReleasesTheCameraAndDeletesThePhotographs)
{
    answerLabels();
    auto bloc = makeBloc([](QList<VisionLabel>) -> QCoro::Task<QList<DictEntry>> { co_return {}; });
    open(bloc.get());
    capture(bloc.get());
    ASSERT_TRUE(std::holds_alternative<ScanNoMatch>(bloc->state()));
    ASSERT_EQ(photos().size(), 1);
    // closeScanner releases the camera, deletes the photographs and marks the holder closed.
    run(bloc->closeScanner());
    EXPECT_TRUE(bloc->isClosed());
    EXPECT_EQ(cameras().stops, 1);
    EXPECT_TRUE(photos().isEmpty());
    // A closed holder ignores further events, so the start count stays at 1.
    bloc->add(ScanInitialize{});
    EXPECT_EQ(cameras().starts, 1) << "a closed holder took an event";
}

} // namespace
