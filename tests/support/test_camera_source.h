// A camera source for tests: chosen cameras and lens directions, fixture frames sent
// while a camera runs, the picture a capture writes, and failures on demand (opening,
// capturing, setting the flash), with slow releases to test quick comings and goings.
#pragma once

#include "plugins/camera/camera_source.h"

#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <optional>

namespace test_camera {

using plugins::camera::CameraError;
using plugins::camera::CameraInfo;
using plugins::camera::FlashMode;
using plugins::camera::LensDirection;

// Declared ahead because each TestCamera keeps a pointer to the source that made it and reads the
// source's settings at every call.
class TestCameraSource;

// One opened camera. It keeps no settings of its own, so a change to the source's fields between
// calls (a failure set, new frames) takes effect on a camera already open.
class TestCamera : public plugins::camera::CameraDevice {
public:
    TestCamera(TestCameraSource *source, QString name)
        : m_source(source)
        , m_name(std::move(name))
    {
        // While the camera runs, the timer sends the next fixture frame every 30 ms.
        m_frames.setInterval(30);
        QObject::connect(&m_frames, &QTimer::timeout, this, [this] { sendFrame(); });
    }

    QCoro::Task<QSize> start() override;
    QCoro::Task<> takePicture(QString filePath) override;
    void setFlashMode(FlashMode mode) override;
    QCoro::Task<> stop() override;

    const QString &name() const { return m_name; }
    bool isRunning() const { return m_running; }

private:
    void sendFrame();

    TestCameraSource *m_source;
    QString m_name;
    QTimer m_frames;
    int m_nextFrame = 0;
    bool m_running = false;
};

class TestCameraSource : public plugins::camera::CameraSource {
public:
    QList<CameraInfo> cameras() override { return cameraList; }

    // Records every name and preset asked for, including ones that fail, so tests can check what
    // was opened; a name not in cameraList throws CameraError "CameraAccess".
    std::unique_ptr<plugins::camera::CameraDevice> open(const QString &name, const QString &preset) override
    {
        opened << name;
        presets << preset;
        for (const CameraInfo &info : cameraList)
            if (info.name == name) {
                auto camera = std::make_unique<TestCamera>(this, name);
                // last is a QPointer, so it turns null when the camera is deleted.
                last = camera.get();
                return camera;
            }
        throw CameraError(QStringLiteral("CameraAccess"), QStringLiteral("no camera ") + name);
    }

    // Needs both the permission and at least one camera in the list.
    bool hasReadableCamera() override { return readable && !cameraList.isEmpty(); }

    // Back to one back camera with a grey frame, nothing failing.
    void reset()
    {
        cameraList = {{QStringLiteral("test-back"), LensDirection::Back}};
        // One null frame, which frameOr turns into grey.
        frames = {QImage()};
        picture = QImage();
        readable = true;
        startFailure.reset();
        captureFailure.reset();
        flashFailure.reset();
        startDelay = std::chrono::milliseconds(0);
        stopDelay = std::chrono::milliseconds(0);
        opened.clear();
        presets.clear();
        flashModes.clear();
        stops = 0;
        starts = 0;
        last = nullptr;
    }

    TestCameraSource() { reset(); }

    QList<CameraInfo> cameraList;
    QList<QImage> frames;             // sent in turn while a camera runs (null: grey)
    QImage picture;                   // what a capture writes (null: the current frame)
    bool readable = true;             // the permission's answer
    std::optional<CameraError> startFailure, captureFailure, flashFailure;
    std::chrono::milliseconds startDelay{0}, stopDelay{0};

    QStringList opened;
    QStringList presets;
    QList<FlashMode> flashModes;
    int starts = 0;
    int stops = 0;
    QPointer<TestCamera> last;
};

// A null image stands for a 320x240 frame of grey (90, 90, 90).
inline QImage frameOr(const QImage &image)
{
    if (!image.isNull())
        return image;
    QImage grey(320, 240, QImage::Format_RGB32);
    grey.fill(QColor(90, 90, 90));
    return grey;
}

inline QCoro::Task<QSize> TestCamera::start()
{
    // Counted before the delay and before the failure check, so a start that fails still counts.
    ++m_source->starts;
    if (m_source->startDelay.count() > 0)
        co_await QCoro::sleepFor(m_source->startDelay);
    if (m_source->startFailure)
        throw *m_source->startFailure;
    m_running = true;
    m_frames.start();
    sendFrame();
    // Returns the size of the first frame; with frames empty, value(0) gives a null image and so
    // 320x240.
    co_return frameOr(m_source->frames.value(0)).size();
}

inline void TestCamera::sendFrame()
{
    // Frames go round in turn: with three frames the camera sends 0, 1, 2, 0 and so on; with none
    // it sends nothing.
    if (!m_running || m_source->frames.isEmpty())
        return;
    emit frameReady(frameOr(m_source->frames.at(m_nextFrame++ % m_source->frames.size())));
}

inline QCoro::Task<> TestCamera::takePicture(QString filePath)
{
    if (m_source->captureFailure)
        throw *m_source->captureFailure;
    // Uses the fixed picture if one is set, else the first frame (grey if null), and writes it as
    // JPEG at quality 92; a file that cannot be written throws "captureFailure".
    const QImage shot = m_source->picture.isNull() ? frameOr(m_source->frames.value(0)) : m_source->picture;
    if (!shot.save(filePath, "JPEG", 92))
        throw CameraError(QStringLiteral("captureFailure"), QStringLiteral("could not write ") + filePath);
    co_return;
}

inline void TestCamera::setFlashMode(FlashMode mode)
{
    // A failing mode is thrown before it is recorded, so flashModes lists only the modes that were
    // accepted.
    if (m_source->flashFailure)
        throw *m_source->flashFailure;
    m_source->flashModes << mode;
}

inline QCoro::Task<> TestCamera::stop()
{
    // Frames stop at once, before any delay, so a slow release sends nothing more.
    m_running = false;
    m_frames.stop();
    // The camera may be deleted while the release waits. The source lasts the whole program, so it
    // is kept in a local and the count after the wait does not go through the camera.
    TestCameraSource *source = m_source;
    if (source->stopDelay.count() > 0)
        co_await QCoro::sleepFor(source->stopDelay);
    // Counted only after the delay, so a test can see a release that is still under way.
    ++source->stops;
}

// The one test source of a test program, and the same as a plug-in's source.
inline TestCameraSource &cameras()
{
    // Made once and never deleted, so it outlives every camera and plug-in of the program.
    static auto *source = new TestCameraSource;
    return *source;
}

inline std::shared_ptr<plugins::camera::CameraSource> sharedCameras()
{
    // The deleter does nothing: a plug-in letting go of its shared pointer leaves the single
    // source in place.
    return std::shared_ptr<plugins::camera::CameraSource>(&cameras(), [](plugins::camera::CameraSource *) {});
}

} // namespace test_camera
