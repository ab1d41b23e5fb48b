// The scanner's camera: choosing and opening a camera (the back one when there is one),
// taking a photograph at most once every two seconds into the private temporary folder
// as "scan_<milliseconds>.jpg", the flash, and deleting those photographs again.
#pragma once

#include "packages/camera/camera.h"

#include <QDateTime>
#include <QObject>
#include <coroutine>
#include <vector>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

class CameraServiceException : public std::runtime_error {
public:
    explicit CameraServiceException(QString message)
        : std::runtime_error(message.toStdString())
        , message(std::move(message))
    {
    }
    QString message;
    // "CameraServiceException: " + message.
    QString toString() const { return QStringLiteral("CameraServiceException: ") + message; }
};

namespace camera_service_detail {
// Counts the camera's releases and openings under way; an opening waits until none is
// left. Each waiter is resumed once, from the event loop, after the next change.
class Busy : public QObject {
public:
    int releases = 0;
    bool opening = false;
    bool isIdle() const { return releases == 0 && !opening; }
    void changed()
    {
        std::vector<std::coroutine_handle<>> waiting = std::move(m_waiting);
        m_waiting.clear();
        for (std::coroutine_handle<> handle : waiting)
            QMetaObject::invokeMethod(this, [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
    // co_await busy->nextChange();
    auto nextChange()
    {
        struct Awaiter {
            Busy *busy;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> handle) { busy->m_waiting.push_back(handle); }
            void await_resume() const noexcept {}
        };
        return Awaiter{this};
    }

private:
    std::vector<std::coroutine_handle<>> m_waiting;
};
} // namespace camera_service_detail

class CameraService {
public:
    using Clock = std::function<QDateTime()>;
    // The folder the photographs go to; the platform's temporary folder by default.
    using Folder = std::function<QCoro::Task<QString>()>;

    static constexpr qint64 kCooldownMicroseconds = 2'000'000;

    explicit CameraService(Clock clock = {}, Folder temporaryFolder = {});
    ~CameraService();

    // Opens a camera. A release or an opening under way is waited for first, so that
    // leaving and coming back quickly ends with an open camera.
    QCoro::Task<> initialize();
    bool isInitialized() const;
    bool canCapture() const;
    int getRemainingCooldown() const;
    // The stored photograph's path; nothing when the throttle or a running capture
    // refused it. Throws CameraServiceException when the camera is not open, and the
    // camera's own failure otherwise.
    QCoro::Task<std::optional<QString>> captureImage();
    std::optional<camera::FlashMode> flashMode() const;
    QCoro::Task<> toggleFlash();
    // Releases the camera at once, without waiting.
    void stop();
    QCoro::Task<> dispose();
    // Deletes the photographs "scan_<digits>.jpg" of the temporary folder (regular
    // files only: a link of that name is left alone).
    QCoro::Task<> cleanupTempImages();

    // The open camera, for the preview; null when closed.
    std::shared_ptr<camera::CameraController> controller() const { return m_controller; }
    bool isDisposing() const { return m_disposing; }

    // Whether a file name is one of the photographs this service writes.
    static bool isScanPhotoName(const QString &fileName);

private:
    bool throttleAllows() const;
    qint64 microsecondsSinceLastCapture() const;

    QCoro::Task<> release(std::shared_ptr<camera::CameraController> controller);

    Clock m_clock;
    Folder m_folder;
    std::shared_ptr<camera::CameraController> m_controller;
    std::optional<QList<camera::CameraDescription>> m_cameras;
    bool m_initialized = false;
    bool m_disposing = false;
    std::optional<QDateTime> m_lastCapture;
    bool m_capturing = false;
    std::shared_ptr<camera_service_detail::Busy> m_busy = std::make_shared<camera_service_detail::Busy>();
    // Cleared when the service goes: its coroutines still running then stop touching it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
