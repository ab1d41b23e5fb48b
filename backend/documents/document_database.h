// The SQLite file of the document store. Documents are kept whole (CBOR) with one index
// row per top-level field that holds the field's order key, so that equality filters and
// ordered, paged queries read only the rows of one page. Used from one thread only (the
// store's worker).
#pragma once

#include "backend/documents/document_types.h"

#include <QByteArray>
#include <QHash>
#include <QVariantMap>
#include <QString>
#include <QStringList>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace backend::documents {

// A stored document's data from its CBOR bytes, with each value of the kind
// QCborValue::toVariant() gives.
QVariantMap decodeStored(const QByteArray &cbor);

class DocumentDatabase {
public:
    // Opens (creating when missing) the file in WAL mode. Throws DocumentError("internal").
    explicit DocumentDatabase(const QString &path);
    ~DocumentDatabase();
    DocumentDatabase(const DocumentDatabase &) = delete;
    DocumentDatabase &operator=(const DocumentDatabase &) = delete;

    void begin();
    void commit();
    void rollback();

    std::optional<DocumentSnapshot> get(const QString &path);
    // Writes the document's new data; `previous` is what get() gave for it.
    void put(const QString &path, const QVariantMap &data, qint64 createTime, qint64 updateTime,
             const std::optional<DocumentSnapshot> &previous);
    void remove(const DocumentSnapshot &previous);

    // `remember` keeps the documents' decoded data for the next read of the same rows
    // (listeners read their window again after each change); a one-shot read leaves the
    // kept data as it is.
    QList<DocumentSnapshot> query(const Query &query, bool remember = true);
    qint64 count(const Query &query);
    // Every document at or under a document path (its sub-collections, at any depth).
    QList<DocumentSnapshot> tree(const QString &documentPath);

    // Every document, in any collection, whose top-level `field` holds `text` (letter case
    // aside); and every document whose id is `id`. Both read the whole file: for the back
    // end's rare sweeps (an account's deletion), not for queries.
    QStringList pathsWithText(const QString &field, const QString &text);
    QStringList pathsWithId(const QString &id);

    // The greatest update time stored, to keep the store's clock moving forward.
    qint64 lastUpdateTime();

private:
    struct Key;
    void moveDocumentsOutOfPathKeyedTable();
    sqlite3_stmt *prepare(const QString &sql);
    void exec(const char *sql);
    void step(sqlite3_stmt *statement);
    [[noreturn]] void fail(const char *what);
    QList<DocumentSnapshot> collect(sqlite3_stmt *statement, const QString &collection, bool remember = true);
    void writeFields(const QString &collection, const QString &id, const QVariantMap &data, bool insert);
    int bindQuery(sqlite3_stmt *statement, const Query &query, bool withCursor);
    QString querySql(const Query &query, bool countOnly);
    // The data of a stored document, decoded once per stored form: a row read again as
    // it was (the same bytes) gives the data decoded before, so that a listener's window
    // read again after each change decodes only what changed.
    QVariantMap decoded(const QString &path, const void *blob, int bytes, bool remember);

    struct Decoded {
        QByteArray stored;
        QVariantMap data;
    };
    sqlite3 *m_db = nullptr;
    QHash<QString, sqlite3_stmt *> m_statements;
    QHash<QString, Decoded> m_decoded;
};

} // namespace backend::documents
