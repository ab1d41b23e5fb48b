/*
 * Turns notices from the back end's notice channel into dialogs shown one at a time. The
 * constructor's listener appends each event map to a queue and starts showQueued only when no loop
 * is running. That coroutine drains the queue and awaits each dialog before taking the next.
 * m_showing is the shared flag that keeps a single loop alive, and messageOf builds each dialog's
 * text.
 */
#include "lib/base/store_notices.h"

#include "engine/event_channel.h"
#include "engine/task_helpers.h"
#include "lib/core/widgets/confirmation_dialog.h"
#include "packages/localization/localization.h"
#include "plugins/channel_names.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

StoreNotices::StoreNotices(QObject *parent, engine::BinaryMessenger *messenger)
    : QObject(parent)
{
    try {
        // A notice that arrives while a dialog is open only joins the queue, and the running loop
        // picks it up.
        m_subscription = engine::EventChannel(channels::kBackendNotices, messenger).listen(QVariant(), [this](const QVariant &event) {
            m_queue.append(event.toMap());
            if (!m_showing)
                engine::startDetached(showQueued(), QStringLiteral("back-end notice"));
        });
    } catch (const engine::MissingPluginException &) {
        // No back end on this host: nothing will ever be reported.
    }
}

StoreNotices::~StoreNotices() = default;

QString StoreNotices::messageOf(const QVariantMap &notice)
{
    const QString store = notice.value(QStringLiteral("store")).toString();
    const QString keptAs = notice.value(QStringLiteral("keptAs")).toString();
    QString key;
    // Any store other than the dictionary or documents, including a missing field, is reported as
    // the accounts file.
    if (store == QLatin1String("dictionary"))
        key = notice.value(QStringLiteral("rebuiltFrom")).toString() == QLatin1String("import") ? QStringLiteral("damagedDictionaryFromImport")
                                                                                                : QStringLiteral("damagedDictionaryFromSample");
    else if (store == QLatin1String("documents"))
        key = QStringLiteral("damagedDocuments");
    else
        key = QStringLiteral("damagedAccounts");
    // The kept file by its name, then its folder, which may break after each separator.
    const QFileInfo kept(keptAs);
    QString folder = QDir::toNativeSeparators(kept.absolutePath());
    folder.replace(QDir::separator(), QString(QDir::separator()) + QChar(0x200B));
    // An empty keptAs means the damaged file was not kept, so the removed text takes the place of
    // a location.
    const QString where = keptAs.isEmpty() ? localization::tr(QStringLiteral("damagedFileRemoved"))
                                           : localization::tr(QStringLiteral("damagedFileKeptAs"), {kept.fileName(), folder});
    return localization::tr(key) + QStringLiteral("\n\n") + where;
}

QCoro::Task<> StoreNotices::showQueued()
{
    m_showing = true;
    QPointer<StoreNotices> self(this);
    // The guard ends the loop if the object was destroyed while a dialog was awaited; the queue is
    // reached through self for the same reason.
    while (self && !self->m_queue.isEmpty()) {
        const QVariantMap notice = self->m_queue.takeFirst();
        qWarning().noquote() << "telling the user:" << messageOf(notice);
        ConfirmationDialog dialog;
        dialog.objectName = QStringLiteral("storeNoticeDialog");
        dialog.title = localization::tr(QStringLiteral("damagedFileTitle"));
        dialog.content = messageOf(notice);
        dialog.buttons = {{localization::tr(QStringLiteral("close")), QStringLiteral("storeNoticeDialogClose"), kConfirmGrey, true}};
        QCoro::Task<bool> shown = showConfirmationDialog(std::move(dialog));
        co_await std::move(shown);
    }
    // Cleared only after the queue is empty, so a notice arriving during the last dialog is shown
    // by this loop rather than a second one; nothing is written if the object is gone.
    if (self)
        self->m_showing = false;
}
