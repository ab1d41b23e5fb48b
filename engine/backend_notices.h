// What the embedded back end has to tell the user (a damaged file set aside and made
// anew, ...). Every part of the process posts here, the one place they all share, and
// the notices' channel hands each notice on to App once.
#pragma once

#include <QList>
#include <QObject>
#include <QVariantMap>
#include <mutex>

namespace engine {

class BackendNotices : public QObject {
    Q_OBJECT
public:
    static BackendNotices *instance();

    // Any thread. The notice is plain channel data.
    void post(const QVariantMap &notice);
    // Every notice not taken yet, oldest first. Any thread.
    QList<QVariantMap> take();

signals:
    // Emitted on the instance's thread after a post.
    void posted();

private:
    std::mutex m_mutex;
    QList<QVariantMap> m_pending;
};

} // namespace engine
