/*
 * Gathers notices from any thread into one mutex-guarded list and wakes the instance's thread:
 * post appends and queues the posted signal, and a receiver then drains the list with take.
 */
#include "engine/backend_notices.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace engine {

BackendNotices *BackendNotices::instance()
{
    static BackendNotices *notices = [] {
        auto *made = new BackendNotices;
        if (QCoreApplication::instance())
            made->moveToThread(QCoreApplication::instance()->thread());
        return made;
    }();
    return notices;
}

void BackendNotices::post(const QVariantMap &notice)
{
    {
        std::lock_guard lock(m_mutex);
        m_pending.append(notice);
    }
    // One signal is queued per post, so a take can drain several notices and later signals find
    // the list empty.
    QMetaObject::invokeMethod(this, &BackendNotices::posted, Qt::QueuedConnection);
}

QList<QVariantMap> BackendNotices::take()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_pending, {});
}

} // namespace engine
