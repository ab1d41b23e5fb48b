// The verse search over the installed verse file (6236 verses), one call on the calling
// thread as the worker runs it, for kinds of terms the word search sends: whole words
// of the verses, two letters, very common short words, and pieces found only inside
// words. Without the verse file it reports nothing.
#include "synthetic_dictionary.h"

#include "backend/dictionary/dictionary_database.h"
#include "backend/dictionary/dictionary_service.h"
#include "backend/dictionary/dictionary_import.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

using backend::dictionary::DictionaryDatabase;

namespace {

struct Verses {
    std::unique_ptr<DictionaryDatabase> db;
    QStringList words; // every word of the verses, lower-cased, in book order
};

Verses &verses()
{
    static Verses v = [] {
        Verses out;
        const QString path = QDir(bench::benchFolder()).filePath(QStringLiteral("verses.sqlite"));
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        out.db = std::make_unique<DictionaryDatabase>(path);
        out.db->begin();
        backend::dictionary::loadVerses(*out.db, backend::dictionary::versesFilePath());
        out.db->reindex();
        out.db->commit();
        QFile file(backend::dictionary::versesFilePath());
        file.open(QIODevice::ReadOnly);
        static const QRegularExpression word(QStringLiteral("\\p{L}+"));
        const QString text = QString::fromUtf8(file.readAll());
        // The translations only: every "translation" value of the file.
        static const QRegularExpression translation(QStringLiteral("\"translation\"\\s*:\\s*\"([^\"]*)\""));
        for (auto m = translation.globalMatch(text); m.hasNext();) {
            const QString verse = m.next().captured(1).toLower();
            for (auto w = word.globalMatch(verse); w.hasNext();)
                out.words << w.next().captured(0);
        }
        return out;
    }();
    return v;
}

enum class Kind { Word, TwoLetters, Common, Inner };

QStringList terms(Kind kind)
{
    const QStringList &words = verses().words;
    std::mt19937 random(11);
    std::uniform_int_distribution<qsizetype> pick(0, words.size() - 1);
    QStringList out;
    if (kind == Kind::Common)
        return {QStringLiteral("и"), QStringLiteral("в"), QStringLiteral("он"), QStringLiteral("да"), QStringLiteral("не"),
                QStringLiteral("на")};
    while (out.size() < 64) {
        const QString w = words[pick(random)];
        if (kind == Kind::Word && w.size() >= 3)
            out << w;
        else if (kind == Kind::TwoLetters && w.size() >= 3)
            out << w.left(2);
        else if (kind == Kind::Inner && w.size() >= 6)
            out << w.mid(2, 3); // three letters from inside a word
    }
    return out;
}

void runVerses(benchmark::State &state, Kind kind)
{
    Verses &v = verses();
    const QStringList list = terms(kind);
    qsizetype i = 0, rows = 0;
    for (auto _ : state) {
        QVariantMap args{{QStringLiteral("search_term"), list[i++ % list.size()]}};
        rows += v.db->call(QStringLiteral("search_quran"), args).size();
    }
    state.counters["rows/call"] = double(rows) / double(state.iterations());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!QFile::exists(backend::dictionary::versesFilePath())) {
        qWarning().noquote() << "verse file not installed:" << backend::dictionary::versesFilePath();
        return 0;
    }
    const std::pair<const char *, Kind> kinds[] = {
        {"search_quran/verse_word", Kind::Word},
        {"search_quran/two_letters", Kind::TwoLetters},
        {"search_quran/common_word", Kind::Common},
        {"search_quran/inside_words", Kind::Inner},
    };
    for (const auto &[name, kind] : kinds) {
        benchmark::RegisterBenchmark(name, [kind = kind](benchmark::State &s) { runVerses(s, kind); })
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
