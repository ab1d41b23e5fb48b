// Tells the user what the embedded back end reports of its own files: a damaged
// dictionary, document store or accounts file that was set aside and made anew. Each
// notice becomes a dialog on the root navigator, one after the other.
#pragma once

#include <QList>
#include <QObject>
#include <QVariantMap>
#include <memory>

#include <qcoro/qcorotask.h>

namespace engine { class BinaryMessenger; class EventSubscription; }

class StoreNotices : public QObject {
    Q_OBJECT
public:
    // Listens on the back end's notices channel; with no plug-in there, it stays quiet.
    explicit StoreNotices(QObject *parent = nullptr, engine::BinaryMessenger *messenger = nullptr);
    ~StoreNotices() override;

    // The translated text of a notice: what happened, where the damaged file was kept and
    // what took its place.
    static QString messageOf(const QVariantMap &notice);

private:
    QCoro::Task<> showQueued();

    std::unique_ptr<engine::EventSubscription> m_subscription;
    QList<QVariantMap> m_queue;
    bool m_showing = false;
};
