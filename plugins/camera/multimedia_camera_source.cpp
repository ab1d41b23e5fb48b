/*
 * Serves the computer's cameras through Qt Multimedia. A source lists the video inputs by id and
 * lens position, and opens one as a camera whose capture session ties a QCamera, a still-image
 * capture and a video sink together. Starting picks the video format nearest the preset's height,
 * then waits up to ten seconds for the camera to turn active or report an error. A picture waits
 * the same way for its own request to be saved or to fail. Both waits run on an Outcome that
 * settles once, so a second signal changes nothing. Preview frames pass on only while running, and
 * at most once per interval.
 */
#include "plugins/camera/multimedia_camera_source.h"

#include <QCamera>
#include <QCameraDevice>
#include <QElapsedTimer>
#include <QFile>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

#include <qcoro/qcorosignal.h>

#include <unistd.h>

namespace plugins::camera {
namespace {

using detail::Outcome;

// Both waits end with a timeout text when their Outcome has not settled by then.
constexpr std::chrono::seconds kStartLimit{10};
constexpr std::chrono::seconds kCaptureLimit{10};
// Preview frames are passed on at most this often.
constexpr qint64 kFrameIntervalMs = 66;

// The height a resolution preset asks for.
int presetHeight(const QString &preset)
{
    // Matches are exact and case-sensitive, so any other text, "Medium" included, gets 480.
    if (preset == QLatin1String("low"))
        return 240;
    if (preset == QLatin1String("high"))
        return 720;
    if (preset == QLatin1String("veryHigh"))
        return 1080;
    if (preset == QLatin1String("ultraHigh") || preset == QLatin1String("max"))
        return 2160;
    return 480; // "medium"
}

// Returns the outcome's error text, which is empty on success, or tooLong when the limit passes
// unsettled. The QPointer tells whether the outcome was destroyed while this was suspended.
QCoro::Task<QString> waitFor(Outcome *outcome, std::chrono::milliseconds limit, QString tooLong)
{
    QPointer<Outcome> guard(outcome);
    // An outcome that settled already has emitted settled and will not emit it again, so waiting
    // on the signal would always run to the limit.
    if (!outcome->isSettled()) {
        auto waiting = qCoro(outcome, &Outcome::settled, limit);
        co_await std::move(waiting);
    }
    if (!guard)
        co_return QStringLiteral("The camera went away.");
    if (!guard->isSettled())
        co_return tooLong;
    co_return guard->error();
}

class MultimediaCamera : public CameraDevice {
public:
    // Frames reach the sink's videoFrameChanged through the session. Still pictures go through
    // m_capture as JPEG files.
    MultimediaCamera(const QCameraDevice &device, QString preset)
        : m_device(device)
        , m_preset(std::move(preset))
    {
        m_session.setCamera(&m_camera);
        m_session.setImageCapture(&m_capture);
        m_session.setVideoSink(&m_sink);
        m_capture.setFileFormat(QImageCapture::JPEG);
        m_camera.setCameraDevice(device);
        connect(&m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
            // Frames are dropped while not running or within the interval of the last passed
            // frame. For frames at 0, 30 and 70 ms, the first passes because the timer is not yet
            // valid, 30 is dropped (30 < 66), and 70 passes.
            if (!m_running || (m_sinceFrame.isValid() && m_sinceFrame.elapsed() < kFrameIntervalMs))
                return;
            // The timer restarts before conversion, so a frame that converts to a null image still
            // uses up the interval.
            m_sinceFrame.start();
            const QImage image = frame.toImage();
            if (!image.isNull())
                emit frameReady(image);
        });
    }

    QCoro::Task<QSize> start() override
    {
        // The format nearest to the preset's height.
        const int wanted = presetHeight(m_preset);
        QCameraFormat best;
        // Picks the smallest height distance. For wanted 720 and formats of 480, 720 and 1080, the
        // distances are 240, 0 and 360, so 720 wins. The comparison is strict, so a tie keeps the
        // earlier format. With no formats, best stays null, no format is set, and an empty QSize
        // is returned.
        for (const QCameraFormat &format : m_device.videoFormats()) {
            if (best.isNull() || std::abs(format.resolution().height() - wanted) < std::abs(best.resolution().height() - wanted))
                best = format;
        }
        if (!best.isNull())
            m_camera.setCameraFormat(best);
        // The outcome lives in the coroutine frame and is the context of both connections. It is
        // disconnected explicitly after the wait.
        Outcome outcome;
        const auto active = connect(&m_camera, &QCamera::activeChanged, &outcome, [&outcome](bool on) {
            if (on)
                outcome.settle();
        });
        const auto failed = connect(&m_camera, &QCamera::errorOccurred, &outcome, [&outcome](QCamera::Error, const QString &text) {
            outcome.settle(text.isEmpty() ? QStringLiteral("The camera could not be started.") : text);
        });
        m_camera.start();
        // A camera that is already active right after start() may send no later activeChanged, so
        // it is settled here.
        if (m_camera.isActive())
            outcome.settle();
        QCoro::Task<QString> waiting = waitFor(&outcome, kStartLimit, QStringLiteral("The camera did not start in time."));
        const QString error = co_await std::move(waiting);
        disconnect(active);
        disconnect(failed);
        // On an error or a timeout the camera is stopped and m_running stays false, so frames keep
        // being dropped.
        if (!error.isEmpty()) {
            m_camera.stop();
            throw CameraError(QStringLiteral("CameraAccess"), error);
        }
        m_running = true;
        co_return best.isNull() ? QSize() : best.resolution();
    }

    QCoro::Task<> takePicture(QString filePath) override
    {
        if (!m_running)
            throw CameraError(QStringLiteral("Uninitialized"), QStringLiteral("The camera is not started."));
        if (!m_capture.isReadyForCapture())
            throw CameraError(QStringLiteral("captureAlreadyActive"), QStringLiteral("The camera is not ready to take a picture."));
        Outcome outcome;
        // The lambdas hold id by reference because captureToFile assigns it only after they are
        // connected. The failure handler also accepts -1, the id of errors tied to no request.
        int id = -1;
        const auto saved = connect(&m_capture, &QImageCapture::imageSaved, &outcome, [&outcome, &id](int savedId, const QString &) {
            if (savedId == id)
                outcome.settle();
        });
        const auto failed = connect(&m_capture, &QImageCapture::errorOccurred, &outcome, [&outcome, &id](int failedId, QImageCapture::Error, const QString &text) {
            if (failedId == id || failedId == -1)
                outcome.settle(text.isEmpty() ? QStringLiteral("The picture could not be taken.") : text);
        });
        // A negative id means the request was refused at once. The capture's own error string is
        // used when it has one.
        id = m_capture.captureToFile(filePath);
        if (id < 0)
            outcome.settle(m_capture.errorString().isEmpty() ? QStringLiteral("The picture could not be taken.") : m_capture.errorString());
        QCoro::Task<QString> waiting = waitFor(&outcome, kCaptureLimit, QStringLiteral("The camera did not take the picture in time."));
        const QString error = co_await std::move(waiting);
        disconnect(saved);
        disconnect(failed);
        if (!error.isEmpty())
            throw CameraError(QStringLiteral("captureFailure"), error);
        // Even a reported save must leave a file at the path.
        if (!QFile::exists(filePath))
            throw CameraError(QStringLiteral("captureFailure"), QStringLiteral("The camera saved no picture."));
    }

    void setFlashMode(FlashMode mode) override
    {
        const bool torch = mode == FlashMode::Torch;
        if (torch && !m_camera.isTorchModeSupported(QCamera::TorchOn))
            throw CameraError(QStringLiteral("setFlashModeFailed"), QStringLiteral("This camera has no torch."));
        // Always maps to FlashOn. For Torch the flash value is computed but not used.
        const QCamera::FlashMode flash = mode == FlashMode::Off ? QCamera::FlashOff : mode == FlashMode::Auto ? QCamera::FlashAuto : QCamera::FlashOn;
        // Off is never checked for support. Auto without a flash returns before the torch or flash
        // is touched.
        if (!torch && mode != FlashMode::Off && !m_camera.isFlashModeSupported(flash)) {
            // Auto on a camera without a flash simply never flashes.
            if (mode == FlashMode::Auto)
                return;
            throw CameraError(QStringLiteral("setFlashModeFailed"), QStringLiteral("This camera has no flash."));
        }
        // When a torch exists, it is switched on for Torch and off for every other mode. Torch
        // leaves the flash mode as it was.
        if (m_camera.isTorchModeSupported(QCamera::TorchOn))
            m_camera.setTorchMode(torch ? QCamera::TorchOn : QCamera::TorchOff);
        if (!torch)
            m_camera.setFlashMode(flash);
    }

    QCoro::Task<> stop() override
    {
        // Cleared before stopping, so frames that arrive during the stop are dropped.
        m_running = false;
        m_camera.stop();
        co_return;
    }

private:
    // Kept so that start can look through this device's video formats.
    QCameraDevice m_device;
    QString m_preset;
    QCamera m_camera;
    QImageCapture m_capture;
    QVideoSink m_sink;
    QMediaCaptureSession m_session;
    // Stays invalid until the first passed frame, so that frame always goes through.
    QElapsedTimer m_sinceFrame;
    bool m_running = false;
};

// Any position other than back or front reports External.
LensDirection lensOf(const QCameraDevice &device)
{
    switch (device.position()) {
    case QCameraDevice::BackFace: return LensDirection::Back;
    case QCameraDevice::FrontFace: return LensDirection::Front;
    default: return LensDirection::External;
    }
}

class MultimediaSource : public CameraSource {
public:
    QList<CameraInfo> cameras() override
    {
        QList<CameraInfo> out;
        // Names are the device ids decoded as UTF-8, the same form that open compares against.
        for (const QCameraDevice &device : QMediaDevices::videoInputs())
            out.append({QString::fromUtf8(device.id()), lensOf(device)});
        return out;
    }

    std::unique_ptr<CameraDevice> open(const QString &name, const QString &preset) override
    {
        // The inputs are looked up again here, so a camera removed since cameras() throws
        // CameraError.
        for (const QCameraDevice &device : QMediaDevices::videoInputs()) {
            if (QString::fromUtf8(device.id()) == name)
                return std::make_unique<MultimediaCamera>(device, preset);
        }
        throw CameraError(QStringLiteral("CameraAccess"), QStringLiteral("No camera named \"%1\".").arg(name));
    }

    bool hasReadableCamera() override
    {
        for (const QCameraDevice &device : QMediaDevices::videoInputs()) {
            // Device files (as on Linux) must be readable by this user; other ids are
            // the platform's own business.
            const QByteArray id = device.id();
            // An id such as "/dev/video0" counts only when this user can read it. An id not
            // starting with '/' counts at once. No inputs gives false.
            if (!id.startsWith('/') || ::access(id.constData(), R_OK) == 0)
                return true;
        }
        return false;
    }
};

} // namespace

std::shared_ptr<CameraSource> multimediaCameraSource()
{
    // A function-local static makes one source per process on the first call, and every caller
    // shares it.
    static std::shared_ptr<CameraSource> source = std::make_shared<MultimediaSource>();
    return source;
}

} // namespace plugins::camera
