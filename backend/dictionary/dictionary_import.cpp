/*
 * Reads dictionary rows from CSV or JSON files, checks them and writes them into the dictionary
 * tables, and keeps copies of imported files so a new database can be filled again. importSources
 * drives the import: each file is parsed into rows that carry their source line, field sizes and
 * ids are checked, and rows already in the table are refused unless the source says to replace
 * them. Every row is then inserted, and the indexes are rebuilt before the commit. The whole
 * import runs in one transaction that is rolled back on any exception. keepImport copies the
 * sources into a folder beside the database and lists them in a manifest, and fillDictionary reads
 * that manifest to load the sample data and replay the kept files.
 */
#include "backend/dictionary/dictionary_import.h"

#include "backend/dictionary/dictionary_database.h"
#include "backend/dictionary/dictionary_service.h"
#include "backend/seed/dictionary/dictionary_seed.h"
#include "engine/data_directory.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHash>
#include <QSet>
#include <QRegularExpression>

#include <vector>

namespace backend::dictionary {

ImportError::ImportError(const QString &file, qint64 line, const QString &column, const QString &problem)
    : std::runtime_error((column.isEmpty() ? QStringLiteral("%1: line %2: %3").arg(file).arg(line).arg(problem)
                                           : QStringLiteral("%1: line %2, column \"%3\": %4").arg(file).arg(line).arg(column, problem))
                             .toStdString())
    , m_line(line)
    , m_column(column)
{
}

namespace {

// line is the 1-based source line where the row begins, or 0 when the JSON scan found no line for
// it; values maps each column name to its value.
struct ParsedRow {
    qint64 line;
    QVariantMap values;
};

// RFC 4180: quoted fields may hold separators, doubled quotes and line breaks. An empty
// unquoted field is null; a quoted empty field is an empty text.
std::vector<ParsedRow> parseCsv(const QString &file, const QString &text)
{
    // Each record is paired with the line on which it starts, so an error in a multi-line quoted
    // field names its first line.
    std::vector<std::pair<qint64, QVariantList>> records;
    QVariantList record;
    QString field;
    // quoted means the current field opened with a quote, inQuotes means the scan is between its
    // quotes now, and fieldStarted means some character of the field has been seen.
    bool quoted = false, inQuotes = false, fieldStarted = false;
    qint64 line = 1, recordLine = 1;
    // A field becomes null only when it was unquoted and empty, so `a,,b` gives a null middle
    // field while `a,"",b` gives an empty text.
    auto endField = [&] {
        record.append(quoted || !field.isEmpty() ? QVariant(field) : QVariant());
        field.clear();
        quoted = false;
        fieldStarted = false;
    };
    auto endRecord = [&] {
        endField();
        // A record made of one null field is a blank line and is dropped, so "\n\n" adds nothing;
        // "," still gives a record of two nulls.
        if (!(record.size() == 1 && record.front().isNull()))
            records.emplace_back(recordLine, record);
        record.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                // Inside quotes, a doubled quote stands for one quote character and both are
                // consumed.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field.append(c);
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                // A line break of any kind inside a quoted field: "\r\n", "\n" or a lone "\r".
                if (c == QLatin1Char('\n') || (c == QLatin1Char('\r') && !(i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))))
                    ++line;
                field.append(c);
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            // A quote may only open a field, so `ab"c` fails here.
            if (fieldStarted && !quoted)
                throw ImportError(file, line, {}, QStringLiteral("a quote inside an unquoted field"));
            // quoted stays true after the closing quote, so any later character other than a
            // separator or line break throws further down.
            quoted = inQuotes = fieldStarted = true;
        } else if (c == QLatin1Char(',')) {
            endField();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
            continue; // the "\r" of "\r\n"
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            // Lines end with "\n", "\r\n" or, as older exports do, a lone "\r".
            endRecord();
            // line counts physical lines, and recordLine marks where the next record starts.
            ++line;
            recordLine = line;
        } else {
            if (quoted)
                throw ImportError(file, line, {}, QStringLiteral("text after a closing quote"));
            field.append(c);
            fieldStarted = true;
        }
    }
    // An unclosed quote is reported at the line where its record began, not at the end of the
    // text.
    if (inQuotes)
        throw ImportError(file, recordLine, {}, QStringLiteral("a quoted field is not closed"));
    // This handles a last record without a trailing line break; when the text ends in a line break
    // the record is already empty and no extra record is added.
    if (fieldStarted || !record.isEmpty())
        endRecord();
    // Empty text, or text of blank lines only, has no header.
    if (records.empty())
        throw ImportError(file, 1, {}, QStringLiteral("no header line"));

    QStringList header;
    for (const QVariant &name : records.front().second) {
        // Names are compared after trimming, so " id" and "id" clash, and so do two empty header
        // fields.
        const QString column = name.toString().trimmed();
        if (header.contains(column))
            throw ImportError(file, records.front().first, column, QStringLiteral("the header names this column twice"));
        header << column;
    }
    std::vector<ParsedRow> rows;
    for (size_t r = 1; r < records.size(); ++r) {
        const auto &[recordLineNumber, fields] = records[r];
        // Every data row must have exactly as many fields as the header.
        if (fields.size() != header.size())
            throw ImportError(file, recordLineNumber, {}, QStringLiteral("%1 fields where the header has %2").arg(fields.size()).arg(header.size()));
        ParsedRow row{recordLineNumber, {}};
        for (int i = 0; i < header.size(); ++i)
            row.values.insert(header[i], fields[i]);
        rows.push_back(std::move(row));
    }
    return rows;
}

// The line on which each element of the top-level array begins.
QList<qint64> elementLines(const QByteArray &json)
{
    // QJsonDocument reports no positions, so this scans the raw bytes itself. It tracks nesting
    // depth and whether it is inside a string, and records a line wherever a value starts directly
    // inside the top-level array (depth 1).
    QList<qint64> lines;
    qint64 line = 1;
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : json) {
        if (c == '\n')
            ++line;
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            // A string that opens at depth 1 is an element of the array.
            if (depth == 1)
                lines << line;
        } else if (c == '{' || c == '[') {
            // An object or array opened at depth 1 is recorded before the depth rises.
            if (depth == 1)
                lines << line;
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (depth == 1 && c != ',' && !QChar(c).isSpace()) {
            // A bare value such as a number, true or null is recorded once per line, so its later
            // characters add nothing.
            if (lines.isEmpty() || lines.back() != line)
                lines << line;
        }
    }
    return lines;
}

std::vector<ParsedRow> parseJson(const QString &file, const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        // error.offset is a byte offset, and the line is the number of newlines before it plus
        // one.
        const qint64 line = bytes.left(error.offset).count('\n') + 1;
        throw ImportError(file, line, {}, error.errorString());
    }
    if (!document.isArray())
        throw ImportError(file, 1, {}, QStringLiteral("not a list of rows"));
    const QList<qint64> lines = elementLines(bytes);
    std::vector<ParsedRow> rows;
    const QJsonArray array = document.array();
    for (qsizetype i = 0; i < array.size(); ++i) {
        const qint64 line = i < lines.size() ? lines[i] : 0;
        if (!array[i].isObject())
            throw ImportError(file, line, {}, QStringLiteral("a row that is not an object"));
        // JSON numbers become doubles in the map, which is why idKey accepts Double ids.
        rows.push_back({line, array[i].toObject().toVariantMap()});
    }
    return rows;
}

// A field longer than any dictionary text: refused rather than stored and indexed.
void checkFields(const QString &file, const ParsedRow &row)
{
    for (auto it = row.values.cbegin(); it != row.values.cend(); ++it) {
        // Only text values are measured; numbers, booleans and nulls count as size 0.
        const qsizetype size = it.value().typeId() == QMetaType::QString ? it.value().toString().size() : 0;
        if (size > kMaxFieldLength)
            throw ImportError(file, row.line, it.key(),
                              QStringLiteral("a field of %1 characters; a field holds at most %2").arg(size).arg(kMaxFieldLength));
    }
}

// The id as the table will store it (a whole number), to tell two rows of one id apart.
QString idKey(const QVariant &id)
{
    bool ok = false;
    // A double id is accepted only when it is whole: 12.0 gives "12" and 12.5 gives "". Text is
    // trimmed and parsed, so " 7 " gives "7" and "x" gives "". An empty result means the row has
    // no comparable id.
    const qint64 number = id.typeId() == QMetaType::Double ? qint64(id.toDouble()) : id.toString().trimmed().toLongLong(&ok);
    if (id.typeId() == QMetaType::Double)
        ok = id.toDouble() == double(number);
    return ok ? QString::number(number) : QString();
}

// The ids among `ids` that the table holds already.
QSet<qint64> idsHeld(DictionaryDatabase &db, const QString &table, const QList<qint64> &ids)
{
    // One In filter on id with every id of the file, so a single select returns the ids that are
    // already held.
    TableQuery query;
    query.table = table;
    query.columns = QStringLiteral("id");
    TableFilter filter;
    filter.kind = TableFilter::Kind::In;
    filter.column = QStringLiteral("id");
    for (qint64 id : ids)
        filter.values.append(id);
    query.filters.push_back(std::move(filter));
    QSet<qint64> held;
    for (const QVariant &row : db.select(query))
        held.insert(row.toMap().value(QStringLiteral("id")).toLongLong());
    return held;
}

} // namespace

ImportResult importSources(DictionaryDatabase &db, const QList<ImportSource> &sources, const ImportProgress &progress)
{
    // All sources share this one transaction, so a failure in a later file also undoes the rows of
    // earlier files.
    db.begin();
    ImportResult result;
    try {
        for (const ImportSource &source : sources) {
            const QFileInfo info(source.path);
            // Without a named table the file's base name is used: "words.csv" gives "words", and
            // "a.b.csv" gives "a.b".
            const QString table = source.table.isEmpty() ? info.completeBaseName() : source.table;
            // Unknown tables are refused, and so is the verse table, which the seed loader fills.
            if (DictionaryDatabase::columnsOf(table).isEmpty() || table == QLatin1String("quran_verses"))
                throw ImportError(source.path, 0, {}, QStringLiteral("\"%1\" is not a dictionary table").arg(table));
            QFile file(source.path);
            if (!file.open(QIODevice::ReadOnly))
                throw ImportError(source.path, 0, {}, file.errorString());
            const QByteArray bytes = file.readAll();
            const QString suffix = info.suffix().toLower();
            std::vector<ParsedRow> rows;
            if (suffix == QLatin1String("csv"))
                rows = parseCsv(source.path, QString::fromUtf8(bytes));
            else if (suffix == QLatin1String("json"))
                rows = parseJson(source.path, bytes);
            else
                throw ImportError(source.path, 0, {}, QStringLiteral("neither .csv nor .json"));
            const qint64 total = qint64(rows.size());
            if (total == 0)
                throw ImportError(source.path, bytes.isEmpty() ? 0 : 1, {}, QStringLiteral("the file holds no rows"));
            QHash<QString, qint64> idLines; // each id's first line in this file
            for (const ParsedRow &row : rows) {
                checkFields(source.path, row);
                // A repeated id within one file is refused whether or not replace is set, and the
                // message names the line of its first use.
                if (const QString id = idKey(row.values.value(QStringLiteral("id"))); !id.isEmpty()) {
                    if (const auto first = idLines.constFind(id); first != idLines.cend())
                        throw ImportError(source.path, row.line, QStringLiteral("id"), QStringLiteral("the id %1 is on line %2 already").arg(id).arg(*first));
                    idLines.insert(id, row.line);
                }
            }
            // Rows the table holds already (from before, or from an earlier file of this
            // import) are replaced only when the source says so.
            QList<qint64> ids;
            // The keys are idKey's normalized numbers, so toLongLong parses each one.
            for (auto it = idLines.cbegin(); it != idLines.cend(); ++it)
                ids.append(it.key().toLongLong());
            const QSet<qint64> held = idsHeld(db, table, ids);
            // Without replace, the first row in file order whose id is already held stops the
            // import.
            if (!held.isEmpty() && !source.replace) {
                for (const ParsedRow &row : rows) {
                    const QString id = idKey(row.values.value(QStringLiteral("id")));
                    if (!id.isEmpty() && held.contains(id.toLongLong()))
                        throw ImportError(source.path, row.line, QStringLiteral("id"),
                                          QStringLiteral("the table \"%1\" holds a row with the id %2 already; it is replaced only when the import is told to replace").arg(table, id));
                }
            }
            // Execution reaches this line only when nothing is held or replace is set, so the
            // count is of rows about to be overwritten.
            result.replaced += held.size();
            for (qint64 i = 0; i < total; ++i) {
                const ParsedRow &row = rows[size_t(i)];
                try {
                    db.insertRow(table, row.values);
                } catch (const DictionaryError &e) {
                    // "column "x": problem" from the database; name the line too.
                    const QString message = QString::fromUtf8(e.what());
                    // Splits the database's message into its column and its problem, so the
                    // ImportError can name the line and the column separately.
                    static const QRegularExpression shape(QStringLiteral("^column \"([^\"]*)\": (.*)$"));
                    const auto match = shape.match(message);
                    if (match.hasMatch())
                        throw ImportError(source.path, row.line, match.captured(1), match.captured(2));
                    throw ImportError(source.path, row.line, {}, message);
                }
                // Progress is reported every 5000 rows, then once more with the total as done.
                if (progress && (i + 1) % 5000 == 0)
                    progress(source.path, i + 1, total);
            }
            if (progress)
                progress(source.path, total, total);
            result.rows += total;
        }
        // The rebuilt indexes are committed with the rows, so the next search sees both.
        db.reindex();
        db.commit();
    } catch (...) {
        db.rollback();
        throw;
    }
    return result;
}

} // namespace backend::dictionary

namespace backend::dictionary {

namespace {

QString importsFolder(const QString &databasePath)
{
    // "dict.db" gives the folder "dict.db.imports".
    return databasePath + QStringLiteral(".imports");
}

QString manifestPath(const QString &databasePath)
{
    return QDir(importsFolder(databasePath)).filePath(QStringLiteral("manifest.json"));
}

// The shipped sample dictionaries and the verses, in one transaction.
void loadSample(DictionaryDatabase &db)
{
    db.begin();
    try {
        loadSampleDictionaries(db);
        // A missing verse file loads zero verses; it is logged and the sample dictionaries are
        // still committed.
        if (loadVerses(db, versesFilePath()) == 0)
            qWarning().noquote() << "dictionary: no verses loaded; the verse file" << versesFilePath() << "is missing";
        db.reindex();
        db.commit();
    } catch (...) {
        db.rollback();
        throw;
    }
}

QJsonObject readManifest(const QString &databasePath)
{
    QFile file(manifestPath(databasePath));
    // A missing or unreadable manifest gives an empty object, and so does text that is not a JSON
    // object.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

seed::RowSink insertionInto(DictionaryDatabase &db)
{
    // The sink holds db by reference and must not be used after db is gone.
    return [&db](const QString &table, const QVariantMap &row) { db.insertRow(table, row); };
}

// Sample data that is not of its shape is a dictionary error like any other.
template<typename Load>
auto asDictionaryErrors(Load load)
{
    // Only seed::SeedError is turned into a DictionaryError; any other exception passes through
    // unchanged.
    try {
        return load();
    } catch (const seed::SeedError &error) {
        throw DictionaryError(error.what());
    }
}

} // namespace

void loadSampleDictionaries(DictionaryDatabase &db)
{
    asDictionaryErrors([&] { seed::loadDictionarySeed(insertionInto(db)); });
}

qint64 loadVerses(DictionaryDatabase &db, const QString &path)
{
    return asDictionaryErrors([&] { return seed::loadVerses(insertionInto(db), path); });
}

void keepImport(const QString &databasePath, const QList<ImportSource> &sources, bool wasEmpty)
{
    const QString folder = importsFolder(databasePath);
    // Importing into an empty database starts a new manifest and ignores any old one.
    QJsonObject manifest = wasEmpty ? QJsonObject() : readManifest(databasePath);
    if (manifest.isEmpty()) {
        // A first import: onto nothing, or onto the sample data the program made.
        if (wasEmpty)
            QDir(folder).removeRecursively();
        manifest.insert(QStringLiteral("base"), wasEmpty ? QStringLiteral("empty") : QStringLiteral("sample"));
    }
    if (!engine::ensurePrivateDirectory(folder))
        throw ImportError(folder, 0, {}, QStringLiteral("cannot make the folder that keeps the imports"));
    QJsonArray files = manifest.value(QStringLiteral("files")).toArray();
    for (const ImportSource &source : sources) {
        const QFileInfo info(source.path);
        // The number is the copy's position in the list, padded to four digits: with two entries
        // already kept, "words.csv" becomes "0003-words.csv".
        const QString copy = QStringLiteral("%1-%2").arg(files.size() + 1, 4, 10, QLatin1Char('0')).arg(info.fileName());
        const QString target = QDir(folder).filePath(copy);
        // QFile::copy does not overwrite, so a stale file of that name is removed first.
        QFile::remove(target);
        if (!QFile::copy(source.path, target))
            throw ImportError(source.path, 0, {}, QStringLiteral("cannot keep a copy of the file in %1").arg(folder));
        // The kept copy can be read and written by its owner only.
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        files.append(QJsonObject{{QStringLiteral("file"), copy},
                                 {QStringLiteral("table"), source.table.isEmpty() ? info.completeBaseName() : source.table},
                                 {QStringLiteral("replace"), source.replace}});
    }
    manifest.insert(QStringLiteral("files"), files);
    // QSaveFile writes to a temporary file and replaces the manifest only on commit, so a failed
    // write leaves the old list in place.
    QSaveFile out(manifestPath(databasePath));
    if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(manifest).toJson()) < 0 || !out.commit())
        throw ImportError(manifestPath(databasePath), 0, {}, QStringLiteral("cannot write the list of kept imports"));
}

QString fillDictionary(DictionaryDatabase &db, const QString &databasePath)
{
    const QJsonObject manifest = readManifest(databasePath);
    QList<ImportSource> kept;
    for (const QJsonValue &entry : manifest.value(QStringLiteral("files")).toArray()) {
        const QJsonObject file = entry.toObject();
        // Imports kept before the list said so replaced rows of the same id, as every
        // import did then: they go in again as they went in.
        kept.append({QDir(importsFolder(databasePath)).filePath(file.value(QStringLiteral("file")).toString()), file.value(QStringLiteral("table")).toString(),
                     file.value(QStringLiteral("replace")).toBool(true)});
    }
    // A manifest without "base", or no manifest at all, counts as sample-based.
    const bool onSample = manifest.value(QStringLiteral("base")).toString() != QLatin1String("empty");
    // The sample is committed in its own transaction before the kept imports go in on top of it.
    if (onSample || kept.isEmpty())
        loadSample(db);
    if (kept.isEmpty())
        return QStringLiteral("sample");
    try {
        // Kept files load with the replace flag they were kept with.
        importSources(db, kept);
        return QStringLiteral("import");
    } catch (const ImportError &error) {
        // A kept copy gone or changed: the sample data at least, never an empty dictionary.
        qWarning().noquote() << "dictionary: the kept imports could not be loaded again:" << error.what();
        // The failed import has rolled back its transaction. With an empty base nothing has been
        // loaded yet, so the sample goes in now; with a sample base the sample was already
        // committed.
        if (!onSample)
            loadSample(db);
        return QStringLiteral("sample");
    }
}

} // namespace backend::dictionary
