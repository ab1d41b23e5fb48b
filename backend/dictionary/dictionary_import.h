// Loading CSV or JSON exports of the dictionary tables into the embedded database.
// A whole import is one transaction: a bad row stops it and nothing is written.
#pragma once

#include <QString>

#include <functional>
#include <stdexcept>

namespace backend::dictionary {

class DictionaryDatabase;

class ImportError : public std::runtime_error {
public:
    ImportError(const QString &file, qint64 line, const QString &column, const QString &problem);
    qint64 line() const { return m_line; }
    const QString &column() const { return m_column; }

private:
    qint64 m_line;
    QString m_column;
};

// The longest text a field may hold, in characters.
inline constexpr qsizetype kMaxFieldLength = 1024 * 1024;

struct ImportSource {
    QString path;
    QString table; // empty: the file's base name ("kicanash.csv" -> "kicanash")
    // A row whose id the table holds already replaces that row; without it such a row
    // stops the import, named by its line and id.
    bool replace = false;
};

struct ImportResult {
    qint64 rows = 0;     // rows written
    qint64 replaced = 0; // of them, rows that took the place of rows of the same id
};

// Called now and then with the rows read so far and the rows of the file.
using ImportProgress = std::function<void(const QString &file, qint64 done, qint64 total)>;

// Imports every source into the database in one transaction.
// Throws ImportError (the file, its line and column named) and writes nothing then: for
// a file that holds no rows, a header naming a column twice, an id given twice in one
// file, an id the table holds already (unless the source replaces), a field over
// kMaxFieldLength and every row the table refuses.
ImportResult importSources(DictionaryDatabase &db, const QList<ImportSource> &sources, const ImportProgress &progress = {});

// The shipped sample dictionaries, inside the caller's transaction (the caller reindexes).
void loadSampleDictionaries(DictionaryDatabase &db);

// The verses with their Russian translation from the verse file, inside the caller's
// transaction; the number loaded, 0 when the file is missing. Throws DictionaryError when
// the file is there but not a list of suras with their verses.
qint64 loadVerses(DictionaryDatabase &db, const QString &path);

// Keeps a copy of an import's files in "<database>.imports" beside the database, so that
// a damaged database can be made anew with them. `wasEmpty`: the database was empty
// before this import (the copies then start afresh); otherwise the import went on top of
// what the database held (the sample data, or the imports kept already). Throws
// ImportError when the copies cannot be written.
void keepImport(const QString &databasePath, const QList<ImportSource> &sources, bool wasEmpty);

// Fills an empty database as its last good state was made: the sample dictionaries and
// verses, then the kept imports in their order (the imports alone when the first of them
// went into an empty database). Gives "import" when kept imports went in, else "sample".
QString fillDictionary(DictionaryDatabase &db, const QString &databasePath);

} // namespace backend::dictionary
