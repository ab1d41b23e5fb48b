/*
 * Wraps one camera controller in a lifecycle that keeps openings and releases from overlapping.
 * initialize waits on the shared Busy counter until no release or opening is under way, picks the
 * back camera or else the first, and counts as open only if the controller it started is still the
 * current one. stop and dispose hand the controller to release, which disposes it and signals Busy
 * so that a waiting opening resumes. captureImage uses the injected clock to allow one photograph
 * per kCooldownMicroseconds, and copies each one into the folder given by the injected Folder
 * function. Coroutines hold copies of m_alive and m_busy, so they can finish after the service is
 * destroyed without touching it.
 */
#include "lib/object_scanner/services/camera_service.h"

#include "engine/task_helpers.h"
#include "packages/path_provider/path_provider.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Default Folder: asks the path provider for the platform temporary directory and returns its
// answer unchanged.
QCoro::Task<QString> platformTemporaryFolder()
{
    QCoro::Task<QString> asking = path_provider::getTemporaryDirectory();
    QString folder = co_await std::move(asking);
    co_return folder;
}

} // namespace

// Empty clock or folder functions fall back to the current local time and the platform temporary
// folder, so a caller can replace either one or both.
CameraService::CameraService(Clock clock, Folder temporaryFolder)
    : m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); }))
    , m_folder(temporaryFolder ? std::move(temporaryFolder) : Folder(platformTemporaryFolder))
{
}

// stop hands any open controller to a detached release before m_alive is cleared; coroutines still
// running see the false flag when they next resume and return without touching members.
CameraService::~CameraService()
{
    stop();
    *m_alive = false;
}

// Releases the controller and waits for it; a failure is only logged. Counted, so that
// an opening can wait for it. Touches nothing of the service but the shared counter.
QCoro::Task<> CameraService::release(std::shared_ptr<camera::CameraController> controller)
{
    // Keeps its own reference to Busy, so the decrement and the changed() wake-up below still work
    // if the service is destroyed while dispose() is awaited.
    std::shared_ptr<camera_service_detail::Busy> busy = m_busy;
    ++busy->releases;
    // A failed dispose is swallowed, so the counter always comes back down and a waiting
    // initialize is woken either way.
    try {
        co_await controller->dispose();
    } catch (const std::exception &e) {
        qDebug().noquote() << "camera release failed:" << e.what();
    }
    --busy->releases;
    busy->changed();
}

bool CameraService::isScanPhotoName(const QString &fileName)
{
    // Matches only names the capture path writes, such as "scan_1712345678901.jpg"; "scan_.jpg",
    // "scan_12.png" and names with a folder part do not match.
    static const QRegularExpression pattern(QStringLiteral("^scan_[0-9]+\\.jpg$"));
    return pattern.match(fileName).hasMatch();
}

QCoro::Task<> CameraService::initialize()
{
    // Local copies, because every co_await below may resume after the service is gone.
    const std::shared_ptr<bool> alive = m_alive;
    std::shared_ptr<camera_service_detail::Busy> busy = m_busy;
    if (isInitialized())
        co_return;
    // A release (or another opening) under way ends first.
    while (*alive && (m_disposing || !busy->isIdle())) {
        co_await busy->nextChange();
    }
    // Another opening may have succeeded while this one waited; returning here avoids opening
    // twice.
    if (!*alive || isInitialized())
        co_return;
    // Marks an opening under way so that other initialize calls wait; opened() clears the mark and
    // wakes them, and each return and catch path below calls it.
    busy->opening = true;
    const auto opened = [&busy] {
        busy->opening = false;
        busy->changed();
    };
    // A controller still held while isInitialized is false is released and awaited before a new
    // one is made.
    if (m_controller) {
        QCoro::Task<> releasing = release(std::move(m_controller));
        m_controller.reset();
        co_await std::move(releasing);
        if (!*alive) {
            opened();
            co_return;
        }
    }
    try {
        QCoro::Task<QList<camera::CameraDescription>> listing = camera::availableCameras();
        QList<camera::CameraDescription> cameras = co_await std::move(listing);
        if (!*alive) {
            opened();
            co_return;
        }
        // Stored even when empty; the throw below then goes through catch (...), which clears
        // state and rethrows.
        m_cameras = cameras;
        if (cameras.isEmpty())
            throw CameraServiceException(QStringLiteral("No cameras available"));
        // Back-facing is preferred: with [front, back] the loop picks back, and with only [front]
        // the first stays chosen.
        camera::CameraDescription chosen = cameras.first();
        for (const camera::CameraDescription &description : cameras) {
            if (description.lensDirection == camera::CameraLensDirection::back) {
                chosen = description;
                break;
            }
        }
        auto controller = std::make_shared<camera::CameraController>(chosen, camera::ResolutionPreset::medium, false, camera::ImageFormatGroup::jpeg);
        // Stored before its start is awaited, so stop() or dispose() can take it away meanwhile;
        // the pointer comparison after the await detects that.
        m_controller = controller;
        QCoro::Task<> starting = controller->initialize();
        co_await std::move(starting);
        // A stop or a release during the opening (or the service gone) leaves it closed.
        if (!*alive || m_controller != controller) {
            opened();
            // This controller is no longer wanted, so it is released in the background and this
            // call does not wait for the disposal.
            engine::startDetached(release(controller), QStringLiteral("camera release"));
            co_return;
        }
        m_initialized = true;
        opened();
    } catch (const camera::CameraException &e) {
        opened();
        if (*alive) {
            m_initialized = false;
            m_controller.reset();
        }
        throw CameraServiceException(QStringLiteral("Camera error: ") + e.description);
    } catch (...) {
        opened();
        if (*alive) {
            m_initialized = false;
            m_controller.reset();
        }
        throw;
    }
}

bool CameraService::isInitialized() const
{
    // Open only when the flag, the controller and the controller's own reported state agree, and
    // no dispose is running.
    return m_initialized && !m_disposing && m_controller && m_controller->value().isInitialized;
}

qint64 CameraService::microsecondsSinceLastCapture() const
{
    // Milliseconds from the last capture to now, scaled to microseconds; callers check that
    // m_lastCapture is set before calling.
    return m_lastCapture->msecsTo(m_clock()) * 1000;
}

bool CameraService::throttleAllows() const
{
    return !m_lastCapture || microsecondsSinceLastCapture() >= kCooldownMicroseconds;
}

bool CameraService::canCapture() const
{
    if (m_capturing || m_disposing)
        return false;
    return throttleAllows();
}

int CameraService::getRemainingCooldown() const
{
    if (!m_lastCapture)
        return 0;
    // Rounds up to whole seconds: 1,500,000 µs left gives 1 + 1 = 2, and 999,999 µs gives 1.
    const qint64 remaining = kCooldownMicroseconds - microsecondsSinceLastCapture();
    if (remaining < 0)
        return 0;
    return int(remaining / 1'000'000) + 1;
}

QCoro::Task<std::optional<QString>> CameraService::captureImage()
{
    if (!isInitialized())
        throw CameraServiceException(QStringLiteral("Camera not initialized"));
    // A refusal rather than an error: a capture already in flight, or a cooldown not yet over,
    // returns nullopt.
    if (m_capturing || !throttleAllows())
        co_return std::nullopt;
    const std::shared_ptr<bool> alive = m_alive;
    m_capturing = true;
    m_lastCapture = m_clock();
    try {
        std::shared_ptr<camera::CameraController> controller = m_controller;
        QCoro::Task<camera::XFile> taking = controller->takePicture();
        const camera::XFile picture = co_await std::move(taking);
        if (!*alive)
            throw CameraServiceException(QStringLiteral("Camera not initialized"));
        QCoro::Task<QString> asking = m_folder();
        const QString folder = co_await std::move(asking);
        if (!*alive)
            throw CameraServiceException(QStringLiteral("Camera not initialized"));
        // Named by the clock's milliseconds at copy time; an existing file with that name is
        // removed first, because QFile::copy does not overwrite.
        const QString target = folder + QStringLiteral("/scan_") + QString::number(m_clock().toMSecsSinceEpoch()) + QStringLiteral(".jpg");
        QFile::remove(target);
        if (!QFile::copy(picture.path, target))
            throw std::runtime_error(QStringLiteral("The photograph could not be stored at %1").arg(target).toStdString());
        // Deletes the camera's original after the copy, unless both paths resolve to the same
        // file.
        if (QFileInfo(picture.path).absoluteFilePath() != QFileInfo(target).absoluteFilePath())
            QFile::remove(picture.path);
        m_capturing = false;
        co_return target;
    } catch (...) {
        // m_capturing is reset on failure too, but only while the service exists; m_lastCapture
        // stays set, so a failed shot still starts the cooldown.
        if (*alive)
            m_capturing = false;
        throw;
    }
}

std::optional<camera::FlashMode> CameraService::flashMode() const
{
    if (!m_controller)
        return std::nullopt;
    return m_controller->value().flashMode;
}

QCoro::Task<> CameraService::toggleFlash()
{
    if (!isInitialized())
        co_return;
    camera::FlashMode next = camera::FlashMode::off;
    // Cycles off → auto → always → off; torch, which this cycle never sets itself, also goes to
    // off.
    switch (m_controller->value().flashMode) {
    case camera::FlashMode::off: next = camera::FlashMode::auto_; break;
    case camera::FlashMode::auto_: next = camera::FlashMode::always; break;
    case camera::FlashMode::always:
    case camera::FlashMode::torch: next = camera::FlashMode::off; break;
    }
    // The local copy keeps the controller alive across the await, even if stop() clears the
    // member.
    std::shared_ptr<camera::CameraController> controller = m_controller;
    QCoro::Task<> setting = controller->setFlashMode(next);
    co_await std::move(setting);
}

void CameraService::stop()
{
    // Cleared before the hand-off, so isInitialized is false at once while the disposal finishes
    // in the background.
    m_initialized = false;
    if (m_controller)
        engine::startDetached(release(std::move(m_controller)), QStringLiteral("camera release"));
    m_controller.reset();
}

QCoro::Task<> CameraService::dispose()
{
    // A second call while one is running, or a call with nothing open, returns at once without
    // waiting.
    if (m_disposing || !m_controller)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    // m_disposing blocks captures and makes initialize wait until the release ends.
    m_disposing = true;
    m_initialized = false;
    QCoro::Task<> releasing = release(std::move(m_controller));
    m_controller.reset();
    co_await std::move(releasing);
    if (!*alive)
        co_return;
    m_disposing = false;
    // A second wake-up is needed: release's own changed() ran while m_disposing was still set, so
    // a waiting initialize went back to waiting and must check again now.
    m_busy->changed();
}

QCoro::Task<> CameraService::cleanupTempImages()
{
    try {
        QCoro::Task<QString> asking = m_folder();
        const QString folder = co_await std::move(asking);
        // Our own names only, and never through a link: a link named like a photograph
        // is left, and so is what it points to.
        const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo &entry : entries) {
            // Only regular files that are not symbolic links and that match isScanPhotoName are
            // deleted; a failed delete is logged and the loop goes on.
            if (!isScanPhotoName(entry.fileName()) || entry.isSymLink() || !entry.isFile())
                continue;
            if (!QFile::remove(entry.filePath()))
                qDebug().noquote() << "could not delete" << entry.filePath();
        }
    } catch (const std::exception &e) {
        // A failure to look up the folder is logged rather than rethrown.
        qDebug().noquote() << "photograph clean-up ended:" << e.what();
    }
}
