/*
 * Keeps documents in SQLite as CBOR blobs in a `documents` table, found by (collection, id)
 * through a unique index, and mirrors each top-level field into a `fields` table as an order key
 * (type rank, number, text) so that equality filters, ordering and cursors become index ranges.
 * Writes pair the two tables: `put` and `remove` first delete the field rows built from the
 * previous snapshot, then change the document row, then add the new field rows; they open no
 * transaction themselves, and `begin`, `commit` and `rollback` are there to wrap them. Statements
 * are prepared once per SQL text and reused, and decoded documents are cached by path and checked
 * against their stored bytes. `querySql` and `bindQuery` must number their parameters in the same
 * way.
 */
#include "backend/documents/document_database.h"

#include "backend/documents/document_value.h"

#include <QCborStreamReader>
#include <QCborValue>
#include <QMetaType>
#include <algorithm>
#include <cstring>
#include <limits>
#include <sqlite3.h>

namespace backend::documents {

// The order key of a value: a type rank, then a number, then a text, compared in that
// order (see compareValues).
struct DocumentDatabase::Key {
    int rank = 0;
    bool isDouble = false;
    qint64 integer = 0;
    double real = 0;
    QByteArray text;

    // Invalid and null values keep the default key: rank 0, number 0, empty text. Integers and
    // reals share rank 2, so SQLite's untyped `num` column compares them numerically and a filter
    // on 5 matches a stored 5.0.
    static Key of(const QVariant &v)
    {
        Key k;
        if (!v.isValid() || v.isNull())
            return k;
        switch (v.typeId()) {
        case QMetaType::Bool:
            // Booleans are rank 1 with 0 or 1 as their number, so false sorts before true and both
            // sort before every number.
            k.rank = 1;
            k.integer = v.toBool() ? 1 : 0;
            return k;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            k.rank = 2;
            k.integer = v.toLongLong();
            return k;
        case QMetaType::Double:
        case QMetaType::Float:
            k.rank = 2;
            k.isDouble = true;
            k.real = v.toDouble();
            return k;
        case QMetaType::QString:
            k.rank = 4;
            k.text = v.toString().toUtf8();
            return k;
        case QMetaType::QByteArray:
            k.rank = 5;
            // Lower-case hex keeps byte order under text comparison, because each byte becomes two
            // digits and '0'–'9' sort before 'a'–'f'.
            k.text = v.toByteArray().toHex();
            return k;
        case QMetaType::QVariantList:
        case QMetaType::QStringList:
            k.rank = 6;
            // Lists order by the hex of their CBOR encoding, not element by element.
            k.text = QCborValue::fromVariant(v).toCbor().toHex();
            return k;
        default:
            // Timestamps are rank 3, between numbers and strings, and compare by their microsecond
            // count.
            if (isTimestamp(v)) {
                k.rank = 3;
                k.integer = timestampMicros(v);
                return k;
            }
            k.rank = 7;
            k.text = QCborValue::fromVariant(v).toCbor().toHex();
            return k;
        }
    }

    // Binds rank, number and text at index, index+1, index+2.
    void bind(sqlite3_stmt *s, int index) const
    {
        // The text is bound for every rank, empty when there is none, because `txt` is NOT NULL
        // and every join compares it with `=`.
        sqlite3_bind_int(s, index, rank);
        if (isDouble)
            sqlite3_bind_double(s, index + 1, real);
        else
            sqlite3_bind_int64(s, index + 1, integer);
        sqlite3_bind_text(s, index + 2, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
};

namespace {

QByteArray encode(const QVariantMap &data)
{
    return QCborValue::fromVariant(data).toCbor();
}

// A text or byte string, which may come in several chunks.
template<typename Read, typename Whole>
bool readChunks(Read read, Whole &whole)
{
    // Chunks are appended while the status is Ok; EndOfString means the whole string was read and
    // the reader has already moved past it, while any other status is an error.
    auto chunk = read();
    while (chunk.status == QCborStreamReader::Ok) {
        whole += chunk.data;
        chunk = read();
    }
    return chunk.status == QCborStreamReader::EndOfString;
}

// One value read as QCborValue::toVariant() gives it, straight from the bytes (without a
// tree of QCborValue between them); false for what it leaves to that general path: tags,
// simple values other than true, false, null and undefined, integers outside 64 bits,
// non-text map keys.
bool readValue(QCborStreamReader &r, QVariant &out, int depth)
{
    // Anything nested deeper than 256 levels returns false, so `decodeStored` falls back to the
    // general parser.
    if (depth > 256)
        return false;
    switch (r.type()) {
    case QCborStreamReader::UnsignedInteger: {
        const quint64 v = r.toUnsignedInteger();
        // Unsigned values above the largest qint64 are left to the general path.
        if (v > quint64(std::numeric_limits<qint64>::max()))
            return false;
        out = QVariant::fromValue(qint64(v));
        return r.next();
    }
    case QCborStreamReader::NegativeInteger: {
        // Given as its magnitude (1 for -1).
        const quint64 n = quint64(r.toNegativeInteger());
        // A magnitude n stands for -n. Building it as -(n-1)-1 lets n = 2^63 give the lowest
        // qint64 without overflow; for example n = 1 gives -(0)-1 = -1. A zero magnitude, or any
        // magnitude above 2^63, is refused.
        if (n == 0 || n - 1 > quint64(std::numeric_limits<qint64>::max()))
            return false;
        out = QVariant::fromValue(-qint64(n - 1) - 1);
        return r.next();
    }
    case QCborStreamReader::ByteArray: {
        QByteArray bytes;
        if (!readChunks([&r] { return r.readByteArray(); }, bytes))
            return false;
        // No `next()` is needed here, because `readChunks` has already consumed the string. An
        // empty string reads as null, and a non-null empty value is stored instead so that it
        // stays apart from an explicit CBOR null.
        out = bytes.isNull() ? QByteArray("") : bytes;
        return true;
    }
    case QCborStreamReader::String: {
        QString text;
        if (!readChunks([&r] { return r.readString(); }, text))
            return false;
        out = text.isNull() ? QString(QLatin1String("")) : text;
        return true;
    }
    case QCborStreamReader::Array: {
        QVariantList list;
        if (r.isLengthKnown())
            list.reserve(qsizetype(std::min<quint64>(r.length(), 4096)));
        if (!r.enterContainer())
            return false;
        while (r.hasNext()) {
            QVariant item;
            if (!readValue(r, item, depth + 1))
                return false;
            list.append(std::move(item));
        }
        // `hasNext` also stops on an error, so `lastError` is checked before leaving the
        // container.
        if (r.lastError() != QCborError::NoError || !r.leaveContainer())
            return false;
        out = std::move(list);
        return true;
    }
    case QCborStreamReader::Map: {
        QVariantMap map;
        if (!r.enterContainer())
            return false;
        while (r.hasNext()) {
            // A map whose key is not text is handed to the general path.
            if (r.type() != QCborStreamReader::String)
                return false;
            QVariant key;
            QVariant value;
            if (!readValue(r, key, depth + 1) || !readValue(r, value, depth + 1))
                return false;
            // If a key repeats, the later value replaces the earlier one.
            map.insert(key.toString(), std::move(value));
        }
        if (r.lastError() != QCborError::NoError || !r.leaveContainer())
            return false;
        out = std::move(map);
        return true;
    }
    case QCborStreamReader::SimpleType:
        if (r.isFalse() || r.isTrue())
            out = r.isTrue();
        else if (r.isNull())
            out = QVariant::fromValue(nullptr);
        else if (r.isUndefined())
            out = QVariant();
        else
            return false;
        return r.next();
    case QCborStreamReader::Float16:
        // Half and single floats are widened to double so that every float has the same type and
        // gets a rank-2 real key.
        out = double(r.toFloat16());
        return r.next();
    case QCborStreamReader::Float:
        out = double(r.toFloat());
        return r.next();
    case QCborStreamReader::Double:
        out = r.toDouble();
        return r.next();
    default:
        return false;
    }
}

} // namespace

// The fast reader is used only when the first item is a map, the read ended without error, and the
// result is a map. Anything else is parsed again through QCborValue, where a value that is not a
// map gives an empty map.
QVariantMap decodeStored(const QByteArray &bytes)
{
    QCborStreamReader reader(bytes);
    QVariant value;
    if (reader.isMap() && readValue(reader, value, 0) && reader.lastError() == QCborError::NoError && value.typeId() == QMetaType::QVariantMap)
        return value.toMap();
    return QCborValue::fromCbor(bytes).toVariant().toMap();
}

namespace {

QVariantMap decode(const void *blob, int size)
{
    // `fromRawData` wraps the column's bytes without copying them. SQLite keeps them valid only
    // until the statement steps again, so decoding has to finish before the next row is fetched.
    return decodeStored(QByteArray::fromRawData(static_cast<const char *>(blob), size));
}

void bindText(sqlite3_stmt *s, int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the local UTF-8 buffer may die when the
    // function returns.
    sqlite3_bind_text(s, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

QString columnText(sqlite3_stmt *s, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, column)), sqlite3_column_bytes(s, column));
}

void checkQueryField(const QString &field)
{
    // Field rows are written only for the top-level keys of a document's map, so an empty name or
    // a dotted path would have no rows to match.
    if (field.isEmpty() || field.contains(QLatin1Char('.')))
        throw DocumentError(QStringLiteral("invalid-argument"), QStringLiteral("only top-level fields can be queried (\"%1\")").arg(field));
}

} // namespace

DocumentDatabase::DocumentDatabase(const QString &path)
{
    // With NOMUTEX, SQLite does not serialize use of this connection, so the object must be used
    // from one thread at a time.
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        // `sqlite3_open_v2` can return a handle even when it fails; that handle is closed here.
        // The handle is null only when SQLite could not allocate one.
        const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DocumentError(QStringLiteral("internal"), QStringLiteral("cannot open %1: %2").arg(path, message));
    }
    // Another connection's lock is waited on for up to 5000 ms before an operation fails with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(m_db, 5000);
    try {
        exec("PRAGMA journal_mode=WAL");
        // In WAL mode NORMAL keeps every commit whole across a crash of the program.
        exec("PRAGMA synchronous=NORMAL");
        // Documents live in a table of rows (a document is often a kilobyte or more)
        // found by their path through an index of their own: a table keyed by the path
        // would keep copies of whole documents in its inner pages, and every look-up
        // would climb through several of them.
        exec("CREATE TABLE IF NOT EXISTS documents ("
             " collection TEXT NOT NULL, id TEXT NOT NULL, data BLOB NOT NULL,"
             " create_time INTEGER NOT NULL, update_time INTEGER NOT NULL)");
        // The move runs before the index is created, so that after a move the index belongs to the
        // new table. On a fresh file, the CREATE above has already made the row table and the move
        // does nothing.
        moveDocumentsOutOfPathKeyedTable();
        // Field rows are keyed by collection, field, rank, num, txt and then id, so one field's
        // equality matches and its ordered scan in a collection are both ranges of the key. The
        // trailing id makes each row unique and breaks ties between equal values.
        exec("CREATE UNIQUE INDEX IF NOT EXISTS documents_path ON documents (collection, id)");
        // `num` has no declared type so that integers and reals keep their own kind.
        exec("CREATE TABLE IF NOT EXISTS fields ("
             " collection TEXT NOT NULL, field TEXT NOT NULL, rank INTEGER NOT NULL,"
             " num NOT NULL, txt TEXT NOT NULL, id TEXT NOT NULL,"
             " PRIMARY KEY (collection, field, rank, num, txt, id)) WITHOUT ROWID");
    } catch (...) {
        // No destructor runs for a constructor that throws: the file is let go here.
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
}

// A store written before documents had a table of rows keeps them in a table keyed by
// the path: they move over, in one transaction, the first time the file is opened.
void DocumentDatabase::moveDocumentsOutOfPathKeyedTable()
{
    sqlite3_stmt *s = nullptr;
    // The table's stored CREATE statement shows its layout; only one that says WITHOUT ROWID is
    // moved.
    if (sqlite3_prepare_v2(m_db, "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = 'documents'", -1, &s, nullptr) != SQLITE_OK)
        fail("schema");
    QByteArray sql;
    if (sqlite3_step(s) == SQLITE_ROW)
        sql = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)), sqlite3_column_bytes(s, 0));
    sqlite3_finalize(s);
    if (!sql.toUpper().contains("WITHOUT ROWID"))
        return;
    exec("BEGIN IMMEDIATE");
    try {
        exec("CREATE TABLE documents_rows ("
             " collection TEXT NOT NULL, id TEXT NOT NULL, data BLOB NOT NULL,"
             " create_time INTEGER NOT NULL, update_time INTEGER NOT NULL)");
        exec("INSERT INTO documents_rows (collection, id, data, create_time, update_time)"
             " SELECT collection, id, data, create_time, update_time FROM documents ORDER BY collection, id");
        exec("DROP TABLE documents");
        exec("ALTER TABLE documents_rows RENAME TO documents");
        exec("CREATE UNIQUE INDEX documents_path ON documents (collection, id)");
        exec("COMMIT");
    } catch (...) {
        // A failed rollback is ignored so that the original exception is the one that propagates.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

DocumentDatabase::~DocumentDatabase()
{
    // Cached statements are finalized first, because `sqlite3_close` refuses to close a connection
    // that still has unfinalized statements.
    for (sqlite3_stmt *s : std::as_const(m_statements))
        sqlite3_finalize(s);
    sqlite3_close(m_db);
}

namespace {

// "data-loss" for a damaged file (the store sets it aside), else "internal".
QString failureCode(int rc)
{
    // Extended result codes carry their primary code in the low byte, so masking handles both
    // forms.
    rc &= 0xff;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB ? QStringLiteral("data-loss") : QStringLiteral("internal");
}

} // namespace

void DocumentDatabase::fail(const char *what)
{
    throw DocumentError(failureCode(sqlite3_errcode(m_db)),
                        QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromUtf8(sqlite3_errmsg(m_db))));
}

void DocumentDatabase::exec(const char *sql)
{
    char *error = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(error ? error : "unknown error");
        sqlite3_free(error);
        throw DocumentError(failureCode(rc), message);
    }
}

sqlite3_stmt *DocumentDatabase::prepare(const QString &sql)
{
    // Statements are cached by their SQL text. A cached one is reset and its bindings cleared, so
    // parameters left unbound are NULL rather than values from the last use. Each caller must be
    // finished with a statement before the same text is prepared again.
    auto it = m_statements.constFind(sql);
    if (it != m_statements.cend()) {
        sqlite3_reset(it.value());
        sqlite3_clear_bindings(it.value());
        return it.value();
    }
    sqlite3_stmt *s = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
        fail("prepare");
    m_statements.insert(sql, s);
    return s;
}

void DocumentDatabase::step(sqlite3_stmt *statement)
{
    const int rc = sqlite3_step(statement);
    // The statement is reset straight away, so it holds no lock, and any row it produced is
    // discarded; this suits writes only.
    sqlite3_reset(statement);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        fail("write");
}

void DocumentDatabase::begin() { exec("BEGIN IMMEDIATE"); }
void DocumentDatabase::commit() { exec("COMMIT"); }
void DocumentDatabase::rollback()
{
    // ROLLBACK is issued only when a transaction is open, so calling this with no transaction open
    // does nothing.
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

std::optional<DocumentSnapshot> DocumentDatabase::get(const QString &path)
{
    sqlite3_stmt *s = prepare(QStringLiteral("SELECT id, data, create_time, update_time FROM documents WHERE collection = ?1 AND id = ?2"));
    const QString collection = parentCollection(path);
    bindText(s, 1, collection);
    bindText(s, 2, lastSegment(path));
    // (collection, id) is unique, so at most one row comes back.
    QList<DocumentSnapshot> found = collect(s, collection);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

QList<DocumentSnapshot> DocumentDatabase::collect(sqlite3_stmt *s, const QString &collection, bool remember)
{
    QList<DocumentSnapshot> result;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        DocumentSnapshot d;
        d.id = columnText(s, 0);
        // With an empty collection, the id alone is the path.
        d.path = collection.isEmpty() ? d.id : collection + QLatin1Char('/') + d.id;
        d.exists = true;
        d.data = decoded(d.path, sqlite3_column_blob(s, 1), sqlite3_column_bytes(s, 1), remember);
        d.createTime = sqlite3_column_int64(s, 2);
        d.updateTime = sqlite3_column_int64(s, 3);
        result.append(std::move(d));
    }
    sqlite3_reset(s);
    // A step that ends with anything other than SQLITE_DONE is reported as a read failure after
    // the statement has been reset.
    if (rc != SQLITE_DONE)
        fail("read");
    return result;
}

void DocumentDatabase::writeFields(const QString &collection, const QString &id, const QVariantMap &data, bool insert)
{
    // The delete must see exactly the keys that the insert wrote. `Key::of` gives the same key for
    // the same value, so the snapshot passed in must be the data that was stored. OR REPLACE makes
    // a repeated insert of the same tuple harmless.
    sqlite3_stmt *s = insert
        ? prepare(QStringLiteral("INSERT OR REPLACE INTO fields (collection, field, rank, num, txt, id) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"))
        : prepare(QStringLiteral("DELETE FROM fields WHERE collection = ?1 AND field = ?2 AND rank = ?3 AND num = ?4 AND txt = ?5 AND id = ?6"));
    for (auto it = data.cbegin(); it != data.cend(); ++it) {
        bindText(s, 1, collection);
        bindText(s, 2, it.key());
        Key::of(it.value()).bind(s, 3);
        bindText(s, 6, id);
        // `step` resets the statement after each field, and the next field rebinds every
        // parameter.
        step(s);
    }
}

void DocumentDatabase::put(const QString &path, const QVariantMap &data, qint64 createTime, qint64 updateTime,
                           const std::optional<DocumentSnapshot> &previous)
{
    const QString collection = parentCollection(path);
    const QString id = lastSegment(path);
    // Field rows of the stored version are removed before the new ones are written; if `previous`
    // is not what is stored, its old rows remain.
    if (previous)
        writeFields(collection, id, previous->data, false);
    // An existing document row is updated in place through the unique (collection, id) index, so
    // it keeps its rowid.
    sqlite3_stmt *s = prepare(QStringLiteral("INSERT INTO documents (collection, id, data, create_time, update_time) VALUES (?1, ?2, ?3, ?4, ?5)"
                                             " ON CONFLICT (collection, id) DO UPDATE SET data = excluded.data,"
                                             " create_time = excluded.create_time, update_time = excluded.update_time"));
    bindText(s, 1, collection);
    bindText(s, 2, id);
    const QByteArray blob = encode(data);
    sqlite3_bind_blob(s, 3, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(s, 4, createTime);
    sqlite3_bind_int64(s, 5, updateTime);
    step(s);
    writeFields(collection, id, data, true);
}

void DocumentDatabase::remove(const DocumentSnapshot &previous)
{
    const QString collection = parentCollection(previous.path);
    // Field rows go first, while the previous data is still known, and then the document row goes.
    writeFields(collection, previous.id, previous.data, false);
    sqlite3_stmt *s = prepare(QStringLiteral("DELETE FROM documents WHERE collection = ?1 AND id = ?2"));
    bindText(s, 1, collection);
    bindText(s, 2, previous.id);
    step(s);
}

// The statement's text depends only on the query's shape (how many filters, whether it
// orders, its cursor and direction); every value is bound.
QVariantMap DocumentDatabase::decoded(const QString &path, const void *blob, int bytes, bool remember)
{
    // Enough for the widest windows listened to; past it the cache starts again.
    constexpr qsizetype kMostDecoded = 4096;
    // A cached map is reused only when the stored bytes are identical, so a rewritten document is
    // always decoded again.
    const auto found = m_decoded.constFind(path);
    // When bytes is 0, memcmp is skipped, since SQLite may return a null pointer for a zero-length
    // blob.
    if (found != m_decoded.cend() && found->stored.size() == bytes && (bytes == 0 || std::memcmp(found->stored.constData(), blob, size_t(bytes)) == 0))
        return found->data;
    QVariantMap data = decode(blob, bytes);
    if (!remember)
        return data;
    // Replacing an entry that already exists does not grow the cache, so the cache is cleared only
    // for a new path once it already holds 4096 entries.
    if (found == m_decoded.cend() && m_decoded.size() >= kMostDecoded)
        m_decoded.clear();
    // The bytes are copied because the blob pointer dies on the statement's next step.
    m_decoded.insert(path, Decoded{QByteArray(static_cast<const char *>(blob), bytes), data});
    return data;
}

// Parameters are numbered as follows: ?1 is the collection; each filter takes four (field, rank,
// num, txt) from ?2; the order field comes next; then the cursor takes three or four for a value,
// or one for a bare id. For example, two filters plus an order with a value-and-id cursor use
// ?2–?5, ?6–?9, ?10 and ?11–?14.
QString DocumentDatabase::querySql(const Query &q, bool countOnly)
{
    const bool ordered = !q.orderBy.isEmpty();
    const QString drive = ordered ? QStringLiteral("o") : QStringLiteral("d");
    QString sql = countOnly ? QStringLiteral("SELECT COUNT(*) ") : QStringLiteral("SELECT d.id, d.data, d.create_time, d.update_time ");
    if (ordered)
        sql += QStringLiteral("FROM fields o JOIN documents d ON d.collection = o.collection AND d.id = o.id ");
    else
        sql += QStringLiteral("FROM documents d ");
    int param = 2;
    for (int i = 0; i < q.filters.size(); ++i) {
        sql += QStringLiteral("JOIN fields f%1 ON f%1.collection = d.collection AND f%1.id = d.id AND f%1.field = ?%2 "
                              "AND f%1.rank = ?%3 AND f%1.num = ?%4 AND f%1.txt = ?%5 ")
                   .arg(i).arg(param).arg(param + 1).arg(param + 2).arg(param + 3);
        param += 4;
    }
    // When ordered, the collection condition is placed on `o`, so the fields key's leading columns
    // can select the range.
    sql += QStringLiteral("WHERE %1.collection = ?1 ").arg(drive);
    if (ordered) {
        sql += QStringLiteral("AND o.field = ?%1 ").arg(param);
        ++param;
    }
    // A descending query flips both the cursor comparison and the sort direction.
    const QString cmp = q.descending ? QStringLiteral("<") : QStringLiteral(">");
    // Counts take no cursor, order or limit.
    if (!countOnly) {
        // A cursor with an id resumes strictly after that document. Without an id, every document
        // with an equal value is skipped.
        if (ordered && q.startAfterValue) {
            if (q.startAfterId)
                sql += QStringLiteral("AND (o.rank, o.num, o.txt, o.id) %1 (?%2, ?%3, ?%4, ?%5) ").arg(cmp).arg(param).arg(param + 1).arg(param + 2).arg(param + 3);
            else
                sql += QStringLiteral("AND (o.rank, o.num, o.txt) %1 (?%2, ?%3, ?%4) ").arg(cmp).arg(param).arg(param + 1).arg(param + 2);
        } else if (!ordered && q.startAfterId) {
            sql += QStringLiteral("AND d.id %1 ?%2 ").arg(cmp).arg(param);
        }
        const QString dir = q.descending ? QStringLiteral(" DESC") : QString();
        if (ordered)
            sql += QStringLiteral("ORDER BY o.rank%1, o.num%1, o.txt%1, o.id%1 ").arg(dir);
        else
            sql += QStringLiteral("ORDER BY d.id%1 ").arg(dir);
        if (q.limit > 0)
            sql += QStringLiteral("LIMIT %1").arg(q.limit);
    }
    return sql;
}

// Binds in the same order that `querySql` numbered the parameters, and returns the next unused
// number; the parameters of `withCursor` and `countOnly` must agree.
int DocumentDatabase::bindQuery(sqlite3_stmt *s, const Query &q, bool withCursor)
{
    bindText(s, 1, q.collection);
    int param = 2;
    for (const Filter &f : q.filters) {
        bindText(s, param, f.field);
        Key::of(f.value).bind(s, param + 1);
        param += 4;
    }
    const bool ordered = !q.orderBy.isEmpty();
    if (ordered) {
        bindText(s, param, q.orderBy);
        ++param;
    }
    if (withCursor) {
        if (ordered && q.startAfterValue) {
            Key::of(*q.startAfterValue).bind(s, param);
            param += 3;
            if (q.startAfterId) {
                bindText(s, param, *q.startAfterId);
                ++param;
            }
        } else if (!ordered && q.startAfterId) {
            bindText(s, param, *q.startAfterId);
            ++param;
        }
    }
    return param;
}

QList<DocumentSnapshot> DocumentDatabase::query(const Query &q, bool remember)
{
    // Field names are checked before any SQL is built or prepared.
    for (const Filter &f : q.filters)
        checkQueryField(f.field);
    if (!q.orderBy.isEmpty())
        checkQueryField(q.orderBy);
    sqlite3_stmt *s = prepare(querySql(q, false));
    bindQuery(s, q, true);
    return collect(s, q.collection, remember);
}

qint64 DocumentDatabase::count(const Query &q)
{
    for (const Filter &f : q.filters)
        checkQueryField(f.field);
    if (!q.orderBy.isEmpty())
        checkQueryField(q.orderBy);
    sqlite3_stmt *s = prepare(querySql(q, true));
    bindQuery(s, q, false);
    qint64 n = 0;
    if (sqlite3_step(s) == SQLITE_ROW)
        n = sqlite3_column_int64(s, 0);
    sqlite3_reset(s);
    return n;
}

QList<DocumentSnapshot> DocumentDatabase::tree(const QString &path)
{
    QList<DocumentSnapshot> result;
    if (auto self = get(path))
        result.append(*self);
    // Collections under the document: "path/" up to (not including) "path0" ('0' follows '/').
    sqlite3_stmt *s = prepare(QStringLiteral("SELECT collection, id, data, create_time, update_time FROM documents WHERE collection >= ?1 AND collection < ?2"));
    bindText(s, 1, path + QLatin1Char('/'));
    bindText(s, 2, path + QLatin1Char('0'));
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        DocumentSnapshot d;
        const QString collection = columnText(s, 0);
        d.id = columnText(s, 1);
        d.path = collection + QLatin1Char('/') + d.id;
        d.exists = true;
        // Rows of the tree are decoded directly and do not pass through the decoded cache.
        d.data = decode(sqlite3_column_blob(s, 2), sqlite3_column_bytes(s, 2));
        d.createTime = sqlite3_column_int64(s, 3);
        d.updateTime = sqlite3_column_int64(s, 4);
        result.append(std::move(d));
    }
    sqlite3_reset(s);
    if (rc != SQLITE_DONE)
        fail("read");
    return result;
}

QStringList DocumentDatabase::pathsWithText(const QString &field, const QString &text)
{
    // The lookup covers every collection. The text comparison is done here, without regard to
    // case, because the stored key holds the exact UTF-8 text.
    sqlite3_stmt *s = prepare(QStringLiteral("SELECT collection, id, txt FROM fields WHERE field = ?1 AND rank = ?2"));
    bindText(s, 1, field);
    // The rank passed is the one a QString gets, 4, so only text values are read.
    sqlite3_bind_int(s, 2, Key::of(text).rank);
    QStringList paths;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        if (columnText(s, 2).compare(text, Qt::CaseInsensitive) == 0)
            paths.append(columnText(s, 0) + QLatin1Char('/') + columnText(s, 1));
    }
    sqlite3_reset(s);
    if (rc != SQLITE_DONE)
        fail("read");
    return paths;
}

QStringList DocumentDatabase::pathsWithId(const QString &id)
{
    // Returns one path for each collection that holds a document with this id.
    sqlite3_stmt *s = prepare(QStringLiteral("SELECT collection FROM documents WHERE id = ?1"));
    bindText(s, 1, id);
    QStringList paths;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW)
        paths.append(columnText(s, 0) + QLatin1Char('/') + id);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE)
        fail("read");
    return paths;
}

qint64 DocumentDatabase::lastUpdateTime()
{
    sqlite3_stmt *s = prepare(QStringLiteral("SELECT MAX(update_time) FROM documents"));
    qint64 t = 0;
    // MAX over an empty table gives NULL, which reads as 0.
    if (sqlite3_step(s) == SQLITE_ROW)
        t = sqlite3_column_int64(s, 0);
    sqlite3_reset(s);
    return t;
}

} // namespace backend::documents
