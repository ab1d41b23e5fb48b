#include "backend/dictionary/dictionary_database.h"

#include "backend/dictionary/matching.h"
#include "backend/dictionary/similar_index.h"

#include <QCollator>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSet>
#include <QVarLengthArray>

#include <sqlite3.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

namespace backend::dictionary {

namespace {

// Unless told otherwise before it starts, SQLite counts every allocation it makes and
// frees under one process-wide lock: two lock pairs per value it copies out of a row.
// Nothing here reads those counts, so they are not kept (set once, before any
// connection is opened in the process).
const bool kNoMemoryStatistics = [] { return sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK; }();

struct TableShape {
    QString name;
    QStringList columns;     // public columns, "id" first
    QString orderColumn;     // the column lists are ordered by
    QString keyColumn;       // headword of the search key; empty: not searched by headword
    QString keyFallback;     // used when keyColumn is null
    QStringList textColumns; // joined into the search text; empty: no text search
};

const std::vector<TableShape> &shapes()
{
    static const std::vector<TableShape> all = {
        {"tarkun_dozazo", {"id", "word", "word1", "translate", "translate1"}, "word1", "word1", "word", {"translate", "translate1"}},
        {"dunhaver_dozazo", {"id", "word", "translation", "example", "plural", "pronunciation"}, "word", "word", {}, {"translation"}},
        {"custom_words", {"id", "word", "translation"}, "word", "word", {}, {"translation"}},
        {"orlevant_alarsh",
         {"id", "word", "translation", "example", "synonym", "example2", "translation2", "translation3", "translation_fr",
          "translation_en", "translation_fr2", "translation_en2", "translation_fr3", "translation_en3", "antonym", "example3",
          "synonym2", "translation4", "example4"},
         "word", {}, {}, {}},
        {"kicanash", {"id", "kic", "translation_ru", "translation_fr", "translation_en"}, "kic", {}, {}, {}},
        {"quran_verses", {"id", "sura", "verse", "reference", "text"}, "id", {}, {}, {"text"}},
    };
    return all;
}

const TableShape &shapeOf(const QString &table)
{
    for (const TableShape &shape : shapes()) {
        if (shape.name == table)
            return shape;
    }
    throw DictionaryError(QStringLiteral("relation \"public.%1\" does not exist").arg(table).toStdString());
}

bool isWordTable(const TableShape &shape)
{
    return !shape.keyColumn.isEmpty();
}
bool hasTextSearch(const TableShape &shape)
{
    return !shape.textColumns.isEmpty();
}
// The verses are searched for whole words: a table of the words of each search text
// stands in for the trigram index and the short-piece table.
bool searchedByWords(const TableShape &shape)
{
    return shape.name == QLatin1String("quran_verses");
}
bool isIntegerColumn(const TableShape &shape, const QString &column)
{
    return column == QLatin1String("id") || (shape.name == QLatin1String("quran_verses") && column != QLatin1String("reference") && column != QLatin1String("text"));
}

QString quoted(const QString &identifier)
{
    return QLatin1Char('"') + identifier + QLatin1Char('"');
}

QString columnList(const TableShape &shape, const QStringList &columns, const QString &qualifier = {})
{
    QStringList parts;
    for (const QString &c : columns)
        parts << (qualifier.isEmpty() ? quoted(c) : qualifier + QLatin1Char('.') + quoted(c));
    return parts.join(QStringLiteral(", "));
    Q_UNUSED(shape);
}

// The statement texts of the search procedures, made once per table and kind on each
// thread (a connection is used from one thread): a search does not build its SQL again.
enum class SearchSql { Equal, KeyRange, Suffixes, ById, ByIds, Translations, TranslationScan, PieceHeld, SimilarKeys, TextSuffixes, Count };

static_assert(int(SearchSql::Count) <= 10, "room for every kind of search statement");

const QString &searchSql(const TableShape &shape, SearchSql kind)
{
    thread_local QHash<QPair<const TableShape *, int>, QString> texts;
    const auto key = qMakePair(&shape, int(kind));
    if (auto it = texts.constFind(key); it != texts.constEnd())
        return *it;
    const QString &table = shape.name;
    const QString qualified = columnList(shape, shape.columns, table);
    QString sql;
    switch (kind) {
    case SearchSql::Equal:
        sql = QStringLiteral("SELECT %1 FROM %2 WHERE search_key = ?1 ORDER BY ord LIMIT ?2").arg(qualified, table);
        break;
    case SearchSql::KeyRange:
        // First whether the key equals the term, and the inner entries of the key (see
        // reindexTable): for the first entry of a key equal to the term, they are all
        // the suffixes would give.
        sql = QStringLiteral("SELECT search_key = ?1, inner_ids, %1 FROM %2 WHERE search_key >= ?1 AND search_key < ?2 ORDER BY search_key, ord LIMIT ?3").arg(qualified, table);
        break;
    case SearchSql::Suffixes:
        sql = QStringLiteral("SELECT entry_id FROM %1_sfx WHERE suffix >= ?1 AND suffix < ?2").arg(table);
        break;
    case SearchSql::ById:
        sql = QStringLiteral("SELECT %1 FROM %2 WHERE id = ?1").arg(qualified, table);
        break;
    case SearchSql::ByIds:
        // The ids come as one JSON list; the join walks it first (CROSS JOIN keeps that
        // order of the loops), so the rows come in the order of the list, one seek each.
        sql = QStringLiteral("SELECT %1 FROM json_each(?1) AS j CROSS JOIN %2 ON %2.id = j.value").arg(qualified, table);
        break;
    case SearchSql::Translations:
        sql = QStringLiteral("SELECT %1 FROM %2_fts f JOIN %2 ON %2.id = f.rowid WHERE %2_fts MATCH ?1 ORDER BY f.rowid LIMIT ?2").arg(qualified, table);
        break;
    case SearchSql::TranslationScan:
        sql = QStringLiteral("SELECT %1 FROM %2 WHERE instr(search_text, ?1) > 0 ORDER BY id LIMIT ?2").arg(qualified, table);
        break;
    case SearchSql::SimilarKeys:
        // Every entry's key and rank, read from the key index alone, for the trie of keys.
        sql = QStringLiteral("SELECT search_key, ord, id FROM %1 WHERE search_key > ''").arg(table);
        break;
    case SearchSql::PieceHeld:
        sql = QStringLiteral("SELECT 1 FROM %1_pieces WHERE piece = ?1").arg(table);
        break;
    case SearchSql::TextSuffixes:
        sql = QStringLiteral("SELECT ids FROM %1_text_sfx WHERE suffix >= ?1 AND suffix < ?2 LIMIT ?3").arg(table);
        break;
    case SearchSql::Count:
        break;
    }
    return *texts.insert(key, sql);
}

// The key index of a word table. The exact search walks it alone: after the key and the
// rank it holds every public column and the inner entries, so no row is looked up in the
// table (the id is the index's own row id).
QString keyIndexSql(const TableShape &shape)
{
    QStringList covered{QStringLiteral("search_key"), QStringLiteral("ord")};
    for (const QString &c : shape.columns) {
        if (c != QLatin1String("id"))
            covered << quoted(c);
    }
    covered << QStringLiteral("inner_ids");
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1_key_rows ON %1(%2)").arg(shape.name, covered.join(QStringLiteral(", ")));
}

QStringList parseColumns(const TableShape &shape, const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("*"))
        return shape.columns;
    QStringList out;
    for (const QString &part : trimmed.split(QLatin1Char(','))) {
        const QString column = part.trimmed();
        if (!shape.columns.contains(column))
            throw DictionaryError(QStringLiteral("column %1.%2 does not exist").arg(shape.name, column).toStdString());
        out << column;
    }
    return out;
}

// The upper bound of the keys that begin with `prefix`.
QString prefixEnd(const QString &prefix)
{
    QString end = prefix;
    end[end.size() - 1] = QChar(end.at(end.size() - 1).unicode() + 1);
    return end;
}

// Whether the keys beginning with a term are searched by their range: not for a term
// ending in U+FFFF or in the first half of a character.
bool hasPrefixRange(const QString &term)
{
    return !term.isEmpty() && term.back().unicode() != 0xFFFF && !term.back().isHighSurrogate();
}

// The upper bound of the keys whose UTF-8 bytes begin with `prefix` (SQLite orders texts
// by their bytes): its last byte one higher. No byte of UTF-8 is 0xFF, so there is always one.
QByteArray prefixEndBytes(const QByteArray &prefix)
{
    QByteArray end = prefix;
    end[end.size() - 1] = char(quint8(end.back()) + 1);
    return end;
}

// "ab%" with no other wildcard or escape: the prefix "ab"; otherwise empty.
QString plainPrefix(const QString &pattern)
{
    if (pattern.size() < 2 || !pattern.endsWith(QLatin1Char('%')))
        return {};
    const QString head = pattern.chopped(1);
    if (head.contains(QLatin1Char('%')) || head.contains(QLatin1Char('_')) || head.contains(QLatin1Char('\\')))
        return {};
    if (head.back().isHighSurrogate() || head.back().unicode() == 0xFFFF)
        return {};
    return head;
}

// The rank of each row in list order. Lists are ordered as a database with a language
// collation orders them: the order column compared by the Russian collation with its
// markup tags and stress carets left out ("ке^хат" between "кемсаш" and "ког"), then
// the column as stored (its UTF-16 units), then the id; rows without a value come last,
// by id. A list ordered by the id itself is ranked by the id.
std::vector<qint64> listRanks(const std::vector<qint64> &ids, const std::vector<std::optional<QString>> &values, bool byId)
{
    std::vector<std::size_t> order(ids.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    if (byId) {
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return ids[a] < ids[b]; });
    } else {
        static const QRegularExpression ignored(QStringLiteral("<[^>]*>|\\^"));
        QCollator collator{QLocale(QLocale::Russian)};
        std::vector<QCollatorSortKey> keys;
        keys.reserve(values.size());
        for (const std::optional<QString> &value : values)
            keys.push_back(collator.sortKey(value ? QString(*value).remove(ignored) : QString()));
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            if (values[a].has_value() != values[b].has_value())
                return values[a].has_value();
            if (values[a]) {
                if (const int byCollation = keys[a].compare(keys[b]))
                    return byCollation < 0;
                if (const int byText = values[a]->compare(*values[b]))
                    return byText < 0;
            }
            return ids[a] < ids[b];
        });
    }
    std::vector<qint64> ranks(ids.size());
    for (std::size_t rank = 0; rank < order.size(); ++rank)
        ranks[order[rank]] = qint64(rank);
    return ranks;
}

QString ftsPhrase(const QString &column, const QString &term)
{
    QString phrase = term;
    phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return column + QStringLiteral(" : \"") + phrase + QLatin1Char('"');
}

// Numbers as one JSON list, for the statements that walk a list given as one value
// (json_each): one run of a statement looks up every item.
QByteArray jsonNumbers(const QList<qint64> &numbers)
{
    // Written digit by digit into one buffer of room enough (20 digits, a sign and a
    // comma per number): a text per number cost more than the statement's run.
    QByteArray json(numbers.size() * 22 + 2, Qt::Uninitialized);
    char *at = json.data();
    *at++ = '[';
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        if (i)
            *at++ = ',';
        const qint64 number = numbers[i];
        quint64 magnitude = number < 0 ? 0 - quint64(number) : quint64(number);
        if (number < 0)
            *at++ = '-';
        char digits[20];
        int count = 0;
        do {
            digits[count++] = char('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude);
        while (count)
            *at++ = digits[--count];
    }
    *at++ = ']';
    json.truncate(at - json.constData());
    return json;
}

// Id lists of the short-piece table: ascending ids as LEB128 numbers, the first one
// zigzag-coded (an id may be negative), each later one as its distance from the one before.
void appendNumber(QByteArray &bytes, quint64 value)
{
    do {
        const char low = char(value & 0x7f);
        value >>= 7;
        bytes.append(value ? char(low | 0x80) : low);
    } while (value);
}

quint64 zigzag(qint64 value)
{
    return (quint64(value) << 1) ^ quint64(value >> 63);
}
qint64 unzigzag(quint64 value)
{
    return qint64(value >> 1) ^ -qint64(value & 1);
}

// Reads the numbers of an id list; one cut short (a damaged file)
// reads as ended, never past its bytes.
class RecordReader {
public:
    RecordReader(const unsigned char *data, int size)
        : m_at(data)
        , m_end(data + size)
    {
    }
    bool atEnd() const { return m_at >= m_end; }
    bool failed() const { return m_failed; }
    quint64 number()
    {
        quint64 value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (m_at >= m_end) {
                m_failed = true;
                m_at = m_end;
                return 0;
            }
            const unsigned char byte = *m_at++;
            value |= quint64(byte & 0x7f) << shift;
            if (!(byte & 0x80))
                return value;
        }
        return value;
    }
private:
    const unsigned char *m_at;
    const unsigned char *m_end;
    bool m_failed = false;
};

struct IdList {
    QByteArray bytes;
    qint64 last = 0;
    void append(qint64 id)
    {
        if (bytes.isEmpty())
            appendNumber(bytes, zigzag(id));
        else
            appendNumber(bytes, quint64(id - last));
        last = id;
    }
};

// The text suffix index of the translation searches: for every suffix of three units or
// more (its first kMaxTermLength units) of every blank-free piece of the search texts,
// the first kTextSuffixIds ids of the rows holding it, as an id list. A term without a
// blank lies inside one such piece: the rows holding it are those of the suffixes that
// begin with it, and the first ids of all of them are among the first ids of each.
constexpr int kTextSuffixIds = 200;
static_assert(kTranslationCap <= kTextSuffixIds && kLabelCap * 10 <= kTextSuffixIds, "every translation search is answered from the lists");
constexpr int kMinTextSuffix = 3; // shorter terms are read from the short pieces
// A term that begins more suffixes than this (a common piece of words) is looked for in
// the trigram index instead, where it is met early in the rows.
constexpr int kTextSuffixRows = 256;

QList<qint64> readIds(const unsigned char *data, int size, int cap)
{
    QList<qint64> ids;
    RecordReader reader(data, size);
    while (!reader.atEnd() && ids.size() < cap) {
        const quint64 value = reader.number();
        if (reader.failed())
            break;
        ids.append(ids.isEmpty() ? unzigzag(value) : ids.last() + qint64(value));
    }
    return ids;
}

// A stored text as UTF-16. The texts of the dictionaries are mostly ASCII and Cyrillic:
// characters of one or two bytes are decoded here; a text holding anything else (longer
// sequences, bytes that are no valid UTF-8) is left to Qt's decoder, which also decides
// how invalid bytes read.
QString textOf(const unsigned char *utf8, int size)
{
    QString text(size, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    const char16_t *const begin = out;
    const unsigned char *at = utf8;
    const unsigned char *const end = utf8 + size;
    while (at < end) {
        const unsigned lead = *at;
        if (lead < 0x80) {
            *out++ = char16_t(lead);
            ++at;
            continue;
        }
        // A lead byte of two (0xC2 to 0xDF) and a continuation byte (0x80 to 0xBF).
        const unsigned next = at + 1 < end ? unsigned(at[1]) ^ 0x80u : 0x100u;
        if (lead - 0xC2u > 0xDFu - 0xC2u || next > 0x3Fu)
            return QString::fromUtf8(reinterpret_cast<const char *>(utf8), size);
        *out++ = char16_t(((lead & 0x1Fu) << 6) | next);
        at += 2;
    }
    if (out - begin != size)
        text.truncate(out - begin);
    return text;
}

void lowerFunction(sqlite3_context *context, int, sqlite3_value **values)
{
    if (sqlite3_value_type(values[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(values[0]));
    const QByteArray lower = QString::fromUtf8(text, sqlite3_value_bytes(values[0])).toLower().toUtf8();
    sqlite3_result_text(context, lower.constData(), int(lower.size()), SQLITE_TRANSIENT);
}

} // namespace

// A prepared statement that resets itself when it goes out of scope, so cached
// statements can be reused.
// What both kinds of run below bind: text without a copy (the bytes must outlive the
// run) and whole numbers.
struct DictionaryDatabase::Binder {
    sqlite3_stmt *handle;
    explicit Binder(sqlite3_stmt *h)
        : handle(h)
    {
    }
    Binder(const Binder &) = delete;
    Binder &operator=(const Binder &) = delete;
    void bindUtf8(int index, const QByteArray &utf8) { bindUtf8(index, utf8.constData(), utf8.size()); }
    void bindUtf8(int index, const char *utf8, qsizetype size)
    {
        if (sqlite3_bind_text(handle, index, utf8, int(size), SQLITE_STATIC) != SQLITE_OK)
            throw DictionaryError("could not bind a value");
    }
    void bind(int index, qint64 number)
    {
        if (sqlite3_bind_int64(handle, index, number) != SQLITE_OK)
            throw DictionaryError("could not bind a value");
    }

protected:
    ~Binder() = default;
};

struct DictionaryDatabase::Statement : Binder {
    using Binder::bind;
    explicit Statement(sqlite3_stmt *h)
        : Binder(h)
    {
    }
    ~Statement()
    {
        sqlite3_reset(handle);
        sqlite3_clear_bindings(handle);
    }
    void bind(int index, const QVariant &value)
    {
        int rc = SQLITE_OK;
        switch (value.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            rc = sqlite3_bind_null(handle, index);
            break;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
            rc = sqlite3_bind_int64(handle, index, value.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(handle, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob(handle, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            if (value.isNull()) {
                rc = sqlite3_bind_null(handle, index);
                break;
            }
            const QByteArray utf8 = value.toString().toUtf8();
            rc = sqlite3_bind_text(handle, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        }
        if (rc != SQLITE_OK)
            throw DictionaryError("could not bind a value");
    }
    void bind(int index, const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        if (sqlite3_bind_text(handle, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) != SQLITE_OK)
            throw DictionaryError("could not bind a value");
    }
};

// A run of a search statement: reset when it goes out of scope. Its bindings are not
// cleared, as every run binds each of its parameters anew.
struct DictionaryDatabase::Run : Binder {
    explicit Run(sqlite3_stmt *h)
        : Binder(h)
    {
    }
    ~Run() { sqlite3_reset(handle); }
};

// One read transaction around a whole request: its statements then share one lock
// and one look at the write-ahead log instead of taking them each. Where the log is
// watched, the transaction outlives the request as the held snapshot, and the next
// request goes on in it while nothing was committed since.
class DictionaryDatabase::ReadScope {
public:
    explicit ReadScope(DictionaryDatabase &db)
        : m_db(db)
        , m_own(db.m_snapshot || sqlite3_get_autocommit(db.m_db))
    {
        if (m_own)
            db.beginRead();
    }
    ~ReadScope()
    {
        if (m_own && !m_db.m_snapshot)
            m_db.endRead();
    }

private:
    DictionaryDatabase &m_db;
    bool m_own;
};

DictionaryDatabase::DictionaryDatabase(const QString &path, Reading reading)
{
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DictionaryError("cannot open the dictionary database: " + message);
    }
    sqlite3_create_function(m_db, "lumivar_lower", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &lowerFunction, nullptr, nullptr);
    try {
        {
            Statement mode(prepare(QStringLiteral("PRAGMA journal_mode=WAL")));
            m_wal = sqlite3_step(mode.handle) == SQLITE_ROW
                && QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(mode.handle, 0))).toLower() == "wal";
        }
        exec("PRAGMA synchronous=NORMAL");
        // Searches jump around the indexes: the hottest pages are read through a map. The
        // map is bounded, as every page of it that a search touched stays resident: a map
        // of the whole file made a large dictionary cost its size in memory.
        if (reading == Reading::Searches) {
            exec("PRAGMA mmap_size=67108864");
            exec("PRAGMA cache_size=-32768");
        } else {
            exec("PRAGMA mmap_size=0");
            exec("PRAGMA cache_size=-2048");
        }
        exec("PRAGMA foreign_keys=ON");
        createSchema();
    } catch (...) {
        // No destructor runs for a constructor that throws (a damaged file): let it go here.
        for (const CachedStatement &statement : std::as_const(m_statements))
            sqlite3_finalize(statement.handle);
        m_statements.clear();
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
}

DictionaryDatabase::~DictionaryDatabase()
{
    releaseSnapshot();
    for (auto &kinds : m_search) {
        for (sqlite3_stmt *statement : kinds)
            sqlite3_finalize(statement);
    }
    for (const CachedStatement &statement : std::as_const(m_statements))
        sqlite3_finalize(statement.handle);
    sqlite3_close(m_db);
}

QStringList DictionaryDatabase::columnsOf(const QString &table)
{
    for (const TableShape &shape : shapes()) {
        if (shape.name == table)
            return shape.columns;
    }
    return {};
}

QStringList DictionaryDatabase::tables()
{
    QStringList out;
    for (const TableShape &shape : shapes())
        out << shape.name;
    return out;
}

void DictionaryDatabase::exec(const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw DictionaryError("dictionary database: " + message);
    }
}

sqlite3_stmt *DictionaryDatabase::prepare(const QString &sql)
{
    // Statements are kept, keyed by their text, up to a bound: the least recently used
    // one goes when another would pass it. Statements in use are the latest used, so
    // they are never the one that goes.
    ++m_uses;
    if (auto it = m_statements.find(sql); it != m_statements.end()) {
        it->lastUse = m_uses;
        return it->handle;
    }
    sqlite3_stmt *statement = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
        throw DictionaryError(std::string("dictionary database: ") + sqlite3_errmsg(m_db));
    if (m_statements.size() >= kStatementCacheSize) {
        auto oldest = m_statements.begin();
        for (auto it = m_statements.begin(); it != m_statements.end(); ++it)
            if (it->lastUse < oldest->lastUse)
                oldest = it;
        m_columns.remove(oldest->handle);
        sqlite3_finalize(oldest->handle);
        m_statements.erase(oldest);
    }
    m_statements.insert(sql, CachedStatement{statement, m_uses});
    return statement;
}

sqlite3_stmt *DictionaryDatabase::searchStatement(const void *shapeOfTable, int kind)
{
    // Kept apart from the cache of other statements: found by table and kind, with no
    // text to hash, and never let go while the connection is open.
    const auto &shape = *static_cast<const TableShape *>(shapeOfTable);
    const std::size_t table = std::size_t(&shape - shapes().data());
    Q_ASSERT(table < std::size(m_search) && kind < kSearchKinds);
    sqlite3_stmt *&statement = m_search[table][kind];
    if (!statement) {
        const QByteArray utf8 = searchSql(shape, SearchSql(kind)).toUtf8();
        if (sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
            statement = nullptr;
            throw DictionaryError(std::string("dictionary database: ") + sqlite3_errmsg(m_db));
        }
    }
    return statement;
}

bool DictionaryDatabase::readLogHead(LogHead &head)
{
    // The index of the write-ahead log begins with two copies of its header, which every
    // commit rewrites (its change counter, last frame, salts and checksums). It is read
    // through the connection's own mapping of the index; a head caught half written only
    // differs, which costs one needless renewal.
    if (!m_wal)
        return false;
    // The main file's handle lives as long as the connection: asked for once.
    if (!m_mainFile && sqlite3_file_control(m_db, "main", SQLITE_FCNTL_FILE_POINTER, &m_mainFile) != SQLITE_OK)
        m_mainFile = nullptr;
    sqlite3_file *file = m_mainFile;
    if (!file || !file->pMethods)
        return false;
    const sqlite3_io_methods *methods = file->pMethods;
    if (methods->iVersion < 2 || !methods->xShmMap)
        return false;
    volatile void *region = nullptr;
    if (methods->xShmMap(file, 0, 32 * 1024, 0, &region) != SQLITE_OK || !region)
        return false;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    std::memcpy(head.bytes, const_cast<const void *>(region), sizeof head.bytes);
    return true;
}

void DictionaryDatabase::beginRead()
{
    if (m_snapshot) {
        LogHead now;
        if (!sqlite3_get_autocommit(m_db) && readLogHead(now) && std::memcmp(now.bytes, m_snapshotHead.bytes, sizeof now.bytes) == 0)
            return; // nothing committed since it was taken
        releaseSnapshot();
    }
    // The head is read before the snapshot is taken (at the first read after BEGIN): a
    // commit in between makes them differ, so the next request takes a newer snapshot;
    // an older one is never kept.
    m_snapshot = readLogHead(m_snapshotHead);
    Statement begin(prepare(QStringLiteral("BEGIN")));
    if (sqlite3_step(begin.handle) != SQLITE_DONE) {
        m_snapshot = false;
        throw DictionaryError(std::string("dictionary database: ") + sqlite3_errmsg(m_db));
    }
    ++m_readTransactions;
}

void DictionaryDatabase::endRead()
{
    if (sqlite3_get_autocommit(m_db))
        return;
    Statement commit(prepare(QStringLiteral("COMMIT")));
    sqlite3_step(commit.handle);
}

void DictionaryDatabase::releaseSnapshot()
{
    if (!m_snapshot)
        return;
    m_snapshot = false;
    endRead();
}

int DictionaryDatabase::cachedStatementCount() const
{
    return int(m_statements.size());
}

const QStringList &DictionaryDatabase::statementColumns(sqlite3_stmt *statement)
{
    // Read once per statement (forgotten with the statement when the cache lets it go).
    auto it = m_columns.find(statement);
    if (it == m_columns.end()) {
        QStringList names;
        const int count = sqlite3_column_count(statement);
        for (int i = 0; i < count; ++i)
            names << QString::fromUtf8(sqlite3_column_name(statement, i));
        it = m_columns.insert(statement, std::move(names));
    }
    return *it;
}

void DictionaryDatabase::readRow(sqlite3_stmt *statement, RowSet &rows, int first)
{
    // One call into the statement per value; its type, text and size are then read from
    // the value itself (the connection is used from this thread only).
    const int count = sqlite3_data_count(statement);
    for (int i = first; i < count; ++i) {
        sqlite3_value *value = sqlite3_column_value(statement, i);
        switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER:
            rows.emplaceValue(qlonglong(sqlite3_value_int64(value)));
            break;
        case SQLITE_FLOAT:
            rows.emplaceValue(sqlite3_value_double(value));
            break;
        case SQLITE_TEXT: {
            const unsigned char *utf8 = sqlite3_value_text(value);
            rows.emplaceValue(textOf(utf8, sqlite3_value_bytes(value)));
            break;
        }
        case SQLITE_BLOB: {
            const auto *bytes = static_cast<const char *>(sqlite3_value_blob(value));
            rows.emplaceValue(QByteArray(bytes, sqlite3_value_bytes(value)));
            break;
        }
        default:
            rows.emplaceValue();
            break;
        }
    }
}

void DictionaryDatabase::readRows(sqlite3_stmt *statement, RowSet &rows, int first)
{
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        readRow(statement, rows, first);
    if (rc != SQLITE_DONE)
        throw DictionaryError(std::string("dictionary database: ") + sqlite3_errmsg(m_db));
}

RowSet DictionaryDatabase::collect(sqlite3_stmt *statement)
{
    RowSet rows(statementColumns(statement));
    rows.reserve(4);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        readRow(statement, rows, 0);
    if (rc != SQLITE_DONE)
        throw DictionaryError(std::string("dictionary database: ") + sqlite3_errmsg(m_db));
    return rows;
}

void DictionaryDatabase::createSchema()
{
    // The search indexes are derived from the rows: a file made by an older build gets
    // them anew.
    constexpr int kSchemaVersion = 12;
    int version = 0;
    {
        Statement pragma(prepare(QStringLiteral("PRAGMA user_version")));
        if (sqlite3_step(pragma.handle) == SQLITE_ROW)
            version = sqlite3_column_int(pragma.handle, 0);
    }
    if (version != kSchemaVersion) {
        QString drop;
        for (const TableShape &shape : shapes())
            drop += QStringLiteral("DROP TABLE IF EXISTS %1_del; DROP TABLE IF EXISTS %1_near; DROP TABLE IF EXISTS %1_sfx; DROP TABLE IF EXISTS %1_fts; DROP TABLE IF EXISTS %1_pieces; DROP TABLE IF EXISTS %1_words; DROP INDEX IF EXISTS %1_key;").arg(shape.name);
        exec(drop.toUtf8().constData());
        for (const TableShape &shape : shapes())
            exec(QStringLiteral("DROP TABLE IF EXISTS %1_text_sfx").arg(shape.name).toUtf8().constData());
        // Columns that word tables of an older file lack (before the indexes that read them).
        for (const TableShape &shape : shapes()) {
            if (!isWordTable(shape))
                continue;
            bool exists = false, hasInner = false;
            {
                Statement columns(prepare(QStringLiteral("PRAGMA table_info(%1)").arg(shape.name)));
                while (sqlite3_step(columns.handle) == SQLITE_ROW) {
                    exists = true;
                    hasInner = hasInner || qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(columns.handle, 1)), "inner_ids") == 0;
                }
            }
            if (exists && !hasInner)
                exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN inner_ids BLOB").arg(shape.name).toUtf8().constData());
        }
    }
    createTables();
    if (version != kSchemaVersion) {
        if (!isEmpty())
            reindex();
        exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion).toUtf8().constData());
    }
}

void DictionaryDatabase::createTables()
{
    QString sql = QStringLiteral("BEGIN;");
    for (const TableShape &shape : shapes()) {
        QStringList defs;
        for (const QString &c : shape.columns)
            defs << quoted(c) + (c == QLatin1String("id") ? QStringLiteral(" INTEGER PRIMARY KEY") : isIntegerColumn(shape, c) ? QStringLiteral(" INTEGER") : QStringLiteral(" TEXT"));
        // Kept by reindex(): the rank in list order and the lower-cased order column.
        defs << QStringLiteral("ord INTEGER") << QStringLiteral("lower_key TEXT");
        if (isWordTable(shape)) {
            // inner_ids, kept by reindex() on the first entry of each key in list order:
            // the entries whose keys hold that key past their start and do not begin with
            // it, in the order the exact search takes them from the suffixes, at most
            // kExactCap, as zigzag-coded numbers; null when there are none.
            defs << QStringLiteral("search_key TEXT") << QStringLiteral("inner_ids BLOB");
        }
        if (hasTextSearch(shape))
            defs << QStringLiteral("search_text TEXT");
        sql += QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2);").arg(shape.name, defs.join(QStringLiteral(", ")));
        sql += QStringLiteral("CREATE INDEX IF NOT EXISTS %1_ord ON %1(ord);").arg(shape.name);
        sql += QStringLiteral("CREATE INDEX IF NOT EXISTS %1_lower ON %1(lower_key, ord);").arg(shape.name);
        QStringList ftsColumns;
        if (isWordTable(shape)) {
            sql += keyIndexSql(shape) + QLatin1Char(';');
            sql += QStringLiteral("CREATE TABLE IF NOT EXISTS %1_sfx (suffix TEXT NOT NULL, entry_id INTEGER NOT NULL, PRIMARY KEY (suffix, entry_id)) WITHOUT ROWID;").arg(shape.name);
        }
        if (searchedByWords(shape)) {
            sql += QStringLiteral("CREATE TABLE IF NOT EXISTS %1_words (word TEXT NOT NULL, entry_id INTEGER NOT NULL, PRIMARY KEY (word, entry_id)) WITHOUT ROWID;").arg(shape.name);
        } else if (hasTextSearch(shape)) {
            ftsColumns << QStringLiteral("search_text");
            sql += QStringLiteral("CREATE TABLE IF NOT EXISTS %1_pieces (piece INTEGER PRIMARY KEY, ids BLOB NOT NULL);").arg(shape.name);
            sql += QStringLiteral("CREATE TABLE IF NOT EXISTS %1_text_sfx (suffix TEXT PRIMARY KEY, ids BLOB NOT NULL) WITHOUT ROWID;").arg(shape.name);
        }
        if (!ftsColumns.isEmpty())
            sql += QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS %1_fts USING fts5(%2, content='%1', content_rowid='id', tokenize='trigram');")
                       .arg(shape.name, ftsColumns.join(QStringLiteral(", ")));
    }
    sql += QStringLiteral("COMMIT;");
    exec(sql.toUtf8().constData());
}

void DictionaryDatabase::begin()
{
    releaseSnapshot();
    exec("BEGIN IMMEDIATE");
}
void DictionaryDatabase::commit()
{
    exec("COMMIT");
}
void DictionaryDatabase::rollback()
{
    m_snapshot = false;
    forgetSimilarIndexes(); // it may have been made from what is rolled back
    if (!sqlite3_get_autocommit(m_db))
        exec("ROLLBACK");
}

void DictionaryDatabase::insertRow(const QString &table, const QVariantMap &row)
{
    releaseSnapshot();
    const TableShape &shape = shapeOf(table);
    QStringList columns;
    QVariantList values;
    if (!row.contains(QStringLiteral("id")))
        throw DictionaryError("column \"id\": missing");
    for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
        const QString &column = it.key();
        if (!shape.columns.contains(column))
            throw DictionaryError(QStringLiteral("column \"%1\": no such column in %2").arg(column, table).toStdString());
        QVariant value = it.value();
        if (isIntegerColumn(shape, column)) {
            bool ok = false;
            qint64 number = 0;
            const int type = value.typeId();
            if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt || type == QMetaType::ULongLong) {
                number = value.toLongLong(&ok);
            } else if (type == QMetaType::Double) {
                const double d = value.toDouble();
                ok = d == double(qint64(d));
                number = qint64(d);
            } else if (type == QMetaType::QString) {
                number = value.toString().trimmed().toLongLong(&ok);
            }
            if (!ok)
                throw DictionaryError(QStringLiteral("column \"%1\": not a whole number").arg(column).toStdString());
            value = number;
        } else if (!value.isNull() && value.typeId() != QMetaType::QString) {
            throw DictionaryError(QStringLiteral("column \"%1\": not a text").arg(column).toStdString());
        }
        columns << quoted(column);
        values << value;
    }
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    Statement statement(prepare(QStringLiteral("INSERT OR REPLACE INTO %1 (%2) VALUES (%3)").arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))));
    for (int i = 0; i < values.size(); ++i)
        statement.bind(i + 1, values[i]);
    if (sqlite3_step(statement.handle) != SQLITE_DONE)
        throw DictionaryError(std::string("dictionary database: ") + sqlite3_errmsg(m_db));
}

void DictionaryDatabase::reindex()
{
    releaseSnapshot();
    forgetSimilarIndexes();
    const bool ownTransaction = sqlite3_get_autocommit(m_db);
    if (ownTransaction)
        begin();
    try {
        for (const TableShape &shape : shapes())
            reindexTable(shape.name);
        if (ownTransaction)
            commit();
    } catch (...) {
        if (ownTransaction)
            rollback();
        throw;
    }
}

void DictionaryDatabase::reindexTable(const QString &table)
{
    const TableShape &shape = shapeOf(table);
    // Every row's rank, key and inner entries are written anew below: the key index, which
    // holds them all, is made once afterwards instead of being changed row by row.
    if (isWordTable(shape))
        exec(QStringLiteral("DROP INDEX IF EXISTS %1_key_rows").arg(table).toUtf8().constData());

    QStringList read{QStringLiteral("id"), shape.orderColumn};
    if (isWordTable(shape))
        read << shape.keyColumn << (shape.keyFallback.isEmpty() ? shape.keyColumn : shape.keyFallback);
    read << shape.textColumns;
    struct Derived {
        qint64 id;
        qint64 ord; // the rank in list order, given below
        QString lower, key, text;
    };
    std::vector<Derived> derived;
    std::vector<std::optional<QString>> listed; // the order column of each row
    {
        Statement rows(prepare(QStringLiteral("SELECT %1 FROM %2").arg(columnList(shape, read), table)));
        while (sqlite3_step(rows.handle) == SQLITE_ROW) {
            auto text = [&](int i) {
                return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(rows.handle, i)), sqlite3_column_bytes(rows.handle, i));
            };
            listed.push_back(sqlite3_column_type(rows.handle, 1) == SQLITE_NULL ? std::nullopt : std::optional<QString>(text(1)));
            Derived d{sqlite3_column_int64(rows.handle, 0), 0, text(1).left(kMaxKeyLength).toLower(), {}, {}};
            int next = 2;
            if (isWordTable(shape)) {
                const bool keyNull = sqlite3_column_type(rows.handle, 2) == SQLITE_NULL;
                // Markup may shorten a headword: a little more of it is read than is kept.
                d.key = headwordKey((keyNull ? text(3) : text(2)).left(4 * kMaxKeyLength)).left(kMaxKeyLength);
                next = 4;
            }
            QStringList parts;
            for (; next < int(read.size()); ++next)
                parts << text(next).left(4 * kMaxSearchTextLength);
            d.text = translationText(parts.join(QLatin1Char(' '))).left(kMaxSearchTextLength);
            derived.push_back(std::move(d));
        }
    }
    {
        std::vector<qint64> ids;
        ids.reserve(derived.size());
        for (const Derived &d : derived)
            ids.push_back(d.id);
        const std::vector<qint64> ranks = listRanks(ids, listed, shape.orderColumn == QLatin1String("id"));
        for (std::size_t i = 0; i < derived.size(); ++i)
            derived[i].ord = ranks[i];
    }
    const QString set = QStringLiteral("ord = ?5, lower_key = ?2") + (isWordTable(shape) ? QStringLiteral(", search_key = ?3, inner_ids = NULL") : QString())
        + (hasTextSearch(shape) ? QStringLiteral(", search_text = ?4") : QString());
    const QString update = QStringLiteral("UPDATE %1 SET %2 WHERE id = ?1").arg(table, set);
    for (const Derived &d : derived) {
        Statement statement(prepare(update));
        statement.bind(1, d.id);
        statement.bind(2, d.lower);
        statement.bind(5, d.ord);
        if (isWordTable(shape))
            statement.bind(3, d.key);
        if (hasTextSearch(shape))
            statement.bind(4, d.text);
        if (sqlite3_step(statement.handle) != SQLITE_DONE)
            throw DictionaryError(std::string("dictionary database: ") + sqlite3_errmsg(m_db));
    }
    if (isWordTable(shape)) {
        exec(QStringLiteral("DELETE FROM %1_sfx").arg(table).toUtf8().constData());
        // Each key's entries (rank, id), for the inner entries of each key.
        QHash<QString, std::vector<std::pair<qint64, qint64>>> entriesOfKey;
        for (const Derived &d : derived) {
            if (!d.key.isEmpty())
                entriesOfKey[d.key].emplace_back(d.ord, d.id);
        }
        const QString insertSuffix = QStringLiteral("INSERT OR IGNORE INTO %1_sfx (suffix, entry_id) VALUES (?1, ?2)").arg(table);
        auto step = [this](Statement &statement) {
            if (sqlite3_step(statement.handle) != SQLITE_DONE)
                throw DictionaryError(std::string("dictionary database: ") + sqlite3_errmsg(m_db));
        };
        for (const Derived &d : derived) {
            if (d.key.isEmpty())
                continue;
            // Every suffix but the whole key: the keys holding a term past their start.
            for (qsizetype i = 1; i < d.key.size() && i <= 64; ++i) {
                if (d.key.at(i).isLowSurrogate())
                    continue;
                Statement statement(prepare(insertSuffix));
                statement.bind(1, d.key.mid(i));
                statement.bind(2, d.id);
                step(statement);
            }
        }
        reindexInnerEntries(table, entriesOfKey);
        exec(keyIndexSql(shape).toUtf8().constData());
    }
    if (searchedByWords(shape)) {
        exec(QStringLiteral("DELETE FROM %1_words").arg(table).toUtf8().constData());
        const QString insertWord = QStringLiteral("INSERT OR IGNORE INTO %1_words (word, entry_id) VALUES (?1, ?2)").arg(table);
        for (const Derived &d : derived) {
            for (const QString &word : textWords(d.text)) {
                Statement statement(prepare(insertWord));
                statement.bind(1, word);
                statement.bind(2, d.id);
                if (sqlite3_step(statement.handle) != SQLITE_DONE)
                    throw DictionaryError(std::string("dictionary database: ") + sqlite3_errmsg(m_db));
            }
        }
    } else if (hasTextSearch(shape)) {
        // Made anew, then merged into one segment: a term is then looked up once in the
        // trigram index, not once in each of the segments the rebuild left.
        exec(QStringLiteral("INSERT INTO %1_fts(%1_fts) VALUES('rebuild'); INSERT INTO %1_fts(%1_fts) VALUES('optimize')").arg(table).toUtf8().constData());
        reindexShortPieces(table);
        reindexTextSuffixes(table);
    }
}

void DictionaryDatabase::reindexInnerEntries(const QString &table, const QHash<QString, std::vector<std::pair<qint64, qint64>>> &entriesOfKey)
{
    // What the exact search of a term equal to a key takes from the suffixes, found here
    // once per key by the same walk, so that the search reads it with the key's first
    // entry instead: the entries holding the key past their start, each once, leaving out
    // those whose keys begin with it (the key range gives them), at most kExactCap.
    const TableShape &shape = shapeOf(table);
    std::vector<std::pair<qint64, const QString *>> keyOfId; // (id, key), by id
    for (auto it = entriesOfKey.cbegin(); it != entriesOfKey.cend(); ++it) {
        for (const auto &entry : it.value())
            keyOfId.emplace_back(entry.second, &it.key());
    }
    std::sort(keyOfId.begin(), keyOfId.end());
    auto keyOf = [&](qint64 id) -> const QString * {
        const auto found = std::lower_bound(keyOfId.cbegin(), keyOfId.cend(), id, [](const auto &e, qint64 i) { return e.first < i; });
        return found != keyOfId.cend() && found->first == id ? found->second : nullptr;
    };
    const QString update = QStringLiteral("UPDATE %1 SET inner_ids = ?2 WHERE id = ?1").arg(table);
    for (auto it = entriesOfKey.cbegin(); it != entriesOfKey.cend(); ++it) {
        const QString &key = it.key();
        if (!hasPrefixRange(key))
            continue; // such a term is searched for equal keys only
        const QByteArray from = key.toUtf8();
        const QByteArray to = prefixEndBytes(from);
        QVarLengthArray<qint64, kExactCap> inner;
        {
            Run suffixes(searchStatement(&shape, int(SearchSql::Suffixes)));
            suffixes.bindUtf8(1, from);
            suffixes.bindUtf8(2, to);
            int rc;
            while (inner.size() < kExactCap && (rc = sqlite3_step(suffixes.handle)) == SQLITE_ROW) {
                const qint64 id = sqlite3_column_int64(suffixes.handle, 0);
                const QString *other = keyOf(id);
                if ((other && other->toUtf8().startsWith(from)) || inner.contains(id))
                    continue;
                inner.append(id);
            }
        }
        if (inner.isEmpty())
            continue;
        QByteArray ids;
        for (qint64 id : inner)
            appendNumber(ids, zigzag(id));
        const qint64 first = std::min_element(it.value().cbegin(), it.value().cend())->second;
        Statement statement(prepare(update));
        statement.bind(1, first);
        statement.bind(2, QVariant(ids));
        if (sqlite3_step(statement.handle) != SQLITE_DONE)
            throw DictionaryError(std::string("dictionary database: ") + sqlite3_errmsg(m_db));
    }
}

void DictionaryDatabase::reindexShortPieces(const QString &table)
{
    exec(QStringLiteral("DELETE FROM %1_pieces").arg(table).toUtf8().constData());
    // Read back from the table, so the pieces are those of the stored text.
    std::unordered_map<quint32, IdList> lists;
    {
        Statement rows(prepare(QStringLiteral("SELECT id, search_text FROM %1 WHERE search_text IS NOT NULL ORDER BY id").arg(table)));
        while (sqlite3_step(rows.handle) == SQLITE_ROW) {
            const qint64 id = sqlite3_column_int64(rows.handle, 0);
            const QString text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(rows.handle, 1)), sqlite3_column_bytes(rows.handle, 1));
            for (quint32 key : shortPieceKeys(text))
                lists[key].append(id);
        }
    }
    std::vector<quint32> keys;
    keys.reserve(lists.size());
    for (const auto &entry : lists)
        keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end());
    const QString insert = QStringLiteral("INSERT INTO %1_pieces (piece, ids) VALUES (?1, ?2)").arg(table);
    for (quint32 key : keys) {
        Statement statement(prepare(insert));
        statement.bind(1, qint64(key));
        statement.bind(2, QVariant(lists[key].bytes));
        if (sqlite3_step(statement.handle) != SQLITE_DONE)
            throw DictionaryError(std::string("dictionary database: ") + sqlite3_errmsg(m_db));
    }
}

void DictionaryDatabase::reindexTextSuffixes(const QString &table)
{
    exec(QStringLiteral("DELETE FROM %1_text_sfx").arg(table).toUtf8().constData());
    // Read back from the table by id, so each list is ascending and of the stored text.
    std::vector<QString> texts;
    std::vector<qint64> ids;
    {
        Statement rows(prepare(QStringLiteral("SELECT id, search_text FROM %1 WHERE search_text IS NOT NULL ORDER BY id").arg(table)));
        while (sqlite3_step(rows.handle) == SQLITE_ROW) {
            ids.push_back(sqlite3_column_int64(rows.handle, 0));
            texts.push_back(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(rows.handle, 1)), sqlite3_column_bytes(rows.handle, 1)));
        }
    }
    struct Kept {
        IdList list;
        int count = 0;
    };
    QHash<QStringView, Kept> lists; // views of the texts above
    for (std::size_t row = 0; row < texts.size(); ++row) {
        const QStringView text(texts[row]);
        for (qsizetype start = 0; start < text.size();) {
            qsizetype end = text.indexOf(u' ', start);
            if (end < 0)
                end = text.size();
            for (qsizetype at = start; end - at >= kMinTextSuffix; ++at) {
                if (text.at(at).isLowSurrogate())
                    continue;
                QStringView suffix = text.mid(at, std::min(end - at, qsizetype(kMaxTermLength)));
                if (suffix.back().isHighSurrogate())
                    suffix.chop(1);
                Kept &kept = lists[suffix];
                if (kept.count < kTextSuffixIds && (kept.count == 0 || kept.list.last != ids[row])) {
                    kept.list.append(ids[row]);
                    ++kept.count;
                }
            }
            start = end + 1;
        }
    }
    std::vector<QStringView> suffixes;
    suffixes.reserve(std::size_t(lists.size()));
    for (auto it = lists.cbegin(); it != lists.cend(); ++it)
        suffixes.push_back(it.key());
    std::sort(suffixes.begin(), suffixes.end());
    const QString insert = QStringLiteral("INSERT INTO %1_text_sfx (suffix, ids) VALUES (?1, ?2)").arg(table);
    for (const QStringView suffix : suffixes) {
        Statement statement(prepare(insert));
        statement.bind(1, suffix.toString());
        statement.bind(2, QVariant(lists.value(suffix).list.bytes));
        if (sqlite3_step(statement.handle) != SQLITE_DONE)
            throw DictionaryError(std::string("dictionary database: ") + sqlite3_errmsg(m_db));
    }
}

std::optional<QList<qint64>> DictionaryDatabase::textSuffixIds(const void *shapeOfTable, const QString &term, int cap)
{
    if (term.size() < kMinTextSuffix || cap > kTextSuffixIds || term.contains(u' ') || term.back().isHighSurrogate())
        return std::nullopt;
    const QByteArray from = term.toUtf8();
    const QByteArray to = prefixEndBytes(from);
    Run rows(searchStatement(shapeOfTable, int(SearchSql::TextSuffixes)));
    rows.bindUtf8(1, from);
    rows.bindUtf8(2, to);
    rows.bind(3, qint64(kTextSuffixRows) + 1);
    // The first `cap` ids of all the lists, ascending: each list is read only as far as
    // its ids can still be among them.
    std::vector<qint64> first;
    first.reserve(std::size_t(cap) + 1);
    int read = 0;
    int rc;
    while ((rc = sqlite3_step(rows.handle)) == SQLITE_ROW) {
        if (++read > kTextSuffixRows)
            return std::nullopt;
        RecordReader list(static_cast<const unsigned char *>(sqlite3_column_blob(rows.handle, 0)), sqlite3_column_bytes(rows.handle, 0));
        qint64 id = 0;
        for (bool head = true; !list.atEnd(); head = false) {
            const quint64 value = list.number();
            if (list.failed())
                break;
            id = head ? unzigzag(value) : id + qint64(value);
            if (first.size() == std::size_t(cap) && id >= first.back())
                break;
            const auto at = std::lower_bound(first.begin(), first.end(), id);
            if (at != first.end() && *at == id)
                continue;
            first.insert(at, id);
            if (first.size() > std::size_t(cap))
                first.pop_back();
        }
    }
    if (rc != SQLITE_DONE)
        throw DictionaryError(std::string("dictionary database: ") + sqlite3_errmsg(m_db));
    return QList<qint64>(first.cbegin(), first.cend());
}

QList<qint64> DictionaryDatabase::shortPieceIds(const QString &table, quint32 key, int cap)
{
    Statement statement(prepare(QStringLiteral("SELECT ids FROM %1_pieces WHERE piece = ?1").arg(table)));
    statement.bind(1, qint64(key));
    if (sqlite3_step(statement.handle) != SQLITE_ROW)
        return {};
    return readIds(static_cast<const unsigned char *>(sqlite3_column_blob(statement.handle, 0)), sqlite3_column_bytes(statement.handle, 0), cap);
}

bool DictionaryDatabase::isEmpty()
{
    for (const TableShape &shape : shapes()) {
        if (rowCount(shape.name) > 0)
            return false;
    }
    return true;
}

qint64 DictionaryDatabase::rowCount(const QString &table)
{
    shapeOf(table);
    Statement statement(prepare(QStringLiteral("SELECT count(*) FROM %1").arg(table)));
    sqlite3_step(statement.handle);
    return sqlite3_column_int64(statement.handle, 0);
}

QVariantList DictionaryDatabase::select(const TableQuery &query)
{
    return selectRows(query).toMaps();
}

RowSet DictionaryDatabase::selectRows(const TableQuery &query)
{
    const TableShape &shape = shapeOf(query.table);
    const QStringList columns = parseColumns(shape, query.columns);
    ReadScope scope(*this);
    if (query.range && (query.range->first < 0 || query.range->second < query.range->first))
        return RowSet(columns);

    QStringList where;
    QVariantList binds;
    for (const TableFilter &filter : query.filters) {
        if (!shape.columns.contains(filter.column))
            throw DictionaryError(QStringLiteral("column %1.%2 does not exist").arg(shape.name, filter.column).toStdString());
        if (filter.kind == TableFilter::Kind::In) {
            if (filter.values.isEmpty()) {
                where << QStringLiteral("0");
                continue;
            }
            // The whole list is one bound value: every list, however long, reads
            // through the same statement.
            QJsonArray values;
            for (const QVariant &v : filter.values)
                values.append(QJsonValue::fromVariant(v.typeId() == QMetaType::Bool ? QVariant(v.toBool() ? 1 : 0) : v));
            where << quoted(filter.column) + QStringLiteral(" IN (SELECT value FROM json_each(?))");
            binds << QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact));
            continue;
        }
        const QString pattern = filter.pattern.toLower();
        const QString prefix = plainPrefix(pattern);
        if (filter.column == shape.orderColumn && !prefix.isEmpty()) {
            where << QStringLiteral("lower_key >= ? AND lower_key < ?");
            binds << prefix << prefixEnd(prefix);
        } else {
            where << QStringLiteral("lumivar_lower(%1) LIKE ? ESCAPE '\\'").arg(quoted(filter.column));
            binds << pattern;
        }
    }

    const bool listOrder = query.orders.size() == 1 && query.orders[0].column == shape.orderColumn && query.orders[0].ascending && !query.orders[0].nullsFirst;
    QString orderBy;
    if (listOrder || query.orders.empty()) {
        orderBy = listOrder ? QStringLiteral("ord") : QStringLiteral("id");
    } else {
        QStringList parts;
        for (const TableOrder &order : query.orders) {
            if (!shape.columns.contains(order.column))
                throw DictionaryError(QStringLiteral("column %1.%2 does not exist").arg(shape.name, order.column).toStdString());
            parts << QStringLiteral("(%1 IS NULL) %2").arg(quoted(order.column), order.nullsFirst ? QStringLiteral("DESC") : QStringLiteral("ASC"));
            parts << quoted(order.column) + (order.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
        }
        parts << QStringLiteral("id"); // the tie-breaker that keeps pages apart
        orderBy = parts.join(QStringLiteral(", "));
    }

    QString limit;
    if (query.range) {
        const qint64 from = query.range->first;
        const qint64 count = query.range->second - query.range->first + 1;
        if (listOrder && query.filters.empty()) {
            // Deep pages in list order are read by rank, not by skipping rows.
            where << QStringLiteral("ord >= ? AND ord < ?");
            binds << from << from + count;
            limit = QStringLiteral(" LIMIT ?");
            binds << count;
        } else {
            limit = QStringLiteral(" LIMIT ? OFFSET ?");
            binds << count << from;
        }
    } else {
        limit = QStringLiteral(" LIMIT 1000"); // the server's row cap
    }

    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(columnList(shape, columns), shape.name);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY ") + orderBy + limit;
    Statement statement(prepare(sql));
    for (int i = 0; i < binds.size(); ++i)
        statement.bind(i + 1, binds[i]);
    return collect(statement.handle);
}

QVariantList DictionaryDatabase::call(const QString &procedure, const QVariantMap &arguments)
{
    return callRows(procedure, arguments).toMaps();
}

RowSet DictionaryDatabase::callRows(const QString &procedure, const QVariantMap &arguments)
{
    const QString argumentName = procedure == QLatin1String("search_by_russian_label") ? QStringLiteral("label") : QStringLiteral("search_term");
    auto argument = [&]() -> QString {
        const QVariant value = arguments.value(argumentName);
        if (value.typeId() != QMetaType::QString)
            throw DictionaryError(QStringLiteral("function %1 needs the argument \"%2\" as a text").arg(procedure, argumentName).toStdString());
        // Every procedure's term, before anything of it reaches a statement.
        return cleanTerm(value.toString());
    };
    // "search_<source>_<kind>" of the three word sources and three kinds.
    enum Kind { Word, Translations, Similar };
    static const QHash<QString, QPair<QString, Kind>> wordProcedures = [] {
        QHash<QString, QPair<QString, Kind>> all;
        const QPair<QString, QString> sources[] = {{"tarkun", "tarkun_dozazo"}, {"dunhaver", "dunhaver_dozazo"}, {"custom", "custom_words"}};
        const QPair<QString, Kind> kinds[] = {{"word", Word}, {"translations", Translations}, {"similar", Similar}};
        for (const auto &source : sources) {
            for (const auto &kind : kinds)
                all.insert(QStringLiteral("search_%1_%2").arg(source.first, kind.first), qMakePair(source.second, kind.second));
        }
        return all;
    }();
    ReadScope scope(*this);
    if (const auto found = wordProcedures.constFind(procedure); found != wordProcedures.constEnd()) {
        const QString &table = found->first;
        const QString term = argument();
        switch (found->second) {
        case Word:
            return searchExact(table, term);
        case Translations:
            return searchTranslations(table, term, kTranslationCap);
        case Similar:
            break;
        }
        return searchSimilar(table, term);
    }
    if (procedure == QLatin1String("search_quran"))
        return searchVerses(argument());
    if (procedure == QLatin1String("search_by_russian_label"))
        return searchByRussianLabel(argument());
    throw DictionaryError(QStringLiteral("Could not find the function public.%1").arg(procedure).toStdString());
}

RowSet DictionaryDatabase::searchExact(const QString &table, const QString &rawTerm)
{
    const QString term = searchTerm(rawTerm);
    if (term.isEmpty())
        return {};
    const TableShape &shape = shapeOf(table);
    const QByteArray key = term.toUtf8();
    RowSet rows(shape.columns);
    rows.reserve(4);
    if (!hasPrefixRange(term)) {
        Statement equal(searchStatement(&shape, int(SearchSql::Equal)));
        equal.bindUtf8(1, key);
        equal.bind(2, qint64(kExactCap));
        readRows(equal.handle, rows, 0);
        return rows;
    }
    // The key equal to the term is the first of the keys that begin with it: one walk of
    // the key index gives the equal keys (in list order), then the longer ones. The first
    // entry of an equal key brings the entries holding the term further in.
    // The bound above them (as prefixEndBytes gives it), kept on the stack.
    QVarLengthArray<char, 3 * kMaxKeyLength + 1> end(key.constData(), key.constData() + key.size());
    end.back() = char(quint8(end.back()) + 1);
    QVarLengthArray<qint64, kExactCap> seen;
    bool equalKey = false;
    QVarLengthArray<qint64, kExactCap> inner;
    {
        Run keys(searchStatement(&shape, int(SearchSql::KeyRange)));
        keys.bindUtf8(1, key);
        keys.bindUtf8(2, end.constData(), end.size());
        keys.bind(3, qint64(kExactCap));
        int rc;
        while ((rc = sqlite3_step(keys.handle)) == SQLITE_ROW) {
            if (seen.isEmpty() && sqlite3_column_int(keys.handle, 0)) {
                equalKey = true;
                if (sqlite3_column_type(keys.handle, 1) == SQLITE_BLOB) {
                    const auto *data = static_cast<const unsigned char *>(sqlite3_column_blob(keys.handle, 1));
                    RecordReader record(data, sqlite3_column_bytes(keys.handle, 1));
                    while (!record.atEnd() && inner.size() < kExactCap) {
                        const quint64 value = record.number();
                        if (record.failed())
                            break;
                        inner.append(unzigzag(value));
                    }
                }
            }
            seen.append(sqlite3_column_int64(keys.handle, 2));
            readRow(keys.handle, rows, 2);
        }
        if (rc != SQLITE_DONE)
            throw DictionaryError(std::string("dictionary database: ") + sqlite3_errmsg(m_db));
    }
    if (rows.size() >= kExactCap)
        return rows;
    QList<qint64> more;
    if (equalKey) {
        for (qsizetype i = 0; i < inner.size() && rows.size() + more.size() < kExactCap; ++i)
            more << inner[i];
    } else {
        // Keys holding the term past their start, found by their suffixes. At most
        // kExactCap ids are at hand, so they are compared one by one.
        Run suffixes(searchStatement(&shape, int(SearchSql::Suffixes)));
        suffixes.bindUtf8(1, key);
        suffixes.bindUtf8(2, end.constData(), end.size());
        int rc = SQLITE_ROW;
        while (rows.size() + more.size() < kExactCap && (rc = sqlite3_step(suffixes.handle)) == SQLITE_ROW) {
            const qint64 id = sqlite3_column_int64(suffixes.handle, 0);
            if (!seen.contains(id)) {
                seen.append(id);
                more << id;
            }
        }
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw DictionaryError(std::string("dictionary database: ") + sqlite3_errmsg(m_db));
    }
    if (!more.isEmpty())
        rows.append(rowsByIds(searchStatement(&shape, int(SearchSql::ById)), searchStatement(&shape, int(SearchSql::ByIds)), more));
    return rows;
}

RowSet DictionaryDatabase::searchTranslations(const QString &table, const QString &rawTerm, int cap)
{
    const QString term = searchTerm(rawTerm);
    if (term.isEmpty())
        return {};
    const TableShape &shape = shapeOf(table);
    if (const std::optional<QList<qint64>> ids = textSuffixIds(&shape, term, cap))
        return rowsByIds(searchStatement(&shape, int(SearchSql::ById)), searchStatement(&shape, int(SearchSql::ByIds)), *ids);
    if (term.size() >= 3) {
        // A text holding the term holds each of its one- and two-unit pieces: when one of
        // them is in no text at all (a headword's letters often are in no translation),
        // no text holds the term and the trigram index is not read. The pieces of two
        // units come first: they are the likelier to be missing.
        Statement statement(searchStatement(&shape, int(SearchSql::Translations)));
        {
            Statement piece(searchStatement(&shape, int(SearchSql::PieceHeld)));
            const std::vector<quint32> pieces = shortPieceKeys(term);
            for (auto it = pieces.crbegin(); it != pieces.crend(); ++it) {
                sqlite3_reset(piece.handle);
                piece.bind(1, qint64(*it));
                const int rc = sqlite3_step(piece.handle);
                if (rc == SQLITE_DONE)
                    return RowSet(statementColumns(statement.handle));
                if (rc != SQLITE_ROW)
                    throw DictionaryError(std::string("dictionary database: ") + sqlite3_errmsg(m_db));
            }
        }
        statement.bind(1, ftsPhrase(QStringLiteral("search_text"), term));
        statement.bind(2, cap);
        return collect(statement.handle);
    }
    // The rows a scan would give, by id, read from the short-piece table.
    if (const std::optional<quint32> key = shortPieceKey(term))
        return rowsByIds(searchStatement(&shape, int(SearchSql::ById)), searchStatement(&shape, int(SearchSql::ByIds)), shortPieceIds(table, *key, cap));
    Statement statement(searchStatement(&shape, int(SearchSql::TranslationScan)));
    statement.bind(1, term);
    statement.bind(2, cap);
    return collect(statement.handle);
}

RowSet DictionaryDatabase::searchSimilar(const QString &table, const QString &rawTerm)
{
    const QString term = searchTerm(rawTerm);
    if (term.isEmpty())
        return {};
    const TableShape &shape = shapeOf(table);
    const std::vector<SimilarIndex::Hit> hits = similarIndex(&shape).search(term, maxDistance(term), kSimilarCap);
    QList<qint64> ids;
    ids.reserve(qsizetype(hits.size()));
    for (const SimilarIndex::Hit &hit : hits)
        ids << hit.id;
    return rowsByIds(searchStatement(&shape, int(SearchSql::ById)), searchStatement(&shape, int(SearchSql::ByIds)), ids);
}

const SimilarIndex &DictionaryDatabase::similarIndex(const void *shapeOfTable)
{
    // The trie of a table's keys is made from the rows when first asked for, and again
    // once the keys may have changed: after this connection reindexed or rolled back (see
    // forgetSimilarIndexes), or when another one committed, which changes the data version
    // this connection sees. Its entries' rows are read by id, as they are now.
    const auto &shape = *static_cast<const TableShape *>(shapeOfTable);
    const std::size_t table = std::size_t(&shape - shapes().data());
    qint64 version = 0;
    {
        Statement pragma(prepare(QStringLiteral("PRAGMA data_version")));
        if (sqlite3_step(pragma.handle) != SQLITE_ROW)
            throw DictionaryError(std::string("dictionary database: ") + sqlite3_errmsg(m_db));
        version = sqlite3_column_int64(pragma.handle, 0);
    }
    SimilarKeys &keys = m_similar[table];
    if (keys.index && keys.dataVersion == version)
        return *keys.index;
    keys.index.reset();
    // The keys' units side by side (views into them are taken once all are read).
    std::vector<char16_t> units;
    struct Row {
        std::size_t offset;
        qsizetype length;
        quint32 rank;
        qint64 id;
    };
    std::vector<Row> rows;
    {
        Run read(searchStatement(&shape, int(SearchSql::SimilarKeys)));
        int rc;
        while ((rc = sqlite3_step(read.handle)) == SQLITE_ROW) {
            const QString key = textOf(sqlite3_column_text(read.handle, 0), sqlite3_column_bytes(read.handle, 0));
            rows.push_back({units.size(), key.size(), quint32(sqlite3_column_int64(read.handle, 1)), sqlite3_column_int64(read.handle, 2)});
            units.insert(units.end(), key.utf16(), key.utf16() + key.size());
        }
        if (rc != SQLITE_DONE)
            throw DictionaryError(std::string("dictionary database: ") + sqlite3_errmsg(m_db));
    }
    std::vector<SimilarIndex::Entry> entries;
    entries.reserve(rows.size());
    for (const Row &row : rows)
        entries.push_back({QStringView(units.data() + row.offset, row.length), row.rank, row.id});
    keys.index = std::make_unique<SimilarIndex>(std::move(entries));
    keys.dataVersion = version;
    // Reading every key filled the page cache with pages of the key index that searches
    // seldom read again: let them go. And what the making of the trie used and let go (a
    // text per row, the rows, the nodes' first copies) goes back to the system instead of
    // staying resident in the heap.
    sqlite3_db_release_memory(m_db);
#ifdef __GLIBC__
    entries = {};
    rows = {};
    units = {};
    malloc_trim(0);
#endif
    return *keys.index;
}

void DictionaryDatabase::forgetSimilarIndexes()
{
    for (SimilarKeys &keys : m_similar)
        keys.index.reset();
}

RowSet DictionaryDatabase::rowsByIds(sqlite3_stmt *one, sqlite3_stmt *list, const QList<qint64> &ids)
{
    // A few ids: a run of the statement per id. More: one run over them all, given as
    // one list (an IN list would first be sorted into a temporary index); reading the
    // list costs more than a few runs, and less than many.
    constexpr qsizetype kFewIds = 6;
    RowSet rows(statementColumns(ids.size() < kFewIds ? one : list));
    rows.reserve(ids.size());
    if (ids.isEmpty())
        return rows;
    if (ids.size() < kFewIds) {
        Statement statement(one);
        for (qint64 id : ids) {
            sqlite3_reset(statement.handle);
            statement.bind(1, id);
            const int rc = sqlite3_step(statement.handle);
            if (rc == SQLITE_ROW)
                readRow(statement.handle, rows, 0);
            else if (rc != SQLITE_DONE)
                throw DictionaryError(std::string("dictionary database: ") + sqlite3_errmsg(m_db));
        }
        return rows;
    }
    Statement statement(list);
    const QByteArray numbers = jsonNumbers(ids);
    statement.bindUtf8(1, numbers);
    int rc;
    while ((rc = sqlite3_step(statement.handle)) == SQLITE_ROW)
        readRow(statement.handle, rows, 0);
    if (rc != SQLITE_DONE)
        throw DictionaryError(std::string("dictionary database: ") + sqlite3_errmsg(m_db));
    return rows;
}

RowSet DictionaryDatabase::searchVerses(const QString &rawTerm)
{
    const QString term = searchTerm(rawTerm);
    const QStringList words = textWords(term);
    if (words.isEmpty())
        return {};
    // One word: the word table alone gives the verses, in book order.
    if (words.size() == 1 && words.front() == term) {
        QList<qint64> ids;
        Statement statement(prepare(QStringLiteral("SELECT entry_id FROM quran_verses_words WHERE word = ?1 ORDER BY entry_id LIMIT ?2")));
        statement.bind(1, term);
        statement.bind(2, kVerseCap);
        while (sqlite3_step(statement.handle) == SQLITE_ROW)
            ids << sqlite3_column_int64(statement.handle, 0);
        return rowsByIds(prepare(QStringLiteral("SELECT text, reference FROM quran_verses WHERE id = ?1")),
                         prepare(QStringLiteral("SELECT v.text, v.reference FROM json_each(?1) AS j CROSS JOIN quran_verses v ON v.id = j.value")), ids);
    }
    // Several words, or a word with its punctuation: a verse holding the term holds each
    // of its words, so the verses of its longest word are read in book order and those
    // holding the whole term as a word are kept.
    const QString longest = *std::max_element(words.cbegin(), words.cend(), [](const QString &a, const QString &b) { return a.size() < b.size(); });
    Statement statement(prepare(QStringLiteral("SELECT v.search_text, v.text, v.reference FROM quran_verses_words w JOIN quran_verses v ON v.id = w.entry_id WHERE w.word = ?1 ORDER BY w.entry_id")));
    statement.bind(1, longest);
    RowSet rows(statementColumns(statement.handle).mid(1));
    int rc = SQLITE_DONE;
    while (rows.size() < kVerseCap && (rc = sqlite3_step(statement.handle)) == SQLITE_ROW) {
        const QString text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement.handle, 0)), sqlite3_column_bytes(statement.handle, 0));
        if (holdsWord(text, term))
            readRow(statement.handle, rows, 1);
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw DictionaryError(std::string("dictionary database: ") + sqlite3_errmsg(m_db));
    return rows;
}

RowSet DictionaryDatabase::searchByRussianLabel(const QString &label)
{
    const QString term = searchTerm(label);
    if (term.isEmpty())
        return {};
    const RowSet found = searchTranslations(QStringLiteral("tarkun_dozazo"), term, kLabelCap * 10);
    const int id = found.columnIndex(u"id"), translation = found.columnIndex(u"translate"), word = found.columnIndex(u"word");
    std::vector<qsizetype> whole, partial;
    for (qsizetype r = 0; r < found.size(); ++r)
        (holdsWholeWord(translationText(found.value(r, translation).toString()), term) ? whole : partial).push_back(r);
    whole.insert(whole.end(), partial.begin(), partial.end());
    RowSet out(QStringList{QStringLiteral("id"), QStringLiteral("translation"), QStringLiteral("word")});
    for (std::size_t i = 0; i < whole.size() && i < std::size_t(kLabelCap); ++i) {
        out.appendValue(found.value(whole[i], id));
        out.appendValue(found.value(whole[i], translation));
        out.appendValue(found.value(whole[i], word));
    }
    return out;
}

} // namespace backend::dictionary
