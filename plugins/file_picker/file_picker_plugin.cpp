/*
 * Serves the file-picker channel by opening Qt's own single-file dialog, filtered to audio, over
 * the host's window and awaiting its finished signal. The answer is a list holding one map with
 * the absolute path, file name and size in bytes. It is an empty list when the dialog is
 * cancelled, or null when the dialog was destroyed while still open.
 */
#include "plugins/file_picker/file_picker_plugin.h"

#include "engine/method_channel.h"
#include "engine/plugin_registry.h"
#include "plugins/channel_names.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include <qcoro/qcorosignal.h>

namespace plugins {

QString FilePickerPlugin::audioFilter()
{
    return QStringLiteral("Audio (*.mp3 *.m4a *.aac *.wav *.ogg *.oga *.opus *.flac *.wma *.aiff)");
}

void FilePickerPlugin::registerWithRegistrar(engine::Registrar *registrar)
{
    QPointer<QWidget> view = registrar->view();
    engine::MethodChannel(channels::kFilePicker, registrar->messenger())
        .setMethodCallHandler([view](engine::MethodCall call) -> QCoro::Task<QVariant> {
            if (call.method != QLatin1String("pickFiles"))
                throw engine::NotImplemented();
            const QString type = call.argument(QStringLiteral("type")).toString();
            // Any other type, including a missing one, is refused before a dialog is built.
            if (type != QLatin1String("audio"))
                throw engine::PlatformException(QStringLiteral("unsupported-type"),
                                                QStringLiteral("Only audio files can be picked on this host."));
            // Deleted only once its choice is read: a dialog deleted on close is gone by
            // the time the awaiting code resumes.
            QPointer<QFileDialog> dialog = new QFileDialog(view ? view->window() : nullptr);
            dialog->setObjectName(QStringLiteral("filePickerDialog"));
            dialog->setOption(QFileDialog::DontUseNativeDialog);
            dialog->setFileMode(QFileDialog::ExistingFile);
            dialog->setNameFilter(audioFilter());
            dialog->open();
            // open() is window-modal and returns at once; the coroutine resumes with the dialog's
            // result code when it finishes.
            const int result = co_await qCoro(dialog.data(), &QDialog::finished);
            // The QPointer turns null if something deleted the dialog before it finished. The
            // caller then gets null rather than an empty list.
            if (!dialog)
                co_return {};
            const QStringList chosen = result == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
            dialog->deleteLater();
            QVariantList files;
            for (const QString &path : chosen) {
                const QFileInfo info(path);
                files << QVariantMap{{QStringLiteral("path"), info.absoluteFilePath()},
                                     {QStringLiteral("name"), info.fileName()},
                                     {QStringLiteral("size"), QVariant::fromValue<qlonglong>(info.size())}};
            }
            co_return files;
        });
}

} // namespace plugins
