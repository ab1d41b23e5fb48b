// Camera client: the cameras with their lens direction and a controller that opens
// one, follows its preview, takes pictures and sets the flash, over the camera channel.
// Every failure of the camera comes as CameraException (also when no camera plug-in is
// there to answer).
#pragma once

#include "engine/event_channel.h"

#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <stdexcept>

#include <qcoro/qcorotask.h>

namespace camera {

enum class CameraLensDirection { front, back, external };
enum class ResolutionPreset { low, medium, high };
enum class ImageFormatGroup { unknown, jpeg };
enum class FlashMode { off, auto_, always, torch };

struct CameraDescription {
    QString name;
    CameraLensDirection lensDirection = CameraLensDirection::external;
    bool operator==(const CameraDescription &) const = default;
};

class CameraException : public std::runtime_error {
public:
    CameraException(QString code, QString description)
        : std::runtime_error((code + QStringLiteral(": ") + description).toStdString())
        , code(std::move(code))
        , description(std::move(description))
    {
    }
    QString code;
    QString description;
};

struct XFile {
    QString path;
};

struct CameraValue {
    bool isInitialized = false;
    QSize previewSize;
    FlashMode flashMode = FlashMode::auto_;
};

QCoro::Task<QList<CameraDescription>> availableCameras();

class CameraController : public QObject {
    Q_OBJECT
public:
    CameraController(CameraDescription description, ResolutionPreset preset, bool enableAudio = true,
                     ImageFormatGroup imageFormatGroup = ImageFormatGroup::unknown);
    ~CameraController() override;

    const CameraDescription &description() const { return m_description; }
    const CameraValue &value() const { return m_value; }

    QCoro::Task<> initialize();
    QCoro::Task<XFile> takePicture();
    QCoro::Task<> setFlashMode(FlashMode mode);
    // Releases the camera; the controller can no longer be used.
    QCoro::Task<> dispose();

    // Preview frames ({"width", "height", "bytesPerLine", "data"}, 32-bit RGB) while the
    // subscription lives. Null when the controller is not initialised.
    std::unique_ptr<engine::EventSubscription> listenToPreview(std::function<void(const QVariantMap &)> onFrame) const;

signals:
    void valueChanged();

private:
    QCoro::Task<QVariant> invoke(QString method, QVariantMap arguments) const;

    CameraDescription m_description;
    ResolutionPreset m_preset;
    bool m_enableAudio;
    ImageFormatGroup m_imageFormatGroup;
    CameraValue m_value;
    qint64 m_cameraId = -1;
    bool m_disposed = false;
};

} // namespace camera
