// The plain types of the embedded document store: callers, errors, snapshots, queries
// and writes. Document data is plain channel data (QVariantMap); time stamps and field
// transforms are maps tagged with "_type" (see document_value.h).
#pragma once

#include "backend/service_error.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <stdexcept>

namespace backend::documents {

// Who asks. Clients are known by their signed-in session; server() is the store's own
// trusted code (functions, triggers, seeding) and is never made from channel input.
class Caller {
public:
    Caller() = default;
    Caller(QString uid, QString email, QString displayName, bool isAdmin = false)
        : uid(std::move(uid))
        , email(std::move(email))
        , displayName(std::move(displayName))
        , isAdmin(isAdmin)
    {
    }
    static Caller server()
    {
        Caller caller;
        caller.m_server = true;
        return caller;
    }
    bool isServer() const { return m_server; }
    bool isSignedIn() const { return m_server || !uid.isEmpty(); }

    QString uid;
    QString email;
    QString displayName;
    bool isAdmin = false;

private:
    bool m_server = false;
};

// A failure with the store's error code: "permission-denied", "not-found",
// "invalid-argument", "already-exists", "aborted", "internal", "data-loss" (the file is
// damaged; the store sets it aside and goes on with a new one).
class DocumentError : public ServiceError {
public:
    using ServiceError::ServiceError;
};

struct DocumentSnapshot {
    QString path;       // "collection/id[/collection/id...]"
    QString id;         // last segment of the path
    bool exists = false;
    QVariantMap data;   // empty when the document does not exist
    qint64 createTime = 0; // microseconds since the epoch, 0 when absent
    qint64 updateTime = 0; // the document's version; 0 when absent

    QVariantMap toMap() const;
    bool operator==(const DocumentSnapshot &other) const
    {
        return path == other.path && exists == other.exists && updateTime == other.updateTime && data == other.data;
    }
};

struct Filter {
    QString field;   // top-level field or dotted path
    QVariant value;  // equality only
};

struct Query {
    QString collection;           // collection path
    QList<Filter> filters;        // all must hold
    QString orderBy;              // empty: by document id only
    bool descending = false;
    int limit = 0;                // 0: no limit
    // Cursor: the order field's value, then optionally the document id. With an id the
    // page starts right after that document; without one, after every document whose
    // order value equals the given one.
    std::optional<QVariant> startAfterValue;
    std::optional<QString> startAfterId;

    QVariantMap toMap() const;
    // Throws DocumentError("invalid-argument").
    static Query fromMap(const QVariantMap &map);
};

struct DocumentChange {
    enum class Type { Added, Modified, Removed };
    Type type = Type::Added;
    DocumentSnapshot document;
    int oldIndex = -1; // -1 for an added document
    int newIndex = -1; // -1 for a removed document

    static QString typeName(Type type);
};

struct QuerySnapshot {
    QList<DocumentSnapshot> documents;
    QList<DocumentChange> changes; // against the previous snapshot of a listener; all added for a read

    QVariantMap toMap() const;
};

// One write of a batch or transaction.
struct Write {
    enum class Kind { Set, Merge, Update, Delete };
    Kind kind = Kind::Set;
    QString path;
    QVariantMap data; // may hold field transforms; for Update the keys are dotted field paths
    // Optional precondition: the document's version must still be this (0: must not exist).
    std::optional<qint64> expectedUpdateTime;

    static Write set(QString path, QVariantMap data, bool merge = false)
    {
        Write w;
        w.kind = merge ? Kind::Merge : Kind::Set;
        w.path = std::move(path);
        w.data = std::move(data);
        return w;
    }
    static Write update(QString path, QVariantMap fields)
    {
        Write w;
        w.kind = Kind::Update;
        w.path = std::move(path);
        w.data = std::move(fields);
        return w;
    }
    static Write remove(QString path)
    {
        Write w;
        w.kind = Kind::Delete;
        w.path = std::move(path);
        return w;
    }

    QVariantMap toMap() const;
    // Throws DocumentError("invalid-argument").
    static Write fromMap(const QVariantMap &map);
};

} // namespace backend::documents
