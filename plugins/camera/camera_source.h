// Where the camera plug-in's pictures come from: the computer's cameras through Qt
// Multimedia, or a source a test gives. A source lists its cameras and opens one; an
// open camera starts, sends preview frames, takes pictures and sets its flash.
#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <memory>
#include <stdexcept>

#include <qcoro/qcorotask.h>

namespace plugins::camera {

enum class LensDirection { Front, Back, External };
enum class FlashMode { Off, Auto, Always, Torch };

struct CameraInfo {
    QString name; // unique per source: the camera's id
    LensDirection lensDirection = LensDirection::External;
};

// A failure of the camera, with a short code and a description for the user.
class CameraError : public std::runtime_error {
public:
    CameraError(QString code, QString description)
        : std::runtime_error(description.toStdString())
        , m_code(std::move(code))
        , m_description(std::move(description))
    {
    }
    const QString &code() const { return m_code; }
    const QString &description() const { return m_description; }

private:
    QString m_code;
    QString m_description;
};

class CameraDevice : public QObject {
    Q_OBJECT
public:
    // Starts the camera; the size of its preview frames. Throws CameraError.
    virtual QCoro::Task<QSize> start() = 0;
    // Takes a picture and writes it as a JPEG file at the path. Throws CameraError.
    virtual QCoro::Task<> takePicture(QString filePath) = 0;
    // Throws CameraError when the camera cannot use the mode.
    virtual void setFlashMode(FlashMode mode) = 0;
    // Stops the camera; no frame comes after it.
    virtual QCoro::Task<> stop() = 0;

signals:
    void frameReady(const QImage &frame);
};

class CameraSource {
public:
    virtual ~CameraSource() = default;
    virtual QList<CameraInfo> cameras() = 0;
    // A camera of the list, to be started at the resolution preset ("low", "medium",
    // "high", ...). Throws CameraError for a name that is not on the list.
    virtual std::unique_ptr<CameraDevice> open(const QString &name, const QString &resolutionPreset) = 0;
    // Whether a camera is there that this user may read (the permission's answer).
    virtual bool hasReadableCamera() = 0;
};

// The computer's own cameras.
std::shared_ptr<CameraSource> multimediaCameraSource();

} // namespace plugins::camera
