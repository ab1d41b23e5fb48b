// The embedded dictionary database: the five dictionary tables, the verse table, their
// search indexes and the search procedures. One object per connection; it is used from
// one thread only (DictionaryService keeps it on its worker).
#pragma once

#include "backend/dictionary/table_query.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace backend::dictionary {

class DictionaryDatabase {
public:
    // Opens (creating when missing) the database file in WAL mode and makes its schema.
    explicit DictionaryDatabase(const QString &path);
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

private:
    struct Statement;
    class ReadScope;
    struct Columns {
        QStringList names;
        std::vector<int> byName; // column indexes in the order of their names
    };
    const Columns &statementColumns(sqlite3_stmt *statement);
    QVariantMap readRow(sqlite3_stmt *statement, const Columns &columns, int first);
    void exec(const char *sql);
    sqlite3_stmt *prepare(const QString &sql);
    QVariantList collect(sqlite3_stmt *statement);
    void createSchema();
    void createTables();
    void reindexTable(const QString &table);
    void reindexShortPieces(const QString &table);
    // The first `cap` ids, ascending, of the rows whose search text holds the piece.
    QList<qint64> shortPieceIds(const QString &table, quint32 key, int cap);

    QVariantList searchExact(const QString &table, const QString &term);
    QVariantList searchTranslations(const QString &table, const QString &term, int cap);
    QVariantList searchSimilar(const QString &table, const QString &term);
    QVariantList searchVerses(const QString &term);
    QVariantList searchByRussianLabel(const QString &label);
    QVariantList rowsByIds(const QString &table, const QString &columns, const QList<qint64> &ids);

    struct CachedStatement {
        sqlite3_stmt *handle;
        quint64 lastUse;
    };
    static constexpr qsizetype kStatementCacheSize = 96;
    sqlite3 *m_db = nullptr;
    QHash<QString, CachedStatement> m_statements;
    quint64 m_uses = 0;
    QHash<sqlite3_stmt *, Columns> m_columns;
};

} // namespace backend::dictionary
