/*
 * Talks to the camera service over a method channel; callCamera sends each request and turns
 * platform errors, or the absence of any camera plug-in, into CameraException. A CameraController
 * must be initialised first: initialize() creates the camera to get its id. invoke() then adds
 * that id to every later call and refuses to run before creation or after dispose(). The
 * controller's state lives in m_value, and valueChanged fires when that state changes. dispose()
 * or the destructor releases the camera on the service side.
 */
#include "packages/camera/camera.h"

#include "engine/method_channel.h"
#include "engine/task_helpers.h"
#include "plugins/channel_names.h"

namespace camera {
namespace {

// The medium case, and any value outside the enum, falls through to "medium".
QString presetName(ResolutionPreset preset)
{
    switch (preset) {
    case ResolutionPreset::low: return QStringLiteral("low");
    case ResolutionPreset::high: return QStringLiteral("high");
    case ResolutionPreset::medium: break;
    }
    return QStringLiteral("medium");
}

QString flashName(FlashMode mode)
{
    switch (mode) {
    case FlashMode::off: return QStringLiteral("off");
    case FlashMode::always: return QStringLiteral("always");
    case FlashMode::torch: return QStringLiteral("torch");
    // auto_ and any out-of-range value map to "auto".
    case FlashMode::auto_: break;
    }
    return QStringLiteral("auto");
}

// Any name other than front or back, including an empty one, counts as external.
CameraLensDirection lensOf(const QString &name)
{
    if (name == QLatin1String("front"))
        return CameraLensDirection::front;
    if (name == QLatin1String("back"))
        return CameraLensDirection::back;
    return CameraLensDirection::external;
}

// The camera channel's answer, its failures turned into CameraException.
QCoro::Task<QVariant> callCamera(QString method, QVariantMap arguments)
{
    // Both starting the call and awaiting it happen inside the try, so failures from either are
    // rewritten.
    try {
        QCoro::Task<QVariant> call = engine::MethodChannel(channels::kCamera).invokeMethod(method, arguments);
        QVariant reply = co_await std::move(call);
        co_return reply;
    } catch (const engine::PlatformException &e) {
        throw CameraException(e.code(), e.message());
    } catch (const engine::MissingPluginException &) {
        throw CameraException(QStringLiteral("cameraUnavailable"), QStringLiteral("No camera service on this computer."));
    }
}

} // namespace

QCoro::Task<QList<CameraDescription>> availableCameras()
{
    // A reply that is not a list gives an empty list; an entry missing its name gives an empty
    // name.
    QCoro::Task<QVariant> call = callCamera(QStringLiteral("availableCameras"), {});
    const QVariant reply = co_await std::move(call);
    QList<CameraDescription> cameras;
    for (const QVariant &entry : reply.toList()) {
        const QVariantMap map = entry.toMap();
        cameras.append({map.value(QStringLiteral("name")).toString(), lensOf(map.value(QStringLiteral("lensDirection")).toString())});
    }
    co_return cameras;
}

CameraController::CameraController(CameraDescription description, ResolutionPreset preset, bool enableAudio, ImageFormatGroup imageFormatGroup)
    : m_description(std::move(description))
    , m_preset(preset)
    , m_enableAudio(enableAudio)
    , m_imageFormatGroup(imageFormatGroup)
{
}

CameraController::~CameraController()
{
    // A camera still open is released all the same.
    if (m_cameraId >= 0 && !m_disposed) {
        QVariantMap arguments{{QStringLiteral("cameraId"), m_cameraId}};
        engine::startDetached(callCamera(QStringLiteral("dispose"), arguments), QStringLiteral("camera release"));
    }
}

QCoro::Task<QVariant> CameraController::invoke(QString method, QVariantMap arguments) const
{
    if (m_disposed)
        throw CameraException(QStringLiteral("Disposed"), QStringLiteral("The camera was released."));
    if (m_cameraId < 0)
        throw CameraException(QStringLiteral("Uninitialized"), QStringLiteral("The camera is not initialised."));
    // The controller's id replaces any cameraId the caller put in arguments.
    arguments.insert(QStringLiteral("cameraId"), m_cameraId);
    return callCamera(std::move(method), std::move(arguments));
}

QCoro::Task<> CameraController::initialize()
{
    if (m_disposed)
        throw CameraException(QStringLiteral("Disposed"), QStringLiteral("The camera was released."));
    QVariantMap options{{QStringLiteral("cameraName"), m_description.name},
                        {QStringLiteral("resolutionPreset"), presetName(m_preset)},
                        {QStringLiteral("enableAudio"), m_enableAudio},
                        {QStringLiteral("imageFormatGroup"), m_imageFormatGroup == ImageFormatGroup::jpeg ? QStringLiteral("jpeg") : QStringLiteral("unknown")}};
    QCoro::Task<QVariant> creating = callCamera(QStringLiteral("create"), options);
    const QVariant created = co_await std::move(creating);
    // A reply without cameraId reads as 0.
    m_cameraId = created.toMap().value(QStringLiteral("cameraId")).toLongLong();
    QCoro::Task<QVariant> starting = invoke(QStringLiteral("initialize"), {});
    const QVariantMap started = (co_await std::move(starting)).toMap();
    m_value.previewSize = QSize(started.value(QStringLiteral("previewWidth")).toInt(), started.value(QStringLiteral("previewHeight")).toInt());
    // dispose() may have run while the calls above were awaited; in that case the controller stays
    // uninitialised.
    m_value.isInitialized = !m_disposed;
    emit valueChanged();
}

QCoro::Task<XFile> CameraController::takePicture()
{
    // This checks the initialised flag, which invoke alone does not, so a camera that is created
    // but not yet started is refused here.
    if (!m_value.isInitialized)
        throw CameraException(QStringLiteral("Uninitialized"), QStringLiteral("The camera is not initialised."));
    QCoro::Task<QVariant> taking = invoke(QStringLiteral("takePicture"), {});
    const QVariant path = co_await std::move(taking);
    co_return XFile{path.toString()};
}

QCoro::Task<> CameraController::setFlashMode(FlashMode mode)
{
    QVariantMap arguments{{QStringLiteral("mode"), flashName(mode)}};
    QCoro::Task<QVariant> setting = invoke(QStringLiteral("setFlashMode"), arguments);
    co_await std::move(setting);
    // The mode is recorded only after the service accepted it; a failed call leaves m_value
    // unchanged.
    m_value.flashMode = mode;
    emit valueChanged();
}

QCoro::Task<> CameraController::dispose()
{
    if (m_disposed)
        co_return;
    // The controller is marked disposed before any await, so a second call returns at once and
    // invoke refuses further requests.
    m_disposed = true;
    const bool wasInitialized = m_value.isInitialized;
    m_value.isInitialized = false;
    if (wasInitialized)
        emit valueChanged();
    // A camera that was never created has nothing to release on the service side.
    if (m_cameraId < 0)
        co_return;
    QVariantMap arguments{{QStringLiteral("cameraId"), m_cameraId}};
    QCoro::Task<QVariant> releasing = callCamera(QStringLiteral("dispose"), arguments);
    // This calls callCamera directly because invoke refuses every call once m_disposed is set.
    co_await std::move(releasing);
}

std::unique_ptr<engine::EventSubscription> CameraController::listenToPreview(std::function<void(const QVariantMap &)> onFrame) const
{
    if (!m_value.isInitialized)
        return nullptr;
    try {
        QVariantMap arguments{{QStringLiteral("cameraId"), m_cameraId}};
        return engine::EventChannel(channels::kCameraPreview).listen(arguments, [onFrame = std::move(onFrame)](const QVariant &frame) { onFrame(frame.toMap()); });
    } catch (const engine::MissingPluginException &) {
        return nullptr;
    }
}

} // namespace camera
