// A live, paged list of a query's documents. It listens to one page more one document
// (the extra one only tells whether more exist), shows whole pages, and widens the
// listened range by a page when the view builds its last shown item while more exist.
// Every change of the listened documents reaches the list at once, told item by item
// so that a view rebuilds only what changed.
//
//   LiveQueryList posts(query, 15);
//   connect(&posts, &LiveQueryList::statusChanged, ...);  // Loaded: the first page is in
//   connect(&posts, &LiveQueryList::rowsInserted, ...);    // later changes, one step each,
//   connect(&posts, &LiveQueryList::rowsRemoved, ...);     // the list already changed
//   connect(&posts, &LiveQueryList::rowMoved, ...);        // when a step is told
//   connect(&posts, &LiveQueryList::rowChanged, ...);
//   posts.start();
//   ... in the view's row builder: posts.itemBuilt(row);
//
// A query of another order or filter is another list.
#pragma once

#include "packages/cloud_firestore/cloud_firestore.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace cloud_firestore {

class LiveQueryList : public QObject {
    Q_OBJECT
public:
    enum class Status { Loading, Loaded, Failed };

    // The query's own limit is replaced by the listened range.
    LiveQueryList(Query query, int pageSize, QObject *parent = nullptr);
    ~LiveQueryList() override;

    // Starts listening (connect first).
    void start();

    Status status() const { return m_status; }
    // Why the listener ended, once Failed.
    const std::optional<FirebaseException> &error() const { return m_error; }

    // The documents shown, in the query's order.
    const QList<DocumentSnapshot> &documents() const { return m_documents; }
    int count() const { return int(m_documents.size()); }
    const DocumentSnapshot &at(int index) const { return m_documents.at(index); }
    // The position of the document with that id; -1 when it is not shown.
    int indexOf(const QString &id) const;

    int pageSize() const { return m_pageSize; }
    // Pages asked for so far (shown when they came).
    int pages() const { return m_pages; }
    // Documents listened to: the pages asked for and one more.
    int listenedLimit() const { return m_pages * m_pageSize + 1; }
    // A document lies beyond the shown ones.
    bool hasMore() const { return m_hasMore; }
    // A wider range was asked for and has not come yet.
    bool isWidening() const { return m_widening; }

    // The view built the item at index: the last shown one, while more exist, widens
    // the listened range by a page.
    void itemBuilt(int index);
    // Widens by a page now when more exist and no widening is under way.
    void fetchMore();

signals:
    void statusChanged(cloud_firestore::LiveQueryList::Status status);
    void rowsInserted(int first, int count);
    void rowsRemoved(int first, int count);
    void rowMoved(int from, int to);
    void rowChanged(int row);
    void hasMoreChanged(bool hasMore);
    // After each snapshot, once its steps were told.
    void snapshotApplied();

private:
    void startListening(QPointer<LiveQueryList> self);
    void apply(const QuerySnapshot &snapshot);
    void fail(const FirebaseException &error);
    void applyDifferences(QList<DocumentSnapshot> next);

    Query m_query;
    int m_pageSize;
    int m_pages = 1;
    Status m_status = Status::Loading;
    std::optional<FirebaseException> m_error;
    QList<DocumentSnapshot> m_documents;
    bool m_hasMore = false;
    bool m_widening = false;
    std::unique_ptr<ListenerRegistration> m_listener;
};

} // namespace cloud_firestore
