/*
 * Shows the documents of a live query as a list that grows a page at a time and reports each edit
 * as row signals. start opens a listener whose limit comes from listenedLimit(), and apply takes
 * every snapshot that listener delivers. Showing the last row calls fetchMore, which raises the
 * listener's limit. The next snapshot then shows the longer list. Any failure drops the listener
 * and leaves the list in Failed for good.
 */
#include "packages/cloud_firestore/live_query_list.h"

#include "engine/task_helpers.h"

#include <QPointer>
#include <QSet>

namespace cloud_firestore {

namespace {

// The store gives every write a new version.
bool sameVersion(const DocumentSnapshot &a, const DocumentSnapshot &b)
{
    // Rows are compared by update time only, so a row is reported as changed only when this
    // differs.
    return a.updateTime() == b.updateTime();
}

} // namespace

LiveQueryList::LiveQueryList(Query query, int pageSize, QObject *parent)
    : QObject(parent)
    , m_query(std::move(query))
    , m_pageSize(std::max(1, pageSize))
{
}

LiveQueryList::~LiveQueryList() = default;

void LiveQueryList::start()
{
    // A failed list is never restarted, and a running one is not opened twice.
    if (m_listener || m_status == Status::Failed)
        return;
    // Both callbacks check this guarded pointer, so a snapshot or error that arrives after the
    // list is destroyed is dropped.
    QPointer<LiveQueryList> self = this;
    try {
        startListening(self);
    } catch (const FirebaseException &error) {
        fail(error);
    } catch (const std::exception &error) {
        // No store to listen to (no plug-in on this channel).
        fail(FirebaseException(QStringLiteral("unavailable"), QString::fromUtf8(error.what())));
    }
}

void LiveQueryList::startListening(QPointer<LiveQueryList> self)
{
    m_listener = m_query.limit(listenedLimit()).snapshots(
        [self](const QuerySnapshot &snapshot) {
            if (self)
                self->apply(snapshot);
        },
        [self](const FirebaseException &error) {
            if (self)
                self->fail(error);
        });
}

int LiveQueryList::indexOf(const QString &id) const
{
    for (int i = 0; i < m_documents.size(); ++i)
        if (m_documents[i].id() == id)
            return i;
    return -1;
}

void LiveQueryList::itemBuilt(int index)
{
    if (index == count() - 1)
        fetchMore();
}

void LiveQueryList::fetchMore()
{
    // Only one widening runs at a time, and only on a loaded list that has more to show.
    if (!m_hasMore || m_widening || !m_listener || m_status != Status::Loaded)
        return;
    // The page count rises before listenedLimit() is read, so the new limit covers the added page.
    ++m_pages;
    m_widening = true;
    // The new range is shown when its snapshot comes; until then the list stays.
    QCoro::Task<> asking = m_listener->setLimit(listenedLimit());
    engine::startDetached(std::move(asking), QStringLiteral("Widening a live list"));
}

void LiveQueryList::fail(const FirebaseException &error)
{
    // Destroying the registration ends the listener, so no later snapshot reaches apply.
    m_listener.reset();
    m_error = error;
    m_widening = false;
    m_status = Status::Failed;
    emit statusChanged(m_status);
}

void LiveQueryList::apply(const QuerySnapshot &snapshot)
{
    // For example, 2 pages of 20 show 40 rows, and a snapshot of 41 documents sets more while
    // keeping the first 40.
    const int shown = m_pages * m_pageSize;
    const QList<DocumentSnapshot> &docs = snapshot.docs();
    const bool more = docs.size() > shown;
    m_widening = false;
    // The first snapshot replaces the list whole and sends no row signals.
    if (m_status == Status::Loading) {
        m_documents = docs.mid(0, std::min<qsizetype>(docs.size(), shown));
        m_hasMore = more;
        m_status = Status::Loaded;
        emit statusChanged(m_status);
        if (more)
            emit hasMoreChanged(true);
        emit snapshotApplied();
        return;
    }
    applyDifferences(docs.mid(0, std::min<qsizetype>(docs.size(), shown)));
    if (more != m_hasMore) {
        m_hasMore = more;
        emit hasMoreChanged(more);
    }
    emit snapshotApplied();
}

// Turns the shown list into `next` in steps, each told once it is made: removals from
// the end, then, walking `next`, insertions of runs of new documents, moves and changes.
void LiveQueryList::applyDifferences(QList<DocumentSnapshot> next)
{
    QSet<QString> nextPaths;
    nextPaths.reserve(next.size());
    for (const DocumentSnapshot &d : next)
        nextPaths.insert(d.reference().path());

    // Walking backwards and merging gaps means one signal removes each run. With [a,b,c,d] shown
    // and b and c gone, i=2 walks first down to 1 and removes 2 rows from 1.
    for (int i = int(m_documents.size()) - 1; i >= 0; --i) {
        if (nextPaths.contains(m_documents[i].reference().path()))
            continue;
        int first = i;
        while (first > 0 && !nextPaths.contains(m_documents[first - 1].reference().path()))
            --first;
        m_documents.remove(first, i - first + 1);
        emit rowsRemoved(first, i - first + 1);
        i = first;
    }

    QHash<QString, int> nextIndex;
    nextIndex.reserve(next.size());
    for (int j = 0; j < next.size(); ++j)
        nextIndex.insert(next[j].reference().path(), j);
    // This holds the paths now shown and gains each inserted document, so a later run does not
    // insert it twice.
    QSet<QString> current;
    current.reserve(m_documents.size());
    for (const DocumentSnapshot &d : std::as_const(m_documents))
        current.insert(d.reference().path());

    const auto positionOf = [this](const QString &path, int from) {
        for (int k = from; k < m_documents.size(); ++k)
            if (m_documents[k].reference().path() == path)
                return k;
        return -1;
    };

    int j = 0;
    while (j < next.size()) {
        const QString path = next[j].reference().path();
        // A document already in its place is replaced only when its version differs.
        if (j < m_documents.size() && m_documents[j].reference().path() == path) {
            if (!sameVersion(m_documents[j], next[j])) {
                m_documents[j] = next[j];
                emit rowChanged(j);
            }
            ++j;
            continue;
        }
        // Consecutive new documents go in together under one signal.
        if (!current.contains(path)) {
            int run = 1;
            while (j + run < next.size() && !current.contains(next[j + run].reference().path()))
                ++run;
            for (int r = 0; r < run; ++r) {
                m_documents.insert(j + r, next[j + r]);
                current.insert(next[j + r].reference().path());
            }
            emit rowsInserted(j, run);
            j += run;
            continue;
        }
        // Shown already, elsewhere. When only the one here moved away (the wanted
        // document is right after it), it goes to its own place in one move.
        const QString here = m_documents[j].reference().path();
        // For example, with [x,a,b] shown and [a,b,x] next, at j=0 x moves to min(2,2)=2, giving
        // [a,b,x]. j does not advance, so position 0 is checked again.
        if (j + 1 < m_documents.size() && m_documents[j + 1].reference().path() == path) {
            const int target = std::min(nextIndex.value(here), int(m_documents.size()) - 1);
            if (target > j) {
                m_documents.move(j, target);
                emit rowMoved(j, target);
                continue;
            }
        }
        // Rows before j already match next, so the wanted document lies after j and is pulled
        // forward.
        const int from = positionOf(path, j + 1);
        m_documents.move(from, j);
        emit rowMoved(from, j);
        if (!sameVersion(m_documents[j], next[j])) {
            m_documents[j] = next[j];
            emit rowChanged(j);
        }
        ++j;
    }
}

} // namespace cloud_firestore
