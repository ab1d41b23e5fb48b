// The embedded dictionary database: the five dictionary tables, the verse table, their
// search indexes and the search procedures. One object per connection; it is used from
// one thread only (DictionaryService keeps it on its worker).
#pragma once

#include "backend/dictionary/row_set.h"
#include "backend/dictionary/similar_index.h"
#include "backend/dictionary/table_query.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_file;

namespace backend::dictionary {

class DictionaryDatabase {
public:
    // What a connection reads for. Searches jump around the indexes and read their pages
    // through a bounded map; lists walk rows in order, which a map would keep resident
    // page by page, so they read through a small cache of their own instead.
    enum class Reading { Searches, Lists };

    // Opens (creating when missing) the database file in WAL mode and makes its schema.
    explicit DictionaryDatabase(const QString &path, Reading reading = Reading::Searches);
    ~DictionaryDatabase();
    DictionaryDatabase(const DictionaryDatabase &) = delete;
    DictionaryDatabase &operator=(const DictionaryDatabase &) = delete;

    // The public columns of a table, in their order; empty for an unknown table.
    static QStringList columnsOf(const QString &table);
    static QStringList tables();

    // Rows as maps of column to value (null, qint64, double or QString).
    QVariantList select(const TableQuery &query);
    // One of the search procedures, by name, with its named arguments.
    QVariantList call(const QString &procedure, const QVariantMap &arguments);
    // The same rows as one table (no map per row).
    RowSet selectRows(const TableQuery &query);
    RowSet callRows(const QString &procedure, const QVariantMap &arguments);

    // Writing, for the seed loader and the importer: rows go in inside one transaction;
    // reindex() rebuilds the search indexes and must follow before the next search.
    void begin();
    void commit();
    void rollback();
    // Inserts or replaces one row; throws DictionaryError naming the offending column.
    void insertRow(const QString &table, const QVariantMap &row);
    void reindex();

    bool isEmpty();
    qint64 rowCount(const QString &table);

    // Prepared statements kept for reuse now (a bounded number).
    int cachedStatementCount() const;

    // Reads share one snapshot of the database from call to call: it is taken anew
    // when a commit (of this connection or any other) changed the file since, and let
    // go before this connection writes. True while one is held between calls.
    bool holdsSnapshot() const { return m_snapshot; }
    // How many read transactions this connection began.
    quint64 readTransactionCount() const { return m_readTransactions; }
    // Lets the held snapshot go (a writer elsewhere then finds no reader holding the
    // log back); the next read takes a new one.
    void releaseSnapshot();

private:
    struct Binder;
    struct Statement;
    struct Run;
    class ReadScope;
    // The head of the write-ahead log's index: a commit anywhere changes it.
    struct LogHead {
        unsigned char bytes[96];
    };
    bool readLogHead(LogHead &head);
    void beginRead();
    void endRead();
    const QStringList &statementColumns(sqlite3_stmt *statement);
    // Appends the current row's values from column `first` on.
    void readRow(sqlite3_stmt *statement, RowSet &rows, int first);
    void exec(const char *sql);
    sqlite3_stmt *prepare(const QString &sql);
    RowSet collect(sqlite3_stmt *statement);
    // Appends every row of a run, from column `first` on.
    void readRows(sqlite3_stmt *statement, RowSet &rows, int first);
    void createSchema();
    void createTables();
    void reindexTable(const QString &table);
    void reindexShortPieces(const QString &table);
    void reindexInnerEntries(const QString &table, const QHash<QString, std::vector<std::pair<qint64, qint64>>> &entriesOfKey);
    // The first `cap` ids, ascending, of the rows whose search text holds the piece.
    QList<qint64> shortPieceIds(const QString &table, quint32 key, int cap);
    void reindexTextSuffixes(const QString &table);
    // The first `cap` ids, ascending, of the rows whose search text holds the term, read
    // from the text suffix index; nothing when that index does not answer the term (a
    // term of fewer than three units or holding a blank, or one that begins very many
    // suffixes).
    std::optional<QList<qint64>> textSuffixIds(const void *shape, const QString &term, int cap);

    RowSet searchExact(const QString &table, const QString &term);
    RowSet searchTranslations(const QString &table, const QString &term, int cap);
    RowSet searchSimilar(const QString &table, const QString &term);
    // The trie of a word table's keys, made anew when the rows may have changed.
    const SimilarIndex &similarIndex(const void *shape);
    void forgetSimilarIndexes();
    RowSet searchVerses(const QString &term);
    RowSet searchByRussianLabel(const QString &label);
    // The rows of the ids, in their order: read by `one` ("... WHERE id = ?1") for a few
    // ids, by `list` (the ids as one JSON list in ?1) for more.
    RowSet rowsByIds(sqlite3_stmt *one, sqlite3_stmt *list, const QList<qint64> &ids);
    // The prepared statement of a search procedure's step, by table shape and kind.
    sqlite3_stmt *searchStatement(const void *shape, int kind);

    struct CachedStatement {
        sqlite3_stmt *handle;
        quint64 lastUse;
    };
    static constexpr qsizetype kStatementCacheSize = 96;
    sqlite3 *m_db = nullptr;
    static constexpr int kSearchKinds = 10;
    sqlite3_stmt *m_search[6][kSearchKinds] = {}; // by table, then kind
    QHash<QString, CachedStatement> m_statements;
    struct SimilarKeys {
        std::unique_ptr<SimilarIndex> index;
        qint64 dataVersion = 0; // as this connection saw it when the index was made
    };
    SimilarKeys m_similar[6]; // by table
    quint64 m_uses = 0;
    QHash<sqlite3_stmt *, QStringList> m_columns;
    bool m_wal = false;
    bool m_snapshot = false; // the open transaction is the held read snapshot
    LogHead m_snapshotHead{};
    sqlite3_file *m_mainFile = nullptr; // the database file's handle, once asked for
    quint64 m_readTransactions = 0;
};

} // namespace backend::dictionary
