// The document store's client: references, queries, snapshots, batches, transactions
// and live listeners, all over the "lumivar/cloud_firestore" channels. Document data is
// plain channel data, with time stamps as Timestamp values.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

namespace engine {
class BinaryMessenger;
class EventSubscription;
} // namespace engine

namespace cloud_firestore {

// A failure of the store, with its code ("permission-denied", "not-found", ...).
class FirebaseException : public std::runtime_error {
public:
    FirebaseException(QString code, QString message);
    const QString &plugin() const { return m_plugin; }
    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }

private:
    QString m_plugin = QStringLiteral("cloud_firestore");
    QString m_code;
    QString m_message;
};

// A point in time with microsecond precision.
class Timestamp {
public:
    Timestamp() = default;
    Timestamp(qint64 seconds, int nanoseconds);
    static Timestamp now();
    static Timestamp fromDate(const QDateTime &time);
    static Timestamp fromMicrosecondsSinceEpoch(qint64 us);
    static Timestamp fromMillisecondsSinceEpoch(qint64 ms);

    qint64 seconds() const;
    int nanoseconds() const;
    qint64 microsecondsSinceEpoch() const { return m_us; }
    qint64 millisecondsSinceEpoch() const;
    QDateTime toDate() const; // local time

    auto operator<=>(const Timestamp &) const = default;

private:
    qint64 m_us = 0;
};

// Field transforms, resolved by the store.
namespace FieldValue {
QVariant serverTimestamp();
QVariant increment(qint64 by);
QVariant incrementDouble(double by);
QVariant arrayUnion(const QVariantList &elements);
QVariant arrayRemove(const QVariantList &elements);
QVariant delete_();
} // namespace FieldValue

struct SetOptions {
    bool merge = false;
};

class FirebaseFirestore;
class CollectionReference;
class DocumentSnapshot;
class QuerySnapshot;

// Ends its listener when destroyed or removed.
class ListenerRegistration {
public:
    ~ListenerRegistration();
    void remove();
    // Widens (or narrows) a query listener's limit: the next snapshot brings the documents
    // that came in. Throws FirebaseException.
    QCoro::Task<> setLimit(int limit);

private:
    friend class DocumentReference;
    friend class Query;
    ListenerRegistration(FirebaseFirestore *firestore, QString handle);
    FirebaseFirestore *m_firestore;
    QString m_handle;
    std::unique_ptr<engine::EventSubscription> m_subscription;
};

using ErrorHandler = std::function<void(const FirebaseException &)>;

class DocumentReference {
public:
    DocumentReference() = default;
    const QString &path() const { return m_path; }
    QString id() const;
    CollectionReference parent() const;
    // Throws FirebaseException("invalid-argument") for a bad id.
    CollectionReference collection(const QString &collectionPath) const;

    QCoro::Task<DocumentSnapshot> get() const;
    QCoro::Task<> set(QVariantMap data, SetOptions options = {}) const;
    QCoro::Task<> update(QVariantMap data) const;
    QCoro::Task<> delete_() const;
    std::unique_ptr<ListenerRegistration> snapshots(std::function<void(const DocumentSnapshot &)> onData, ErrorHandler onError = {}) const;

    bool operator==(const DocumentReference &other) const { return m_path == other.m_path; }
    FirebaseFirestore *firestore() const { return m_firestore; }

private:
    friend class FirebaseFirestore;
    friend class CollectionReference;
    friend class DocumentSnapshot;
    DocumentReference(FirebaseFirestore *firestore, QString path);
    FirebaseFirestore *m_firestore = nullptr;
    QString m_path;
};

class DocumentSnapshot {
public:
    DocumentSnapshot() = default;
    const QString &id() const { return m_id; }
    DocumentReference reference() const;
    bool exists() const { return m_exists; }
    // The fields, with time stamps as Timestamp; empty when the document does not exist.
    const QVariantMap &data() const { return m_data; }
    QVariant get(const QString &field) const { return m_data.value(field); }
    qint64 updateTime() const { return m_updateTime; }

    // Builds a snapshot from its channel form.
    static DocumentSnapshot fromMap(FirebaseFirestore *firestore, const QVariantMap &map);

private:
    friend class QuerySnapshot;
    FirebaseFirestore *m_firestore = nullptr;
    QString m_path;
    QString m_id;
    bool m_exists = false;
    QVariantMap m_data;
    qint64 m_updateTime = 0;
};

class DocumentChange {
public:
    enum class Type { added, modified, removed };
    Type type() const { return m_type; }
    const DocumentSnapshot &doc() const { return m_doc; }
    int oldIndex() const { return m_oldIndex; } // -1 for an added document
    int newIndex() const { return m_newIndex; } // -1 for a removed document

private:
    friend class QuerySnapshot;
    Type m_type = Type::added;
    DocumentSnapshot m_doc;
    int m_oldIndex = -1;
    int m_newIndex = -1;
};

class QuerySnapshot {
public:
    const QList<DocumentSnapshot> &docs() const { return m_docs; }
    const QList<DocumentChange> &docChanges() const { return m_changes; }
    qsizetype size() const { return m_docs.size(); }
    bool isEmpty() const { return m_docs.isEmpty(); }

    static QuerySnapshot fromMap(FirebaseFirestore *firestore, const QVariantMap &map);
    // A listener's snapshot, which comes as its changes against the listener's last one
    // (`held`, its documents in order) and its size: the documents not among the changes
    // stay as they are, in their order, and the changed ones take their new places.
    // `held` then holds this snapshot's documents.
    static QuerySnapshot patched(FirebaseFirestore *firestore, const QVariantMap &map, QList<DocumentSnapshot> &held);

private:
    QList<DocumentSnapshot> m_docs;
    QList<DocumentChange> m_changes;

    static QList<DocumentChange> changesFromList(FirebaseFirestore *firestore, const QVariantList &changes);
};

// An immutable query: each builder gives a new one.
class Query {
public:
    Query where(const QString &field, const QVariant &isEqualTo) const;
    Query orderBy(const QString &field, bool descending = false) const;
    Query limit(int count) const;
    // Starts after this document of an earlier page (its order value, then its id).
    Query startAfterDocument(const DocumentSnapshot &document) const;
    // Starts after every document whose order value equals the first value.
    Query startAfter(const QVariantList &values) const;

    QCoro::Task<QuerySnapshot> get() const;
    QCoro::Task<qint64> count() const;
    std::unique_ptr<ListenerRegistration> snapshots(std::function<void(const QuerySnapshot &)> onData, ErrorHandler onError = {}) const;

    const QString &collectionPath() const { return m_path; }
    int limitCount() const { return m_limit; }
    // The channel form of the query.
    QVariantMap toMap() const;

protected:
    Query(FirebaseFirestore *firestore, QString path);
    FirebaseFirestore *m_firestore = nullptr;
    QString m_path;

private:
    QVariantList m_filters;
    QString m_orderBy;
    bool m_descending = false;
    int m_limit = 0;
    std::optional<QVariant> m_startAfterValue;
    std::optional<QString> m_startAfterId;
};

class CollectionReference : public Query {
public:
    const QString &path() const { return m_path; }
    QString id() const;
    // The document holding this collection; nothing for a top-level collection.
    std::optional<DocumentReference> parent() const;
    // A new document with a fresh id.
    DocumentReference doc() const;
    // Throws FirebaseException("invalid-argument") for an id that is empty, "." or "..",
    // or holds "/": outside text never reaches another document.
    DocumentReference doc(const QString &id) const;
    // Adds a document with an id made by the store.
    QCoro::Task<DocumentReference> add(QVariantMap data) const;

private:
    friend class FirebaseFirestore;
    friend class DocumentReference;
    CollectionReference(FirebaseFirestore *firestore, QString path);
};

class WriteBatch {
public:
    WriteBatch &set(const DocumentReference &document, const QVariantMap &data, SetOptions options = {});
    WriteBatch &update(const DocumentReference &document, const QVariantMap &data);
    WriteBatch &delete_(const DocumentReference &document);
    // All writes or none. Throws FirebaseException.
    QCoro::Task<> commit();

private:
    friend class FirebaseFirestore;
    explicit WriteBatch(FirebaseFirestore *firestore);
    FirebaseFirestore *m_firestore;
    QVariantList m_writes;
};

// Reads first, then writes; the writes are sent when the handler ends. When a document
// read changed meanwhile, the handler runs again.
class Transaction {
public:
    QCoro::Task<DocumentSnapshot> get(DocumentReference document);
    Transaction &set(const DocumentReference &document, const QVariantMap &data, SetOptions options = {});
    Transaction &update(const DocumentReference &document, const QVariantMap &data);
    Transaction &delete_(const DocumentReference &document);

private:
    friend class FirebaseFirestore;
    explicit Transaction(FirebaseFirestore *firestore);
    FirebaseFirestore *m_firestore;
    QVariantList m_reads;
    QVariantList m_writes;
};

class FirebaseFirestore {
public:
    // The default instance, over the engine's messenger.
    static FirebaseFirestore &instance();
    // An instance over another messenger (tests).
    explicit FirebaseFirestore(engine::BinaryMessenger *messenger);

    // Throw FirebaseException("invalid-argument") for a bad path.
    CollectionReference collection(const QString &collectionPath);
    DocumentReference doc(const QString &documentPath);
    WriteBatch batch();
    using TransactionHandler = std::function<QCoro::Task<QVariant>(Transaction &)>;
    QCoro::Task<QVariant> runTransaction(TransactionHandler handler, int maxAttempts = 5);

    // Plumbing of the references: one call on the channel. Throws FirebaseException.
    QCoro::Task<QVariant> invoke(QString method, QVariantMap arguments);
    engine::BinaryMessenger *messenger() const { return m_messenger; }
    QString nextHandle();

private:
    engine::BinaryMessenger *m_messenger;
};

// Channel encoding of values: Timestamp to and from the tagged map.
QVariant encodeValue(const QVariant &value);
QVariant decodeValue(const QVariant &value);

// Whether a text is one document id, by the store's own rule: an id the store would
// refuse (from a link or a route's parameter) opens no page.
bool isValidDocumentId(const QString &id);

} // namespace cloud_firestore

Q_DECLARE_METATYPE(cloud_firestore::Timestamp)
