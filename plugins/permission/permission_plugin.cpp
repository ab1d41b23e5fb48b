/*
 * Answers the permissions channel for the camera alone. Both status methods ask the camera source
 * on every call and answer "granted" only while it finds a readable camera, "denied" otherwise.
 * "openAppSettings" opens a help box and answers true. Any other permission name is refused as an
 * invalid argument, and any other method as not implemented.
 */
#include "plugins/permission/permission_plugin.h"

#include "engine/method_channel.h"
#include "engine/plugin_registry.h"
#include "plugins/channel_names.h"
#include "plugins/common/plugin_support.h"

#include <QMessageBox>
#include <QPointer>
#include <QVariantMap>

namespace plugins {
namespace {

const QString kCamera = QStringLiteral("camera");

QString cameraStatus(const std::shared_ptr<camera::CameraSource> &source)
{
    // Asked again on every call, so connecting a camera or gaining access to it changes the next
    // answer without a restart.
    return source->hasReadableCamera() ? QStringLiteral("granted") : QStringLiteral("denied");
}

void showHelp(QWidget *parent)
{
    auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("Camera access"),
                                QStringLiteral("Lumivar uses the first camera it finds. Connect a camera and make sure your "
                                               "user may use it (on Linux: read access to its /dev/video device, usually "
                                               "given by the \"video\" group), then open the scanner again."),
                                QMessageBox::Close, parent);
    // The fixed object name lets the box be found among the widgets by name.
    box->setObjectName(QString::fromLatin1(PermissionPlugin::kHelpName));
    box->setTextFormat(Qt::PlainText);
    // The box deletes itself once closed. It is non-modal and shown without waiting, so the
    // handler answers at once.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

} // namespace

void PermissionPlugin::registerWithRegistrar(engine::Registrar *registrar)
{
    registerWithRegistrar(registrar, camera::multimediaCameraSource());
}

void PermissionPlugin::registerWithRegistrar(engine::Registrar *registrar, std::shared_ptr<camera::CameraSource> cameras)
{
    // If the view is destroyed, the QPointer turns null and the help box is made without a parent.
    QPointer<QWidget> view = registrar->view();
    engine::MethodChannel(channels::kPermissions, registrar->messenger())
        .setMethodCallHandler([cameras, view](engine::MethodCall call) -> QCoro::Task<QVariant> {
            if (call.method == QLatin1String("checkPermissionStatus") || call.method == QLatin1String("requestPermission")) {
                // requestPermission shows no prompt: it gives the same answer as
                // checkPermissionStatus.
                if (requireString(call, QStringLiteral("permission")) != kCamera)
                    throw engine::PlatformException(QStringLiteral("invalid-argument"), QStringLiteral("Only the camera permission is known here."));
                co_return cameraStatus(cameras);
            }
            if (call.method == QLatin1String("openAppSettings")) {
                showHelp(view);
                co_return true;
            }
            throw engine::NotImplemented();
        });
}

} // namespace plugins
