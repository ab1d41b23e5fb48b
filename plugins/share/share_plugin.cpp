/*
 * Handles the share channel's single "share" method. It opens a ShareDialog over the view's
 * window, waits without blocking for the dialog to finish, and answers "copied", "mailed" or
 * "dismissed" from its result code.
 */
#include "plugins/share/share_plugin.h"

#include "engine/method_channel.h"
#include "engine/plugin_registry.h"
#include "plugins/channel_names.h"
#include "plugins/common/plugin_support.h"
#include "plugins/share/share_dialog.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorosignal.h>

namespace plugins {

void SharePlugin::registerWithRegistrar(engine::Registrar *registrar)
{
    QPointer<QWidget> view = registrar->view();
    engine::MethodChannel(channels::kShare, registrar->messenger())
        .setMethodCallHandler([view](engine::MethodCall call) -> QCoro::Task<QVariant> {
            if (call.method != QLatin1String("share"))
                throw engine::NotImplemented();
            const QString text = requireString(call, QStringLiteral("text"));
            const QString subject = call.argument(QStringLiteral("subject")).toString();
            // With the view gone the QPointer is null, and the dialog opens without a parent.
            QPointer<ShareDialog> dialog = new ShareDialog(text, subject, view ? view->window() : nullptr);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->open();
            // open() returns at once. The coroutine resumes when finished() fires with the code
            // passed to done(), and the dialog then deletes itself on close.
            const int result = co_await qCoro(dialog.data(), &QDialog::finished);
            switch (result) {
            case ShareDialog::Copied:
                co_return QStringLiteral("copied");
            case ShareDialog::Mailed:
                co_return QStringLiteral("mailed");
            // Any other code, including 0 from Close or Escape, counts as dismissed.
            default:
                co_return QStringLiteral("dismissed");
            }
        });
}

} // namespace plugins
