// The sample dictionaries shipped with the program, loaded into a new database.
// The rows are handed to a sink, so that this data knows nothing of the database
// that keeps it (the dictionary's loader gives its own insertion).
#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <stdexcept>

namespace backend::dictionary::seed {

// Takes one row of a table; throws when the row is refused.
using RowSink = std::function<void(const QString &table, const QVariantMap &row)>;

// A sample row or a verse file that is not of its shape.
class SeedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The sample rows of the five dictionary tables, in order, each with its id.
void loadDictionarySeed(const RowSink &insert);

// The verses with their Russian translation from the verse file (a list of suras, each
// with its verses); the number given, 0 when the file is missing. Throws SeedError when
// the file is there but not of that shape.
qint64 loadVerses(const RowSink &insert, const QString &path);

// The sample rows, one per line, fields separated by "|"; an empty field is null.
extern const char *const kTarkunRows;   // word|word1 (empty: as word)|translate|translate1
extern const char *const kDunhaverRows; // word|translation|example|plural|pronunciation
extern const char *const kCustomRows;   // word|translation
extern const char *const kExpressionRows; // word|translation|example|synonym|antonym|translation_fr|translation_en
extern const char *const kProverbRows;  // kic|translation_ru|translation_fr|translation_en

} // namespace backend::dictionary::seed
