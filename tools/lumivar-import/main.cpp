// lumivar-import [--database FILE] [--table NAME] [--replace] FILE...
// Loads CSV or JSON exports of the dictionary tables into the embedded database (by
// default "dictionary.sqlite" in the data directory), all files in one transaction. A
// copy of the files is kept beside the database, to make it anew should it be damaged.
// A row whose id the table holds already stops the import, unless --replace is given;
// the summary then says how many rows were replaced.
#include "backend/dictionary/dictionary_database.h"
#include "backend/dictionary/dictionary_import.h"
#include "backend/file_lock.h"
#include "engine/data_directory.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Loads CSV or JSON exports of the dictionary tables into the embedded database."));
    parser.addHelpOption();
    const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("The database file (relative: in the data directory)."), QStringLiteral("file"), QStringLiteral("dictionary.sqlite"));
    const QCommandLineOption table(QStringLiteral("table"), QStringLiteral("The table of every file (default: each file's base name)."), QStringLiteral("name"));
    const QCommandLineOption replace(QStringLiteral("replace"), QStringLiteral("Replace the rows whose id the table holds already (without it, such a row stops the import)."));
    parser.addOption(database);
    parser.addOption(table);
    parser.addOption(replace);
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("CSV or JSON files, one table each."), QStringLiteral("FILE..."));
    parser.process(app);
    if (parser.positionalArguments().isEmpty())
        parser.showHelp(2);

    QList<backend::dictionary::ImportSource> sources;
    for (const QString &file : parser.positionalArguments())
        sources.append({file, parser.value(table), parser.isSet(replace)});
    const QString dbPath = QFileInfo(parser.value(database)).isAbsolute() ? parser.value(database) : QDir(engine::dataDirectory()).filePath(parser.value(database));
    try {
        // The program beside, and any other import, wait until this one is done and kept.
        const backend::FileLock importing(backend::FileLock::lockPathOf(dbPath), 10 * 60 * 1000);
        if (!importing.held())
            throw std::runtime_error(importing.problem().toStdString());
        backend::dictionary::DictionaryDatabase db(dbPath);
        const bool wasEmpty = db.isEmpty();
        const backend::dictionary::ImportResult result = backend::dictionary::importSources(db, sources, [](const QString &file, qint64 done, qint64 total) {
            std::fprintf(stderr, "\r%s: %lld / %lld rows", qPrintable(QFileInfo(file).fileName()), static_cast<long long>(done), static_cast<long long>(total));
            if (done == total)
                std::fprintf(stderr, "\n");
        });
        std::printf("%lld rows imported into %s, %lld of them replacing rows of the same id\n", static_cast<long long>(result.rows), qPrintable(dbPath),
                    static_cast<long long>(result.replaced));
        try {
            // Kept so that a damaged database can be made anew as it is now.
            backend::dictionary::keepImport(dbPath, sources, wasEmpty);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "lumivar-import: the rows are imported, but no copy of the files could be kept: %s\n", e.what());
        }
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "\nlumivar-import: %s\nnothing was imported\n", e.what());
        return 1;
    }
}
