/*
 * Builds a dictionary database from a fixed-seed Mersenne Twister at one path per size, or, when
 * that file already exists, replays the same random draws only to rebuild the headword list.
 * Headwords join two to four random syllables, and translations join one to four of 600
 * pregenerated word pieces. The draws happen in the same order whether or not the file exists, so
 * the returned headwords match the stored rows.
 */
#include "synthetic_dictionary.h"

#include "backend/dictionary/dictionary_database.h"

#include <QDir>
#include <QFile>

#include <random>

namespace bench {

namespace {
const QStringList kSyllables = {"ба", "ва", "да", "ка", "ла", "ма", "на", "ра", "са", "та", "ха", "кӀа", "хьа", "гӀа", "цӀа",
                                "чӀа", "Ӏа", "къа", "бо", "во", "до", "ко", "ло", "мо", "но", "ро", "со", "то", "хо", "хьо",
                                "аь", "уь", "оь", "ий", "ин", "ар", "ал", "аш", "ош", "еш", "ит", "ег", "ду", "лу", "ги"};
const QStringList kRussian = {"ко", "ро", "ва", "ни", "ст", "пре", "до", "ла", "ми", "ту", "сне", "жи", "бра", "го", "лу", "че", "зо", "пы"};

// Draws a part count in [minParts, maxParts] and then appends that many uniformly picked parts,
// with repeats allowed, so equal headwords can occur across entries.
QString makeWord(std::mt19937 &random, const QStringList &parts, int minParts, int maxParts)
{
    std::uniform_int_distribution<int> count(minParts, maxParts);
    std::uniform_int_distribution<int> pick(0, int(parts.size()) - 1);
    QString word;
    for (int i = count(random); i > 0; --i)
        word += parts[pick(random)];
    return word;
}
} // namespace

QString benchFolder()
{
    // The same folder on every run, so built files are found and reused by later runs.
    const QString folder = QDir::temp().filePath(QStringLiteral("lumivar-dictionary-bench"));
    QDir().mkpath(folder);
    return folder;
}

SyntheticDictionary syntheticDictionary(const QString &folder, int entries)
{
    SyntheticDictionary out;
    out.path = QDir(folder).filePath(QStringLiteral("synthetic-%1.sqlite").arg(entries));
    // Seed 42 gives the same sequence in every run and at every size, so the first 10000 headwords
    // of the 100000 size equal those of the 10000 size.
    std::mt19937 random(42);
    for (int i = 0; i < 600; ++i)
        out.translationWords << makeWord(random, kRussian, 2, 4);
    std::uniform_int_distribution<int> pickWord(0, int(out.translationWords.size()) - 1);
    auto translation = [&] {
        QStringList words;
        for (int i = std::uniform_int_distribution<int>(1, 4)(random); i > 0; --i)
            words << out.translationWords[pickWord(random)];
        return words.join(QStringLiteral(", "));
    };
    // A file is built under another name and takes its own only once it is whole: a run
    // cut short (a time-out, ^C) leaves no half-built file to be taken as done next time.
    const bool exists = QFile::exists(out.path);
    const QString building = out.path + QStringLiteral(".building");
    // Only a fresh build clears the leftovers of a build that was cut short, together with
    // SQLite's side files.
    if (!exists) {
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
            QFile::remove(building + suffix);
    }
    {
        // An existing file is opened only so the loop can replay the draws, and no rows are
        // inserted into it.
        backend::dictionary::DictionaryDatabase db(exists ? out.path : building);
        if (!exists)
            db.begin();
        // Both draws come before the exists check, so the random sequence stays the same for built
        // and reused files.
        for (int id = 1; id <= entries; ++id) {
            const QString word = makeWord(random, kSyllables, 2, 4);
            const QString tr = translation();
            out.headwords << word;
            if (exists)
                continue;
            QVariantMap tarkun{{"id", id}, {"word", word}, {"word1", word}, {"translate", QStringLiteral("<i>сущ.</i> <b>%1</b>").arg(tr)}};
            db.insertRow(QStringLiteral("tarkun_dozazo"), tarkun);
            QVariantMap dunhaver{{"id", id}, {"word", word}, {"translation", tr}};
            db.insertRow(QStringLiteral("dunhaver_dozazo"), dunhaver);
            QVariantMap custom{{"id", id}, {"word", word}, {"translation", tr}};
            db.insertRow(QStringLiteral("custom_words"), custom);
        }
        if (!exists) {
            db.reindex();
            db.commit();
        }
    } // closed: its log is folded into the file
    // The rename comes after the database is closed at the brace above; a failure stops the
    // process instead of returning a path with no file.
    if (!exists && !QFile::rename(building, out.path))
        qFatal("could not name the built dictionary %s", qPrintable(out.path));
    return out;
}

} // namespace bench
