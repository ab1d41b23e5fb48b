// The search procedures and deep page reads on synthetic dictionaries of 10k, 100k and
// 500k entries per source ("LUMIVAR_BENCH_SIZES" picks others), beside a plain LIKE
// scan of the same table, and the similar words beside a banded check of every key. Each figure is one call on the calling thread, as the worker
// runs it.
#include "synthetic_dictionary.h"

#include "backend/dictionary/dictionary_database.h"
#include "backend/dictionary/matching.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>

using backend::dictionary::DictionaryDatabase;

namespace {

struct Prepared {
    bench::SyntheticDictionary data;
    std::unique_ptr<DictionaryDatabase> db;
    sqlite3 *raw = nullptr; // for the LIKE-scan baseline
};

Prepared &prepared(int entries)
{
    static std::map<int, Prepared> all;
    auto it = all.find(entries);
    if (it == all.end()) {
        Prepared p;
        p.data = bench::syntheticDictionary(bench::benchFolder(), entries);
        p.db = std::make_unique<DictionaryDatabase>(p.data.path);
        sqlite3_open_v2(p.data.path.toUtf8().constData(), &p.raw, SQLITE_OPEN_READONLY, nullptr);
        it = all.emplace(entries, std::move(p)).first;
    }
    return it->second;
}

// Terms drawn from the data, the same for every procedure.
QStringList terms(const Prepared &p, int kind)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, int(p.data.headwords.size()) - 1);
    QStringList out;
    for (int i = 0; i < 64; ++i) {
        QString word = p.data.headwords[pick(random)];
        if (kind == 1) { // a word of the translations
            word = p.data.translationWords[pick(random) % p.data.translationWords.size()];
        } else if (kind == 2 && word.size() > 3) { // a misspelling: one letter changed
            word[word.size() / 2] = QChar(u'о');
        } else if (kind == 3) { // two letters, as the dictionary screen first searches
            word = word.left(2);
        } else if (kind == 5 && word.size() > 3) { // two edits: a letter changed, one added
            word[word.size() / 2] = QChar(u'о');
            word.insert(1, QChar(u'а'));
        }
        out << word;
    }
    return out;
}

// Headwords whose exact search gives at most three rows (chosen before timing).
QStringList fewMatchTerms(Prepared &p, const QString &procedure)
{
    QStringList out;
    for (qsizetype i = 0; i < p.data.headwords.size() && out.size() < 64; i += 97) {
        const QString &word = p.data.headwords[i];
        const qsizetype rows = p.db->callRows(procedure, {{QStringLiteral("search_term"), word}}).size();
        if (rows >= 1 && rows <= 3)
            out << word;
    }
    return out;
}

void runProcedure(benchmark::State &state, int entries, QString procedure, int kind)
{
    Prepared &p = prepared(entries);
    const QStringList list = kind == 4 ? fewMatchTerms(p, procedure) : terms(p, kind);
    if (list.isEmpty()) {
        state.SkipWithError("no term");
        return;
    }
    qsizetype i = 0, rows = 0;
    for (auto _ : state) {
        QVariantMap args{{QStringLiteral("search_term"), list[i++ % list.size()]}};
        rows += p.db->callRows(procedure, args).size();
    }
    state.counters["rows/call"] = double(rows) / double(state.iterations());
}

void runPage(benchmark::State &state, int entries, qint64 offset)
{
    Prepared &p = prepared(entries);
    backend::dictionary::TableQuery query;
    query.table = QStringLiteral("tarkun_dozazo");
    query.columns = QStringLiteral("id, word, word1, translate, translate1");
    query.orders.push_back({QStringLiteral("word1"), true, false});
    query.range = std::make_pair(offset, offset + 99);
    for (auto _ : state)
        benchmark::DoNotOptimize(p.db->selectRows(query));
}

// What a procedure would cost as one LIKE over the whole table.
void runLikeScan(benchmark::State &state, int entries, int kind)
{
    Prepared &p = prepared(entries);
    const QStringList list = terms(p, kind);
    sqlite3_stmt *statement = nullptr;
    const char *sql = kind == 1 ? "SELECT id, word, translation FROM dunhaver_dozazo WHERE translation LIKE ?1 ORDER BY id LIMIT 100"
                                : "SELECT id, word, translation FROM dunhaver_dozazo WHERE word LIKE ?1 ORDER BY id LIMIT 50";
    sqlite3_prepare_v2(p.raw, sql, -1, &statement, nullptr);
    qsizetype i = 0;
    for (auto _ : state) {
        const QByteArray pattern = ("%" + list[i++ % list.size()] + "%").toUtf8();
        sqlite3_bind_text(statement, 1, pattern.constData(), int(pattern.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(statement) == SQLITE_ROW) {
        }
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
}

// What a similar-word search would cost as a check of every headword: the keys are read
// once, then each call computes the edit distance of the term to all of them (as the
// similar search's own distance does) and keeps the nearest kSimilarCap. The ratio of
// this to "search_dunhaver_similar" is the similar search's gain over a linear scan.
void runLinearSimilarScan(benchmark::State &state, int entries)
{
    Prepared &p = prepared(entries);
    const QStringList list = terms(p, 2);
    std::vector<QString> keys;
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(p.raw, "SELECT search_key FROM dunhaver_dozazo ORDER BY ord", -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW)
        keys.push_back(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))));
    sqlite3_finalize(statement);
    qsizetype i = 0, rows = 0;
    for (auto _ : state) {
        const QString term = backend::dictionary::searchTerm(list[i++ % list.size()]);
        const int limit = backend::dictionary::maxDistance(term);
        std::vector<std::pair<int, std::size_t>> hits; // distance, list order
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const int distance = backend::dictionary::editDistance(term, keys[k], limit);
            if (distance <= limit)
                hits.emplace_back(distance, k);
        }
        std::sort(hits.begin(), hits.end());
        rows += qsizetype(std::min<std::size_t>(hits.size(), backend::dictionary::kSimilarCap));
    }
    state.counters["rows/call"] = double(rows) / double(state.iterations());
}

// The rule of the similar-word search as a check of every key, banded: the edit distance
// of the term to a key within `limit`, only the cells within `limit` of the diagonal
// computed (the others exceed it), given up once a row holds nothing within it.
int bandedDistance(QStringView a, QStringView b, int limit)
{
    const int n = int(a.size()), m = int(b.size());
    if (std::abs(n - m) > limit)
        return limit + 1;
    const int far = limit + 1;
    std::vector<int> rows(2 * std::size_t(m + 2), far);
    int *previous = rows.data(), *current = previous + m + 2;
    for (int j = 0; j <= std::min(m, limit); ++j)
        previous[j] = j;
    for (int i = 1; i <= n; ++i) {
        const int low = std::max(1, i - limit), high = std::min(m, i + limit);
        current[low - 1] = low == 1 ? i : far;
        int least = current[low - 1];
        for (int j = low; j <= high; ++j) {
            const int v = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            current[j] = std::min(v, far);
            least = std::min(least, current[j]);
        }
        current[high + 1] = far;
        if (least > limit)
            return far;
        std::swap(previous, current);
    }
    return std::min(previous[m], far);
}

// The keys of the three word sources in list order (key, id), read once per size.
const std::vector<std::vector<std::pair<QString, qint64>>> &sourceKeys(Prepared &p)
{
    static std::map<const Prepared *, std::vector<std::vector<std::pair<QString, qint64>>>> all;
    auto &keys = all[&p];
    if (keys.empty()) {
        for (const char *table : {"tarkun_dozazo", "dunhaver_dozazo", "custom_words"}) {
            keys.emplace_back();
            sqlite3_stmt *statement = nullptr;
            const QByteArray sql = QByteArray("SELECT search_key, id FROM ") + table + " WHERE search_key > '' ORDER BY ord";
            sqlite3_prepare_v2(p.raw, sql.constData(), -1, &statement, nullptr);
            while (sqlite3_step(statement) == SQLITE_ROW)
                keys.back().emplace_back(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))), sqlite3_column_int64(statement, 1));
            sqlite3_finalize(statement);
        }
    }
    return keys;
}

// The similar words of a term over the three sources by the banded check of every key.
QList<qint64> scanSimilar(Prepared &p, const QString &raw)
{
    const QString term = backend::dictionary::searchTerm(raw);
    const int limit = backend::dictionary::maxDistance(term);
    QList<qint64> ids;
    for (const auto &keys : sourceKeys(p)) {
        std::vector<std::pair<int, std::size_t>> near; // distance, list order
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const int distance = bandedDistance(term, keys[k].first, limit);
            if (distance <= limit)
                near.emplace_back(distance, k);
        }
        std::sort(near.begin(), near.end());
        for (std::size_t i = 0; i < near.size() && i < std::size_t(backend::dictionary::kSimilarCap); ++i)
            ids << keys[near[i].second].second;
    }
    return ids;
}

QList<qint64> similarProcedures(Prepared &p, const QString &term)
{
    QList<qint64> ids;
    for (const char *procedure : {"search_tarkun_similar", "search_dunhaver_similar", "search_custom_similar"}) {
        const QVariantMap args{{QStringLiteral("search_term"), term}};
        const backend::dictionary::RowSet rows = p.db->callRows(QString::fromLatin1(procedure), args);
        const int id = rows.columnIndex(u"id");
        for (qsizetype r = 0; r < rows.size(); ++r)
            ids << rows.value(r, id).toLongLong();
    }
    return ids;
}

// The similar words of a term over the three sources, by the procedures or by the banded
// scan beside them. Both first give every term's rows once: "differing_terms" counts the
// terms whose rows (ids, in order) differ, so that the two figures are of equal work.
void runSimilarThreeSources(benchmark::State &state, int entries, int kind, bool byScan)
{
    Prepared &p = prepared(entries);
    const QStringList list = terms(p, kind);
    int differing = 0;
    qsizetype rows = 0;
    for (const QString &term : list) {
        const QList<qint64> procedures = similarProcedures(p, term);
        differing += procedures != scanSimilar(p, term);
        rows += procedures.size();
    }
    qsizetype i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(byScan ? scanSimilar(p, list[i++ % list.size()]) : similarProcedures(p, list[i++ % list.size()]));
    state.counters["differing_terms"] = differing;
    state.counters["rows/term"] = double(rows) / double(list.size());
}

// The trigram index alone, asked for the rows a translation search gives: the first
// kTranslationCap ids, in order, of the texts holding the term as the procedure folds it,
// read from the index with no row of the table read. Before timing, every term's ids are
// checked to be those of the procedure, so the ratio of "search_<source>_translations"
// to this is the procedure's cost over the bare index query on equal work.
void runBareTrigram(benchmark::State &state, int entries, QString source, int kind)
{
    Prepared &p = prepared(entries);
    const QStringList list = terms(p, kind);
    const QString table = source == QLatin1String("custom") ? QStringLiteral("custom_words") : source + QStringLiteral("_dozazo");
    const QByteArray sql = QStringLiteral("SELECT rowid FROM %1_fts WHERE %1_fts MATCH ?1 ORDER BY rowid LIMIT %2")
                               .arg(table)
                               .arg(backend::dictionary::kTranslationCap)
                               .toUtf8();
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(p.raw, sql.constData(), -1, &statement, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(p.raw));
        return;
    }
    std::vector<QByteArray> phrases;
    for (const QString &term : list) {
        QString folded = backend::dictionary::searchTerm(backend::dictionary::cleanTerm(term));
        folded.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        phrases.push_back((QStringLiteral("search_text : \"") + folded + QLatin1Char('"')).toUtf8());
    }
    auto idsOf = [&](const QByteArray &phrase) {
        QList<qint64> ids;
        sqlite3_bind_text(statement, 1, phrase.constData(), int(phrase.size()), SQLITE_STATIC);
        while (sqlite3_step(statement) == SQLITE_ROW)
            ids << sqlite3_column_int64(statement, 0);
        sqlite3_reset(statement);
        return ids;
    };
    const QString procedure = QStringLiteral("search_%1_translations").arg(source);
    for (qsizetype i = 0; i < list.size(); ++i) {
        const backend::dictionary::RowSet rows = p.db->callRows(procedure, {{QStringLiteral("search_term"), list[i]}});
        QList<qint64> ids;
        for (qsizetype r = 0; r < rows.size(); ++r)
            ids << rows.value(r, rows.columnIndex(u"id")).toLongLong();
        if (ids != idsOf(phrases[std::size_t(i)])) {
            state.SkipWithError(("other rows than the procedure's for " + list[i]).toUtf8().constData());
            sqlite3_finalize(statement);
            return;
        }
    }
    qsizetype i = 0, rows = 0;
    for (auto _ : state)
        rows += idsOf(phrases[std::size_t(i++ % list.size())]).size();
    state.counters["rows/call"] = double(rows) / double(state.iterations());
    sqlite3_finalize(statement);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<int> sizes = {10000, 100000, 500000};
    if (qEnvironmentVariableIsSet("LUMIVAR_BENCH_SIZES")) {
        sizes.clear();
        for (const QString &s : qEnvironmentVariable("LUMIVAR_BENCH_SIZES").split(QLatin1Char(',')))
            sizes << s.toInt();
    }
    for (int n : sizes) {
        const QString suffix = QStringLiteral("/%1").arg(n);
        struct Proc {
            const char *name;
            int kind;
            const char *terms; // what the terms are, when not the procedure's own kind
        } procedures[] = {
            {"search_tarkun_word", 0, ""}, {"search_dunhaver_word", 0, ""}, {"search_custom_word", 0, ""},
            // The exact search of a headword with one to three matches.
            {"search_tarkun_word", 4, "/few_matches"}, {"search_dunhaver_word", 4, "/few_matches"}, {"search_custom_word", 4, "/few_matches"},
            {"search_tarkun_translations", 1, ""}, {"search_dunhaver_translations", 1, ""}, {"search_custom_translations", 1, ""},
            {"search_tarkun_similar", 2, ""}, {"search_dunhaver_similar", 2, ""}, {"search_custom_similar", 2, ""},
            // The word search sends a headword to every procedure, and two letters at first.
            {"search_tarkun_translations", 0, "/headword"}, {"search_tarkun_similar", 0, "/headword"},
            {"search_tarkun_word", 3, "/two_letters"}, {"search_tarkun_translations", 3, "/two_letters"},
            {"search_tarkun_similar", 3, "/two_letters"}, {"search_quran", 3, "/two_letters"},
        };
        // A fixed count of calls ("LUMIVAR_BENCH_ITERATIONS"), run once: two runs of
        // different counts under an instruction counter give the instructions of one call.
        const int iterations = qEnvironmentVariableIntValue("LUMIVAR_BENCH_ITERATIONS");
        for (const Proc &proc : procedures) {
            auto *b = benchmark::RegisterBenchmark((QString::fromLatin1(proc.name) + QString::fromLatin1(proc.terms) + suffix).toUtf8().constData(),
                                                   [n, name = QString::fromLatin1(proc.name), kind = proc.kind](benchmark::State &s) { runProcedure(s, n, name, kind); })
                          ->Unit(benchmark::kMicrosecond);
            if (iterations > 0)
                b->Iterations(iterations);
            else
                b->Repetitions(5)->ReportAggregatesOnly(true);
        }
        // Beside the translation searches: the bare trigram-index query of the same terms.
        const struct {
            const char *source;
            int kind;
            const char *terms;
        } bare[] = {{"tarkun", 1, ""}, {"dunhaver", 1, ""}, {"custom", 1, ""}, {"tarkun", 0, "/headword"}};
        for (const auto &b : bare) {
            auto *registered = benchmark::RegisterBenchmark(QStringLiteral("bare_trigram_%1%2%3").arg(QLatin1String(b.source), QLatin1String(b.terms), suffix).toUtf8().constData(),
                                                            [n, source = QString::fromLatin1(b.source), kind = b.kind](benchmark::State &s) { runBareTrigram(s, n, source, kind); })
                                   ->Unit(benchmark::kMicrosecond);
            if (iterations > 0)
                registered->Iterations(iterations);
            else
                registered->Repetitions(5)->ReportAggregatesOnly(true);
        }
        for (qint64 offset : {qint64(0), qint64(n * 9 / 10)}) {
            benchmark::RegisterBenchmark(QStringLiteral("page_tarkun_offset_%1%2").arg(offset).arg(suffix).toUtf8().constData(),
                                         [n, offset](benchmark::State &s) { runPage(s, n, offset); })
                ->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
        }
        benchmark::RegisterBenchmark(("like_scan_headwords" + suffix).toUtf8().constData(), [n](benchmark::State &s) { runLikeScan(s, n, 0); })
            ->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark(("like_scan_translations" + suffix).toUtf8().constData(), [n](benchmark::State &s) { runLikeScan(s, n, 1); })
            ->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark(("linear_scan_similar" + suffix).toUtf8().constData(), [n](benchmark::State &s) { runLinearSimilarScan(s, n); })
            ->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
        // Similar words over the three sources: headwords, one letter changed, two edits.
        for (const auto &[kind, label] : {std::pair{0, "headword"}, std::pair{2, "one_edit"}, std::pair{5, "two_edits"}}) {
            for (const bool byScan : {false, true}) {
                const QString name = QString::fromLatin1(byScan ? "banded_scan_similar_three_sources/" : "similar_three_sources/") + QString::fromLatin1(label) + suffix;
                benchmark::RegisterBenchmark(name.toUtf8().constData(), [n, kind = kind, byScan](benchmark::State &s) { runSimilarThreeSources(s, n, kind, byScan); })
                    ->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
