/*
 * Serves the camera channel's method calls and streams preview frames over a second channel, using
 * cameras supplied by a CameraSource. Cameras keeps each open device under an id numbered from 1.
 * create opens a device, initialize starts it, takePicture writes a file, and dispose stops and
 * removes it. A preview listener must subscribe after create, because the id is looked up at the
 * moment of subscribing. Camera errors thrown inside a call become platform exceptions with the
 * same code and description.
 */
#include "plugins/camera/camera_plugin.h"

#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "engine/plugin_registry.h"
#include "plugins/channel_names.h"
#include "plugins/common/plugin_support.h"
#include "plugins/path_provider/path_provider_plugin.h"

#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QVariantMap>

namespace plugins {
namespace {

using camera::CameraDevice;
using camera::CameraError;
using camera::CameraSource;
using camera::FlashMode;
using camera::LensDirection;

// LensDirection::External, and any value outside the enum, both map to "external".
QString lensName(LensDirection lens)
{
    switch (lens) {
    case LensDirection::Front: return QStringLiteral("front");
    case LensDirection::Back: return QStringLiteral("back");
    case LensDirection::External: break;
    }
    return QStringLiteral("external");
}

// Matching is exact and case-sensitive. An unknown name throws invalid-argument, which handle lets
// through unchanged because it is not a CameraError.
FlashMode flashModeOf(const QString &name)
{
    if (name == QLatin1String("off"))
        return FlashMode::Off;
    if (name == QLatin1String("auto"))
        return FlashMode::Auto;
    if (name == QLatin1String("always"))
        return FlashMode::Always;
    if (name == QLatin1String("torch"))
        return FlashMode::Torch;
    throw engine::PlatformException(QStringLiteral("invalid-argument"), QStringLiteral("Unknown flash mode \"%1\".").arg(name));
}

// The open cameras by id, and who watches their preview.
class Cameras {
public:
    explicit Cameras(std::shared_ptr<CameraSource> source)
        : m_source(std::move(source))
    {
    }

    QCoro::Task<QVariant> handle(engine::MethodCall call)
    {
        // The dispatch task is awaited inside the try, so a CameraError thrown after a suspension
        // is converted too. Other exceptions pass through untouched.
        try {
            QCoro::Task<QVariant> task = dispatch(std::move(call));
            QVariant result = co_await std::move(task);
            co_return result;
        } catch (const CameraError &error) {
            throw engine::PlatformException(error.code(), error.description());
        }
    }

    void listen(const QVariant &arguments, const std::shared_ptr<engine::EventSink> &sink)
    {
        // A missing or non-numeric id reads as 0, which is never assigned, so it reports "No open
        // camera 0".
        const qint64 id = arguments.toMap().value(QStringLiteral("cameraId")).toLongLong();
        const auto found = m_open.constFind(id);
        if (found == m_open.cend()) {
            sink->error(QStringLiteral("CameraAccess"), QStringLiteral("No open camera %1.").arg(id));
            return;
        }
        // The sink is held weakly, so the connection does not keep a cancelled listener alive. The
        // connection's context is the device itself, so it ends when the device is destroyed. Each
        // listen adds another connection.
        std::weak_ptr<engine::EventSink> weak = sink;
        QObject::connect(found->get(), &CameraDevice::frameReady, found->get(), [weak](const QImage &frame) {
            const auto target = weak.lock();
            if (!target || !target->isActive())
                return;
            // The RGB32 conversion gives four bytes per pixel. A 640x480 frame gives bytesPerLine
            // 2560 and 1,228,800 bytes of data, copied out of the image.
            const QImage rgb = frame.convertToFormat(QImage::Format_RGB32);
            const QByteArray data(reinterpret_cast<const char *>(rgb.constBits()), rgb.sizeInBytes());
            target->success(QVariantMap{{QStringLiteral("width"), rgb.width()},
                                        {QStringLiteral("height"), rgb.height()},
                                        {QStringLiteral("bytesPerLine"), qint64(rgb.bytesPerLine())},
                                        {QStringLiteral("data"), data}});
        });
    }

private:
    // Returns a shared pointer, so a camera that is disposed during a call stays alive until that
    // call finishes.
    std::shared_ptr<CameraDevice> device(const engine::MethodCall &call) const
    {
        const qint64 id = call.argument(QStringLiteral("cameraId")).toLongLong();
        const auto found = m_open.constFind(id);
        if (found == m_open.cend())
            throw engine::PlatformException(QStringLiteral("CameraAccess"), QStringLiteral("No open camera %1.").arg(id));
        return *found;
    }

    QCoro::Task<QVariant> dispatch(engine::MethodCall call)
    {
        const QString &method = call.method;
        if (method == QLatin1String("availableCameras")) {
            QVariantList list;
            for (const camera::CameraInfo &info : m_source->cameras())
                list.append(QVariantMap{{QStringLiteral("name"), info.name}, {QStringLiteral("lensDirection"), lensName(info.lensDirection)}});
            co_return list;
        }
        if (method == QLatin1String("create")) {
            const QString name = requireString(call, QStringLiteral("cameraName"));
            const QString preset = call.argument(QStringLiteral("resolutionPreset")).toString();
            // An empty or absent preset falls back to "medium".
            std::shared_ptr<CameraDevice> opened(m_source->open(name, preset.isEmpty() ? QStringLiteral("medium") : preset));
            // Ids start at 1 and are never reused, even after dispose.
            const qint64 id = ++m_lastId;
            m_open.insert(id, std::move(opened));
            co_return QVariantMap{{QStringLiteral("cameraId"), id}};
        }
        if (method == QLatin1String("initialize")) {
            std::shared_ptr<CameraDevice> camera = device(call);
            QCoro::Task<QSize> starting = camera->start();
            const QSize size = co_await std::move(starting);
            co_return QVariantMap{{QStringLiteral("previewWidth"), size.width()}, {QStringLiteral("previewHeight"), size.height()}};
        }
        if (method == QLatin1String("takePicture")) {
            std::shared_ptr<CameraDevice> camera = device(call);
            // Named per picture: two cameras never write the same file.
            const QString path = QDir(PathProviderPlugin::temporaryDirectory())
                                     .filePath(QStringLiteral("CAP_%1_%2.jpg").arg(QDateTime::currentMSecsSinceEpoch()).arg(++m_pictures));
            // The path is returned only after the picture completes. Its name carries the
            // millisecond time and a counter shared by all cameras, so two pictures taken in the
            // same millisecond still differ.
            QCoro::Task<> taking = camera->takePicture(path);
            co_await std::move(taking);
            co_return path;
        }
        if (method == QLatin1String("setFlashMode")) {
            std::shared_ptr<CameraDevice> camera = device(call);
            camera->setFlashMode(flashModeOf(requireString(call, QStringLiteral("mode"))));
            co_return QVariant();
        }
        if (method == QLatin1String("dispose")) {
            const qint64 id = call.argument(QStringLiteral("cameraId")).toLongLong();
            // The id is removed before the stop is awaited, so calls arriving during the stop
            // already find no camera. An unknown id is not an error.
            std::shared_ptr<CameraDevice> camera = m_open.take(id);
            if (camera) {
                QCoro::Task<> stopping = camera->stop();
                co_await std::move(stopping);
            }
            co_return QVariant();
        }
        // Any other method name is answered as not implemented.
        throw engine::NotImplemented();
    }

    std::shared_ptr<CameraSource> m_source;
    QHash<qint64, std::shared_ptr<CameraDevice>> m_open;
    qint64 m_lastId = 0;
    quint64 m_pictures = 0;
};

} // namespace

void CameraPlugin::registerWithRegistrar(engine::Registrar *registrar)
{
    registerWithRegistrar(registrar, camera::multimediaCameraSource());
}

// The source can be passed in; the one-argument overload uses the multimedia source. The registrar
// keeps the Cameras alive, and both channel handlers share the same instance. The preview channel
// has no cancel handler.
void CameraPlugin::registerWithRegistrar(engine::Registrar *registrar, std::shared_ptr<camera::CameraSource> source)
{
    auto cameras = std::make_shared<Cameras>(std::move(source));
    registrar->keepAlive(cameras);
    engine::MethodChannel(channels::kCamera, registrar->messenger()).setMethodCallHandler([cameras](engine::MethodCall call) {
        return cameras->handle(std::move(call));
    });
    engine::EventChannel(channels::kCameraPreview, registrar->messenger())
        .setStreamHandler(std::make_shared<engine::LambdaStreamHandler>([cameras](const QVariant &arguments, const std::shared_ptr<engine::EventSink> &sink) {
            cameras->listen(arguments, sink);
        }));
}

} // namespace plugins
