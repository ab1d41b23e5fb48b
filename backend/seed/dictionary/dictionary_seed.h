// The sample dictionaries shipped with the program, loaded into a new database.
#pragma once

#include <QString>

namespace backend::dictionary {
class DictionaryDatabase;
}

namespace backend::dictionary::seed {

// Inserts the sample rows of the five dictionary tables (inside the caller's
// transaction; the caller reindexes).
void loadDictionarySeed(DictionaryDatabase &db);

// Imports the verses with their Russian translation from the verse file (a list of
// suras, each with its verses); the number loaded, 0 when the file is missing.
// Throws DictionaryError when the file is there but not of that shape.
qint64 loadVerses(DictionaryDatabase &db, const QString &path);

// The sample rows, one per line, fields separated by "|"; an empty field is null.
extern const char *const kTarkunRows;   // word|word1 (empty: as word)|translate|translate1
extern const char *const kDunhaverRows; // word|translation|example|plural|pronunciation
extern const char *const kCustomRows;   // word|translation
extern const char *const kExpressionRows; // word|translation|example|synonym|antonym|translation_fr|translation_en
extern const char *const kProverbRows;  // kic|translation_ru|translation_fr|translation_en

} // namespace backend::dictionary::seed
