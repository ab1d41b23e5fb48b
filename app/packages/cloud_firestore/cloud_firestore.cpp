/*
 * Client side of a document store reached over method and event channels. References and queries
 * build argument maps, and values pass through encodeValue and decodeValue so that time stamps
 * travel as tagged maps. FirebaseFirestore::invoke sends every request and turns platform errors
 * into FirebaseException. Paths are checked segment by segment before a reference is made;
 * collections have odd and documents even segment counts. Each listener gets a unique handle and
 * an event subscription owned by its ListenerRegistration, and a query listener rebuilds each
 * snapshot from the previous one plus the changes it receives. Batches and transactions collect
 * write maps locally and send them in one commit, and runTransaction reruns the handler when that
 * commit is aborted.
 */
#include "packages/cloud_firestore/cloud_firestore.h"

#include "backend/documents/document_id.h"

#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "engine/task_helpers.h"
#include "plugins/channel_names.h"

#include <QDebug>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <QRandomGenerator>
#include <QTimeZone>

namespace cloud_firestore {

namespace {

// This key marks a map as a tagged value rather than user data; field-value transforms and time
// stamps both use it.
const QString kType = QStringLiteral("_type");

[[noreturn]] void invalid(const QString &message)
{
    // Every local argument check throws this type, the same type invoke uses for rejections from
    // the store.
    throw FirebaseException(QStringLiteral("invalid-argument"), message);
}

// The store's own rule, so that what the client lets through the store takes.
void checkSegment(const QString &segment)
{
    // documentIdProblem gives the reason an id is rejected; the id is cut to 100 characters so a
    // huge id does not flood the message.
    if (const std::optional<QString> problem = backend::documents::documentIdProblem(segment))
        invalid(QStringLiteral("invalid id \"%1\": %2").arg(segment.left(100), *problem));
}

QStringList checkedSegments(const QString &path)
{
    // An empty segment, as produced by a leading, trailing or doubled slash, goes to checkSegment
    // like any other.
    const QStringList segments = path.split(QLatin1Char('/'));
    for (const QString &s : segments)
        checkSegment(s);
    return segments;
}

// Builds a marker map such as {_type: fieldValue, op: increment, value: 5}; the value key is left
// out when no valid value is given.
QVariant transform(const QString &op, const QVariant &value = {})
{
    QVariantMap map;
    map.insert(kType, QStringLiteral("fieldValue"));
    map.insert(QStringLiteral("op"), op);
    if (value.isValid())
        map.insert(QStringLiteral("value"), value);
    return map;
}

QVariantMap encodeMap(const QVariantMap &data)
{
    // encodeValue returns a map for a map input, so converting back with toMap loses nothing.
    return encodeValue(data).toMap();
}

QVariantMap writeMap(const QString &type, const DocumentReference &document, const QVariantMap &data)
{
    QVariantMap w;
    w.insert(QStringLiteral("type"), type);
    w.insert(QStringLiteral("path"), document.path());
    // A delete write carries only its type and path.
    if (type != QLatin1String("delete"))
        w.insert(QStringLiteral("data"), encodeMap(data));
    return w;
}

} // namespace

bool isValidDocumentId(const QString &id)
{
    // True when the store's id rule finds no problem with id.
    return !backend::documents::documentIdProblem(id);
}

// ---- Errors and values ----------------------------------------------------------------

FirebaseException::FirebaseException(QString code, QString message)
    : std::runtime_error((QStringLiteral("[cloud_firestore/") + code + QStringLiteral("] ") + message).toStdString())
    , m_code(std::move(code))
    , m_message(std::move(message))
{
}

// Nanoseconds are truncated to whole microseconds; for example, (1, 1999) stores 1000001
// microseconds.
Timestamp::Timestamp(qint64 seconds, int nanoseconds)
    : m_us(seconds * 1000000 + nanoseconds / 1000)
{
}

Timestamp Timestamp::now()
{
    // The value goes through milliseconds, so now() carries no sub-millisecond part.
    return fromDate(QDateTime::currentDateTime());
}

Timestamp Timestamp::fromDate(const QDateTime &time)
{
    return fromMillisecondsSinceEpoch(time.toMSecsSinceEpoch());
}

Timestamp Timestamp::fromMicrosecondsSinceEpoch(qint64 us)
{
    Timestamp t;
    t.m_us = us;
    return t;
}

Timestamp Timestamp::fromMillisecondsSinceEpoch(qint64 ms)
{
    return fromMicrosecondsSinceEpoch(ms * 1000);
}

qint64 Timestamp::seconds() const
{
    // This floors rather than truncates for times before the epoch: -1 microsecond gives -1
    // second, not 0, so nanoseconds() stays non-negative.
    return m_us >= 0 ? m_us / 1000000 : -((-m_us + 999999) / 1000000);
}

int Timestamp::nanoseconds() const
{
    // Returns the remainder after flooring, in nanoseconds; for -1 microsecond, seconds() is -1
    // and (-1 + 1000000) × 1000 gives 999999000.
    return int((m_us - seconds() * 1000000) * 1000);
}

qint64 Timestamp::millisecondsSinceEpoch() const
{
    // Floors the same way as seconds(): -1500 microseconds gives -((1500 + 999) / 1000) = -2
    // milliseconds.
    return m_us >= 0 ? m_us / 1000 : -((-m_us + 999) / 1000);
}

QDateTime Timestamp::toDate() const
{
    return QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch());
}

namespace FieldValue {
// Each helper returns a marker map; list arguments are encoded at once so that time stamps inside
// them travel in tagged form.
QVariant serverTimestamp() { return transform(QStringLiteral("serverTimestamp")); }
// Both increments use the op "increment" and differ only in the variant type of their value.
QVariant increment(qint64 by) { return transform(QStringLiteral("increment"), QVariant::fromValue(by)); }
QVariant incrementDouble(double by) { return transform(QStringLiteral("increment"), by); }
QVariant arrayUnion(const QVariantList &elements) { return transform(QStringLiteral("arrayUnion"), encodeValue(elements)); }
QVariant arrayRemove(const QVariantList &elements) { return transform(QStringLiteral("arrayRemove"), encodeValue(elements)); }
QVariant delete_() { return transform(QStringLiteral("delete")); }
} // namespace FieldValue

QVariant encodeValue(const QVariant &value)
{
    // A Timestamp becomes {_type: timestamp, us: microseconds}, the two-key shape that
    // decodedIfTagged reads back.
    if (value.metaType() == QMetaType::fromType<Timestamp>()) {
        QVariantMap map;
        map.insert(kType, QStringLiteral("timestamp"));
        map.insert(QStringLiteral("us"), value.value<Timestamp>().microsecondsSinceEpoch());
        return map;
    }
    // A QDateTime is sent as a Timestamp, so it decodes as a Timestamp rather than a QDateTime,
    // without any sub-millisecond part.
    if (value.typeId() == QMetaType::QDateTime)
        return encodeValue(QVariant::fromValue(Timestamp::fromDate(value.toDateTime())));
    if (value.typeId() == QMetaType::QVariantMap) {
        QVariantMap out = value.toMap();
        for (auto it = out.begin(); it != out.end(); ++it)
            it.value() = encodeValue(it.value());
        return out;
    }
    // A QStringList comes out as a QVariantList of strings.
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList) {
        QVariantList out = value.toList();
        for (QVariant &v : out)
            v = encodeValue(v);
        return out;
    }
    // Any other type, including an invalid QVariant, is returned unchanged.
    return value;
}

namespace {

// The decoded form of a value that holds a tagged time stamp somewhere, or nothing when
// it holds none: maps and lists without one are kept as they came (shared, not copied).
std::optional<QVariant> decodedIfTagged(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        // A two-key map whose _type is timestamp is read as a time stamp; if the us key is
        // missing, the result is the epoch.
        if (map.size() == 2 && map.value(kType).toString() == QLatin1String("timestamp"))
            return QVariant::fromValue(Timestamp::fromMicrosecondsSinceEpoch(map.value(QStringLiteral("us")).toLongLong()));
        std::optional<QVariantMap> out;
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            std::optional<QVariant> decoded = decodedIfTagged(it.value());
            if (!decoded)
                continue;
            // The map is copied only when its first tagged value is found, so untouched trees are
            // never copied.
            if (!out)
                out = map;
            out->insert(it.key(), std::move(*decoded));
        }
        if (!out)
            return std::nullopt;
        return QVariant(std::move(*out));
    }
    if (value.typeId() == QMetaType::QVariantList) {
        const QVariantList list = value.toList();
        std::optional<QVariantList> out;
        for (qsizetype i = 0; i < list.size(); ++i) {
            std::optional<QVariant> decoded = decodedIfTagged(list.at(i));
            if (!decoded)
                continue;
            if (!out)
                out = list;
            (*out)[i] = std::move(*decoded);
        }
        if (!out)
            return std::nullopt;
        return QVariant(std::move(*out));
    }
    // A scalar never holds a tagged value.
    return std::nullopt;
}

} // namespace

QVariant decodeValue(const QVariant &value)
{
    std::optional<QVariant> decoded = decodedIfTagged(value);
    // Input without a tagged value comes back as the very variant passed in.
    return decoded ? std::move(*decoded) : value;
}

// ---- Snapshots ------------------------------------------------------------------------

DocumentSnapshot DocumentSnapshot::fromMap(FirebaseFirestore *firestore, const QVariantMap &map)
{
    DocumentSnapshot d;
    d.m_firestore = firestore;
    d.m_path = map.value(QStringLiteral("path")).toString();
    d.m_id = map.value(QStringLiteral("id")).toString();
    d.m_exists = map.value(QStringLiteral("exists")).toBool();
    // A missing or non-map data field gives an empty map.
    d.m_data = decodeValue(map.value(QStringLiteral("data"))).toMap();
    // The update time is kept as given; Transaction::get records it for each read.
    d.m_updateTime = map.value(QStringLiteral("updateTime")).toLongLong();
    return d;
}

DocumentReference DocumentSnapshot::reference() const
{
    return DocumentReference(m_firestore, m_path);
}

QList<DocumentChange> QuerySnapshot::changesFromList(FirebaseFirestore *firestore, const QVariantList &changes)
{
    QList<DocumentChange> out;
    out.reserve(changes.size());
    for (const QVariant &c : changes) {
        const QVariantMap cm = c.toMap();
        DocumentChange change;
        const QString type = cm.value(QStringLiteral("type")).toString();
        // Any type other than removed or modified, including a missing one, is taken as added.
        change.m_type = type == QLatin1String("removed") ? DocumentChange::Type::removed
            : type == QLatin1String("modified")          ? DocumentChange::Type::modified
                                                         : DocumentChange::Type::added;
        change.m_doc = DocumentSnapshot::fromMap(firestore, cm.value(QStringLiteral("document")).toMap());
        // A missing index reads as 0.
        change.m_oldIndex = cm.value(QStringLiteral("oldIndex")).toInt();
        change.m_newIndex = cm.value(QStringLiteral("newIndex")).toInt();
        out.append(change);
    }
    return out;
}

QuerySnapshot QuerySnapshot::fromMap(FirebaseFirestore *firestore, const QVariantMap &map)
{
    QuerySnapshot q;
    const QVariantList documents = map.value(QStringLiteral("documents")).toList();
    q.m_docs.reserve(documents.size());
    for (const QVariant &d : documents)
        q.m_docs.append(DocumentSnapshot::fromMap(firestore, d.toMap()));
    // constFind tells a present but empty changes list apart from an absent one.
    const auto changes = map.constFind(QStringLiteral("changes"));
    if (changes != map.cend()) {
        q.m_changes = changesFromList(firestore, changes->toList());
        return q;
    }
    // A one-shot read comes without its changes: each document was added at its place.
    q.m_changes.reserve(q.m_docs.size());
    for (int i = 0; i < q.m_docs.size(); ++i) {
        DocumentChange change;
        change.m_doc = q.m_docs[i];
        change.m_newIndex = i;
        q.m_changes.append(std::move(change));
    }
    return q;
}

// Rebuilds a listener's full snapshot from the documents held from its previous one plus this
// event's changes, then replaces held with the result. For example, take held [A, B, C] with B
// modified to newIndex 0 and D added at newIndex 3. B leaves, giving [A, C]; then B is inserted at
// 0 and D at 3, giving [B, A, C, D].
QuerySnapshot QuerySnapshot::patched(FirebaseFirestore *firestore, const QVariantMap &map, QList<DocumentSnapshot> &held)
{
    QuerySnapshot q;
    q.m_changes = changesFromList(firestore, map.value(QStringLiteral("changes")).toList());
    // Removed and modified documents leave their old places; the ones that stay keep
    // their order (what orders them did not change).
    QSet<QString> leaving;
    QList<const DocumentChange *> entering;
    for (const DocumentChange &c : std::as_const(q.m_changes)) {
        // A modified document is both leaving and entering, so it is removed and then reinserted
        // at its newIndex.
        if (c.m_type != DocumentChange::Type::added)
            leaving.insert(c.m_doc.m_path);
        if (c.m_type != DocumentChange::Type::removed)
            entering.append(&c);
    }
    QList<DocumentSnapshot> next;
    if (leaving.isEmpty()) {
        // With nothing leaving, the whole held list is copied.
        next = held;
    } else {
        next.reserve(held.size());
        for (const DocumentSnapshot &d : std::as_const(held)) {
            if (!leaving.contains(d.m_path))
                next.append(d);
        }
    }
    // The new places are those of the new snapshot: taken in their order, each lands where
    // everything before it is already in place.
    std::sort(entering.begin(), entering.end(), [](const DocumentChange *a, const DocumentChange *b) { return a->m_newIndex < b->m_newIndex; });
    // Sorting by newIndex ascending makes each insertion valid, because every lower index is
    // already filled. An index outside 0..size stops the patching and leaves the remaining changes
    // out.
    bool whole = true;
    for (const DocumentChange *c : std::as_const(entering)) {
        if (c->m_newIndex < 0 || c->m_newIndex > next.size()) {
            whole = false;
            break;
        }
        next.insert(c->m_newIndex, c->m_doc);
    }
    // size reads as -1 when the event lacks it, which never matches a list size, so such an event
    // is always logged.
    const int size = map.value(QStringLiteral("size"), -1).toInt();
    if (!whole || next.size() != size)
        qWarning().noquote() << "A listener's changes do not make its snapshot of" << size << "documents from the" << held.size() << "held";
    // held is replaced even after a mismatch, so the next event patches this result.
    held = next;
    q.m_docs = std::move(next);
    return q;
}

// ---- Listeners ------------------------------------------------------------------------

ListenerRegistration::ListenerRegistration(FirebaseFirestore *firestore, QString handle)
    : m_firestore(firestore)
    , m_handle(std::move(handle))
{
}

ListenerRegistration::~ListenerRegistration() = default;

void ListenerRegistration::remove()
{
    // Destroying the subscription ends this listener's events; a second call finds it empty and
    // does nothing.
    m_subscription.reset();
}

QCoro::Task<> ListenerRegistration::setLimit(int limit)
{
    QVariantMap args;
    args.insert(QStringLiteral("handle"), m_handle);
    args.insert(QStringLiteral("limit"), limit);
    FirebaseFirestore *firestore = m_firestore;
    QString method = QStringLiteral("Query#widen");
    co_await firestore->invoke(std::move(method), std::move(args));
}

namespace {

// A null handler is replaced by one that logs the failure together with what, the path being
// listened to.
ErrorHandler orLog(ErrorHandler onError, const QString &what)
{
    if (onError)
        return onError;
    return [what](const FirebaseException &e) { qWarning().noquote() << what << "listener failed:" << e.what(); };
}

} // namespace

// ---- References -----------------------------------------------------------------------

DocumentReference::DocumentReference(FirebaseFirestore *firestore, QString path)
    : m_firestore(firestore)
    , m_path(std::move(path))
{
}

QString DocumentReference::id() const
{
    // Returns the text after the last slash; a path with no slash gives the whole path, since
    // lastIndexOf returns -1.
    return m_path.mid(m_path.lastIndexOf(QLatin1Char('/')) + 1);
}

CollectionReference DocumentReference::parent() const
{
    // For a top-level document such as users/a, this gives the collection users.
    return CollectionReference(m_firestore, m_path.left(m_path.lastIndexOf(QLatin1Char('/'))));
}

CollectionReference DocumentReference::collection(const QString &collectionPath) const
{
    const QStringList segments = checkedSegments(collectionPath);
    // A sub-collection path must have an odd number of segments, such as "posts" or
    // "posts/p1/comments"; each segment is checked first.
    if (segments.size() % 2 != 1)
        invalid(QStringLiteral("\"%1\" is not a collection path").arg(collectionPath));
    return CollectionReference(m_firestore, m_path + QLatin1Char('/') + collectionPath);
}

QCoro::Task<DocumentSnapshot> DocumentReference::get() const
{
    // The instance pointer is copied to a local because it is still needed after the await, to
    // build the snapshot.
    FirebaseFirestore *firestore = m_firestore;
    QVariantMap args;
    args.insert(QStringLiteral("path"), m_path);
    QString method = QStringLiteral("DocumentReference#get");
    const QVariant reply = co_await firestore->invoke(std::move(method), std::move(args));
    co_return DocumentSnapshot::fromMap(firestore, reply.toMap());
}

QCoro::Task<> DocumentReference::set(QVariantMap data, SetOptions options) const
{
    FirebaseFirestore *firestore = m_firestore;
    QVariantMap args;
    args.insert(QStringLiteral("path"), m_path);
    args.insert(QStringLiteral("data"), encodeMap(data));
    // merge is sent with every set, taken from the options' flag.
    args.insert(QStringLiteral("merge"), options.merge);
    QString method = QStringLiteral("DocumentReference#set");
    co_await firestore->invoke(std::move(method), std::move(args));
}

QCoro::Task<> DocumentReference::update(QVariantMap data) const
{
    FirebaseFirestore *firestore = m_firestore;
    QVariantMap args;
    args.insert(QStringLiteral("path"), m_path);
    args.insert(QStringLiteral("data"), encodeMap(data));
    QString method = QStringLiteral("DocumentReference#update");
    co_await firestore->invoke(std::move(method), std::move(args));
}

QCoro::Task<> DocumentReference::delete_() const
{
    FirebaseFirestore *firestore = m_firestore;
    QVariantMap args;
    args.insert(QStringLiteral("path"), m_path);
    QString method = QStringLiteral("DocumentReference#delete");
    co_await firestore->invoke(std::move(method), std::move(args));
}

std::unique_ptr<ListenerRegistration> DocumentReference::snapshots(std::function<void(const DocumentSnapshot &)> onData, ErrorHandler onError) const
{
    // A fresh handle names this listener both in the event arguments and in the registration.
    const QString handle = m_firestore->nextHandle();
    std::unique_ptr<ListenerRegistration> registration(new ListenerRegistration(m_firestore, handle));
    QVariantMap args;
    args.insert(QStringLiteral("handle"), handle);
    args.insert(QStringLiteral("kind"), QStringLiteral("document"));
    args.insert(QStringLiteral("path"), m_path);
    FirebaseFirestore *firestore = m_firestore;
    ErrorHandler errors = orLog(std::move(onError), m_path);
    // The callbacks capture the instance pointer and the error handler by value, not this
    // reference, so they do not depend on the reference living on.
    registration->m_subscription = engine::EventChannel(channels::kFirestoreSnapshots, firestore->messenger())
                                       .listen(args, [firestore, onData = std::move(onData)](const QVariant &event) {
                                           onData(DocumentSnapshot::fromMap(firestore, event.toMap()));
                                       }, [errors](const engine::PlatformException &e) { errors(FirebaseException(e.code(), e.message())); });
    return registration;
}

CollectionReference::CollectionReference(FirebaseFirestore *firestore, QString path)
    : Query(firestore, std::move(path))
{
}

QString CollectionReference::id() const
{
    return m_path.mid(m_path.lastIndexOf(QLatin1Char('/')) + 1);
}

std::optional<DocumentReference> CollectionReference::parent() const
{
    const qsizetype slash = m_path.lastIndexOf(QLatin1Char('/'));
    // A top-level collection has no parent document.
    if (slash < 0)
        return std::nullopt;
    return DocumentReference(m_firestore, m_path.left(slash));
}

DocumentReference CollectionReference::doc() const
{
    // An auto id is 20 characters drawn uniformly from these 62, using the system random
    // generator; no check against existing documents is made.
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString id;
    for (int i = 0; i < 20; ++i)
        id.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(62)]));
    return DocumentReference(m_firestore, m_path + QLatin1Char('/') + id);
}

DocumentReference CollectionReference::doc(const QString &id) const
{
    // A given id is checked against the store's rule before use, while generated ids skip the
    // check.
    checkSegment(id);
    return DocumentReference(m_firestore, m_path + QLatin1Char('/') + id);
}

QCoro::Task<DocumentReference> CollectionReference::add(QVariantMap data) const
{
    FirebaseFirestore *firestore = m_firestore;
    QVariantMap args;
    args.insert(QStringLiteral("path"), m_path);
    args.insert(QStringLiteral("data"), encodeMap(data));
    QString method = QStringLiteral("CollectionReference#add");
    const QVariant reply = co_await firestore->invoke(std::move(method), std::move(args));
    // The new reference is built from the path in the reply.
    co_return DocumentReference(firestore, reply.toMap().value(QStringLiteral("path")).toString());
}

// ---- Queries --------------------------------------------------------------------------

Query::Query(FirebaseFirestore *firestore, QString path)
    : m_firestore(firestore)
    , m_path(std::move(path))
{
}

Query Query::where(const QString &field, const QVariant &isEqualTo) const
{
    // Each builder copies the query and changes only the copy, so several queries can branch from
    // a shared base.
    Query q = *this;
    QVariantMap f;
    f.insert(QStringLiteral("field"), field);
    f.insert(QStringLiteral("op"), QStringLiteral("=="));
    f.insert(QStringLiteral("value"), encodeValue(isEqualTo));
    // Filters accumulate, with each where adding one equality test.
    q.m_filters.append(f);
    return q;
}

Query Query::orderBy(const QString &field, bool descending) const
{
    Query q = *this;
    // A later orderBy replaces the earlier one, so only one field is ever ordered.
    q.m_orderBy = field;
    q.m_descending = descending;
    return q;
}

Query Query::limit(int count) const
{
    Query q = *this;
    q.m_limit = count;
    return q;
}

Query Query::startAfterDocument(const DocumentSnapshot &document) const
{
    Query q = *this;
    // The cursor value comes from the current order field, so orderBy must be set before this call
    // for a value to be recorded; the document id is always recorded.
    if (!m_orderBy.isEmpty())
        q.m_startAfterValue = encodeValue(document.get(m_orderBy));
    q.m_startAfterId = document.id();
    return q;
}

Query Query::startAfter(const QVariantList &values) const
{
    if (values.isEmpty())
        invalid(QStringLiteral("startAfter needs a value"));
    Query q = *this;
    // Only the first value is used, and a cursor id set earlier is cleared.
    q.m_startAfterValue = encodeValue(values.first());
    q.m_startAfterId.reset();
    return q;
}

QVariantMap Query::toMap() const
{
    QVariantMap map;
    map.insert(QStringLiteral("path"), m_path);
    map.insert(QStringLiteral("filters"), m_filters);
    if (!m_orderBy.isEmpty()) {
        map.insert(QStringLiteral("orderBy"), m_orderBy);
        map.insert(QStringLiteral("descending"), m_descending);
    }
    // A limit of zero or less is left out of the map.
    if (m_limit > 0)
        map.insert(QStringLiteral("limit"), m_limit);
    if (m_startAfterValue)
        map.insert(QStringLiteral("startAfterValue"), *m_startAfterValue);
    if (m_startAfterId)
        map.insert(QStringLiteral("startAfterId"), *m_startAfterId);
    return map;
}

QCoro::Task<QuerySnapshot> Query::get() const
{
    FirebaseFirestore *firestore = m_firestore;
    QVariantMap args;
    args.insert(QStringLiteral("query"), toMap());
    QString method = QStringLiteral("Query#get");
    const QVariant reply = co_await firestore->invoke(std::move(method), std::move(args));
    co_return QuerySnapshot::fromMap(firestore, reply.toMap());
}

QCoro::Task<qint64> Query::count() const
{
    FirebaseFirestore *firestore = m_firestore;
    QVariantMap args;
    args.insert(QStringLiteral("query"), toMap());
    QString method = QStringLiteral("Query#count");
    const QVariant reply = co_await firestore->invoke(std::move(method), std::move(args));
    // A reply that is not a number gives 0.
    co_return reply.toLongLong();
}

std::unique_ptr<ListenerRegistration> Query::snapshots(std::function<void(const QuerySnapshot &)> onData, ErrorHandler onError) const
{
    const QString handle = m_firestore->nextHandle();
    std::unique_ptr<ListenerRegistration> registration(new ListenerRegistration(m_firestore, handle));
    QVariantMap args;
    args.insert(QStringLiteral("handle"), handle);
    args.insert(QStringLiteral("kind"), QStringLiteral("query"));
    args.insert(QStringLiteral("query"), toMap());
    FirebaseFirestore *firestore = m_firestore;
    ErrorHandler errors = orLog(std::move(onError), m_path);
    // The documents of this listener's last snapshot: each next one comes as its changes.
    auto held = std::make_shared<QList<DocumentSnapshot>>();
    // held is shared with the callback, so it outlives this call and lives as long as the
    // subscription; each event patches it, and the patched snapshot goes to onData.
    registration->m_subscription = engine::EventChannel(channels::kFirestoreSnapshots, firestore->messenger())
                                       .listen(args, [firestore, held, onData = std::move(onData)](const QVariant &event) {
                                           onData(QuerySnapshot::patched(firestore, event.toMap(), *held));
                                       }, [errors](const engine::PlatformException &e) { errors(FirebaseException(e.code(), e.message())); });
    return registration;
}

// ---- Batches and transactions ---------------------------------------------------------

WriteBatch::WriteBatch(FirebaseFirestore *firestore)
    : m_firestore(firestore)
{
}

WriteBatch &WriteBatch::set(const DocumentReference &document, const QVariantMap &data, SetOptions options)
{
    // A set with merge becomes a write of type merge; writeMap encodes the data when the write is
    // built.
    m_writes.append(writeMap(options.merge ? QStringLiteral("merge") : QStringLiteral("set"), document, data));
    return *this;
}

WriteBatch &WriteBatch::update(const DocumentReference &document, const QVariantMap &data)
{
    m_writes.append(writeMap(QStringLiteral("update"), document, data));
    return *this;
}

WriteBatch &WriteBatch::delete_(const DocumentReference &document)
{
    // A delete has no data, so an empty map is passed and writeMap leaves the data out.
    m_writes.append(writeMap(QStringLiteral("delete"), document, {}));
    return *this;
}

QCoro::Task<> WriteBatch::commit()
{
    FirebaseFirestore *firestore = m_firestore;
    QVariantMap args;
    // The whole list goes in one call; the batch keeps its writes, so committing again sends them
    // again.
    args.insert(QStringLiteral("writes"), m_writes);
    QString method = QStringLiteral("WriteBatch#commit");
    co_await firestore->invoke(std::move(method), std::move(args));
}

Transaction::Transaction(FirebaseFirestore *firestore)
    : m_firestore(firestore)
{
}

QCoro::Task<DocumentSnapshot> Transaction::get(DocumentReference document)
{
    FirebaseFirestore *firestore = m_firestore;
    QVariantMap args;
    args.insert(QStringLiteral("path"), document.path());
    QString method = QStringLiteral("Transaction#get");
    const QVariant reply = co_await firestore->invoke(std::move(method), std::move(args));
    DocumentSnapshot snapshot = DocumentSnapshot::fromMap(firestore, reply.toMap());
    QVariantMap read;
    read.insert(QStringLiteral("path"), document.path());
    read.insert(QStringLiteral("updateTime"), snapshot.updateTime());
    // Each read is recorded with the update time it returned, and this list goes out with the
    // commit.
    m_reads.append(read);
    co_return snapshot;
}

Transaction &Transaction::set(const DocumentReference &document, const QVariantMap &data, SetOptions options)
{
    m_writes.append(writeMap(options.merge ? QStringLiteral("merge") : QStringLiteral("set"), document, data));
    return *this;
}

Transaction &Transaction::update(const DocumentReference &document, const QVariantMap &data)
{
    m_writes.append(writeMap(QStringLiteral("update"), document, data));
    return *this;
}

Transaction &Transaction::delete_(const DocumentReference &document)
{
    m_writes.append(writeMap(QStringLiteral("delete"), document, {}));
    return *this;
}

// ---- The instance ---------------------------------------------------------------------

FirebaseFirestore &FirebaseFirestore::instance()
{
    // The shared instance is made on first use, with a null messenger.
    static FirebaseFirestore firestore(nullptr);
    return firestore;
}

FirebaseFirestore::FirebaseFirestore(engine::BinaryMessenger *messenger)
    : m_messenger(messenger)
{
}

CollectionReference FirebaseFirestore::collection(const QString &collectionPath)
{
    if (checkedSegments(collectionPath).size() % 2 != 1)
        invalid(QStringLiteral("\"%1\" is not a collection path").arg(collectionPath));
    return CollectionReference(this, collectionPath);
}

DocumentReference FirebaseFirestore::doc(const QString &documentPath)
{
    // A document path needs an even segment count, such as "users/u1", so a single segment is
    // refused.
    if (checkedSegments(documentPath).size() % 2 != 0)
        invalid(QStringLiteral("\"%1\" is not a document path").arg(documentPath));
    return DocumentReference(this, documentPath);
}

WriteBatch FirebaseFirestore::batch()
{
    return WriteBatch(this);
}

QString FirebaseFirestore::nextHandle()
{
    // Unique in the process, so that instances sharing a messenger never mix listeners up.
    static std::atomic<quint64> next{1};
    // The counter is atomic, so handles never repeat even across threads; the first handle is
    // listener-1.
    return QStringLiteral("listener-%1").arg(next++);
}

QCoro::Task<QVariant> FirebaseFirestore::invoke(QString method, QVariantMap arguments)
{
    const QVariant args = arguments;
    const engine::MethodChannel channel(channels::kFirestore, m_messenger);
    // Only PlatformException is rewritten, so any other failure passes through as it is.
    try {
        co_return co_await channel.invokeMethod(method, args);
    } catch (const engine::PlatformException &e) {
        throw FirebaseException(e.code(), e.message());
    }
}

QCoro::Task<QVariant> FirebaseFirestore::runTransaction(TransactionHandler handler, int maxAttempts)
{
    // Each attempt starts a fresh Transaction, so the reads and writes of a failed attempt are
    // never resent.
    for (int attempt = 1;; ++attempt) {
        Transaction transaction(this);
        // The handler runs before the commit, so an exception from it ends runTransaction without
        // a retry.
        QVariant result = co_await handler(transaction);
        QVariantMap args;
        args.insert(QStringLiteral("reads"), transaction.m_reads);
        args.insert(QStringLiteral("writes"), transaction.m_writes);
        bool retry = false;
        try {
            QString method = QStringLiteral("Transaction#commit");
            co_await invoke(std::move(method), std::move(args));
        } catch (const FirebaseException &e) {
            // Only an aborted commit is retried, with up to maxAttempts tries in all: with
            // maxAttempts 3, the third abort is rethrown, and with 1 or less the first abort is.
            if (e.code() != QLatin1String("aborted") || attempt >= maxAttempts)
                throw;
            retry = true;
        }
        // Returns the handler's result from the attempt that committed.
        if (!retry)
            co_return result;
    }
}

} // namespace cloud_firestore
