/*
 * Builds every dictionary read as a query or procedure call on the shared database client and
 * turns the rows of the answer into entry lists. Page and letter reads order by a word column and
 * ask for a fixed window starting at the offset. Saved reads filter on a list of ids and mark each
 * entry saved. Word searches go through searchRows, which prepares the term for each search and
 * calls the named procedure, then through wordRows into typed entries or into the combined word
 * list. searchCandidates runs searchByRussianLabel once per vision label and merges the results by
 * id.
 */
#include "lib/core/repositories/supabase_queries.h"

#include "lib/core/supabase/supabase_config.h"
#include "lib/models/row_values.h"

#include <QHash>

#include <algorithm>

namespace {

// These column lists are sent as the select text. The page reads that name their columns share
// them with the saved reads of the same table.
const QString kTarkunColumns = QStringLiteral("id, word, word1, translate, translate1");
const QString kDunhaverColumns = QStringLiteral("id, word, translation, example, plural, pronunciation");
const QString kCustomColumns = QStringLiteral("id, word, translation");
const QString kProverbColumns = QStringLiteral("id, kic, translation_ru, translation_fr, translation_en");

// Each query starts here, so while the client does not exist every task fails with this exception
// instead of going on to use a null client.
supabase::SupabaseClient &client()
{
    supabase::SupabaseClient *c = SupabaseConfig::client();
    if (!c)
        throw supabase::SupabaseException("the dictionary database client is not initialised");
    return *c;
}

// Entries are read from the rows in place: one view per row, no map per row. The word
// kinds find the places of their columns once per table.
template<typename T>
concept ReadsTables = requires(const models::TableRow &row, const supabase::Rows &rows) {
    T::fromTableRow(row);
    T::tableColumns(rows);
};

// Maps each row to one entry in row order, after reserving room for all of them. For a type that
// reads tables, the column places are looked up once and each row is read through them with the
// similar flag. Other types build from a plain row view and never see the flag.
template<typename T, typename Out = QList<std::shared_ptr<T>>>
Out mapRows(const supabase::Rows &rows, bool similar = false)
{
    Out out;
    out.reserve(rows.size());
    if constexpr (ReadsTables<T>) {
        const models::TableColumns columns = T::tableColumns(rows);
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const models::TableRow row(rows, r, columns);
            out.push_back(T::fromTableRow(row, similar));
        }
    } else {
        for (qsizetype r = 0; r < rows.size(); ++r)
            out.push_back(T::fromRow(models::RowView(rows, r)));
    }
    return out;
}

// Awaits the query's rows and maps them with the similar flag left false.
template<typename T>
QCoro::Task<QList<std::shared_ptr<T>>> readRows(supabase::QueryBuilder query)
{
    const supabase::Rows rows = co_await query.executeRows();
    co_return mapRows<T>(rows);
}

// Not a coroutine of its own: the caller awaits the transport's task directly.
QCoro::Task<supabase::Rows> callSearch(QString procedure, QString term)
{
    QVariantMap params;
    params.insert(QStringLiteral("search_term"), std::move(term));
    return client().rpcRows(std::move(procedure), std::move(params));
}

// Saved id texts as whole numbers, 0 for a text that is not one.
QVariantList savedIds(const QStringList &ids)
{
    QVariantList out;
    for (const QString &id : ids) {
        bool ok = false;
        // For example "42" becomes 42 and "4a" becomes 0, so an id that is not a number still goes
        // into the filter, as 0, instead of being dropped.
        const qint64 number = id.toLongLong(&ok);
        out.append(ok ? number : qint64(0));
    }
    return out;
}

template<typename T>
QCoro::Task<QList<std::shared_ptr<T>>> readSaved(QString table, QString columns, QStringList ids)
{
    // No ids means no request at all and an empty list.
    if (ids.isEmpty())
        co_return QList<std::shared_ptr<T>>();
    auto query = client().from(table);
    query.select(columns).inFilter(QStringLiteral("id"), savedIds(ids));
    const supabase::Rows rows = co_await query.executeRows();
    QList<std::shared_ptr<T>> entries = mapRows<T>(rows);
    // Every entry from this read is marked saved. The entries keep the order the rows arrive in,
    // which need not be the order of the ids.
    for (const auto &entry : entries)
        entry->setIsSaved(true);
    co_return entries;
}

// Removes every occurrence of each listed character: with ".," the text "a.b,c." becomes "abc".
QString removed(QString text, const QString &characters)
{
    for (QChar c : characters)
        text.remove(c);
    return text;
}


} // namespace

QString SupabaseQueries::withoutPunctuation(QString term)
{
    return removed(std::move(term), QStringLiteral(".,"));
}

// Dots and commas go first. Only a term with a hyphen then gets its first character lowercased and
// each 0x04CF character replaced by 0x04C0, so "Ab-c." becomes "ab-c" while "Abc." becomes "Abc"
// with its case kept. The hyphen guarantees that the term is not empty when its first character is
// written.
QString SupabaseQueries::tarkunExactTerm(QString term)
{
    term = withoutPunctuation(std::move(term));
    if (term.contains(QLatin1Char('-'))) {
        term[0] = term.at(0).toLower();
        term.replace(QChar(0x04CF), QChar(0x04C0));
    }
    return term;
}

// The same steps as tarkunExactTerm, except that the first character is raised to upper case:
// "ab-c," becomes "Ab-c".
QString SupabaseQueries::dunhaverExactTerm(QString term)
{
    term = withoutPunctuation(std::move(term));
    if (term.contains(QLatin1Char('-'))) {
        term[0] = term.at(0).toUpper();
        term.replace(QChar(0x04CF), QChar(0x04C0));
    }
    return term;
}

// Drops hyphens only and keeps dots and commas, unlike otherSimilarTerm, which drops all three:
// "a-b." becomes "ab." here and "ab" there.
QString SupabaseQueries::tarkunSimilarTerm(QString term)
{
    return removed(std::move(term), QStringLiteral("-"));
}

QString SupabaseQueries::otherSimilarTerm(QString term)
{
    return withoutPunctuation(removed(std::move(term), QStringLiteral("-")));
}

QCoro::Task<SupabaseQueries::Entries<Proverb>> SupabaseQueries::getProverbs(qint64 offset)
{
    auto query = client().from(QStringLiteral("kicanash"));
    // The range covers forty rows from the offset, rows 0 to 39 for offset 0, so the next page
    // starts at offset + 40.
    query.select(kProverbColumns).order(QStringLiteral("kic"), true, false).range(offset, offset + 39);
    co_return co_await readRows<Proverb>(std::move(query));
}

QCoro::Task<SupabaseQueries::Entries<Proverb>> SupabaseQueries::getProverbsByLetter(QString letter, qint64 offset)
{
    auto query = client().from(QStringLiteral("kicanash"));
    // Case-insensitive prefix match on the letter, with every column because select is given none,
    // and eighty rows per page. A % or _ inside letter would itself act as a pattern character.
    query.select().ilike(QStringLiteral("kic"), letter + QLatin1Char('%')).order(QStringLiteral("kic"), true, false).range(offset, offset + 79);
    co_return co_await readRows<Proverb>(std::move(query));
}

QCoro::Task<SupabaseQueries::Entries<Expression>> SupabaseQueries::getExpressions(qint64 offset)
{
    auto query = client().from(QStringLiteral("orlevant_alarsh"));
    // Eighty rows per page, with every column because no column list is given.
    query.select().order(QStringLiteral("word"), true, false).range(offset, offset + 79);
    co_return co_await readRows<Expression>(std::move(query));
}

QCoro::Task<SupabaseQueries::Entries<Expression>> SupabaseQueries::getExpressionsByLetter(QString letter, qint64 offset)
{
    auto query = client().from(QStringLiteral("orlevant_alarsh"));
    query.select().ilike(QStringLiteral("word"), letter + QLatin1Char('%')).order(QStringLiteral("word"), true, false).range(offset, offset + 79);
    co_return co_await readRows<Expression>(std::move(query));
}

QCoro::Task<SupabaseQueries::Entries<CustomWord>> SupabaseQueries::getCustomWords()
{
    // There is no range, so the whole table is read in one request.
    auto query = client().from(QStringLiteral("custom_words"));
    query.select(kCustomColumns).order(QStringLiteral("word"), true, false);
    co_return co_await readRows<CustomWord>(std::move(query));
}

QCoro::Task<SupabaseQueries::Entries<TarkunWord>> SupabaseQueries::getTarkunWords(qint64 offset, qint64 count)
{
    auto query = client().from(QStringLiteral("tarkun_dozazo"));
    // The window ends at offset + count - 1, so offset 100 with count 50 asks for rows 100 to 149.
    query.select(kTarkunColumns).order(QStringLiteral("word1"), true, false).range(offset, offset + count - 1);
    co_return co_await readRows<TarkunWord>(std::move(query));
}

QCoro::Task<SupabaseQueries::Entries<TarkunWord>> SupabaseQueries::getTarkunWordsByLetter(QString letter, qint64 offset)
{
    auto query = client().from(QStringLiteral("tarkun_dozazo"));
    // Letter reads of this table return up to one hundred rows per page, matched on word1, the
    // same column the page reads order on.
    query.select(kTarkunColumns).ilike(QStringLiteral("word1"), letter + QLatin1Char('%')).order(QStringLiteral("word1"), true, false).range(offset, offset + 99);
    co_return co_await readRows<TarkunWord>(std::move(query));
}

QCoro::Task<SupabaseQueries::Entries<DunhaverWord>> SupabaseQueries::getDunhaverWords(qint64 offset, qint64 count)
{
    auto query = client().from(QStringLiteral("dunhaver_dozazo"));
    query.select(kDunhaverColumns).order(QStringLiteral("word"), true, false).range(offset, offset + count - 1);
    co_return co_await readRows<DunhaverWord>(std::move(query));
}

QCoro::Task<SupabaseQueries::Entries<DunhaverWord>> SupabaseQueries::getDunhaverWordsByLetter(QString letter, qint64 offset)
{
    auto query = client().from(QStringLiteral("dunhaver_dozazo"));
    // One hundred rows per page, matched and ordered on word.
    query.select(kDunhaverColumns).ilike(QStringLiteral("word"), letter + QLatin1Char('%')).order(QStringLiteral("word"), true, false).range(offset, offset + 99);
    co_return co_await readRows<DunhaverWord>(std::move(query));
}

QCoro::Task<SupabaseQueries::Entries<TarkunWord>> SupabaseQueries::getTarkunSavedWords(QStringList ids)
{
    // Returns readSaved's task directly, using the same table and columns as this dictionary's
    // page reads.
    return readSaved<TarkunWord>(QStringLiteral("tarkun_dozazo"), kTarkunColumns, std::move(ids));
}

QCoro::Task<SupabaseQueries::Entries<DunhaverWord>> SupabaseQueries::getDunhaverSavedWords(QStringList ids)
{
    return readSaved<DunhaverWord>(QStringLiteral("dunhaver_dozazo"), kDunhaverColumns, std::move(ids));
}

QCoro::Task<SupabaseQueries::Entries<CustomWord>> SupabaseQueries::getCustomSavedWords(QStringList ids)
{
    return readSaved<CustomWord>(QStringLiteral("custom_words"), kCustomColumns, std::move(ids));
}

QCoro::Task<SupabaseQueries::Entries<Expression>> SupabaseQueries::getSavedExpressions(QStringList ids)
{
    // Expressions are read with every column, as their page and letter reads are.
    return readSaved<Expression>(QStringLiteral("orlevant_alarsh"), QStringLiteral("*"), std::move(ids));
}

QCoro::Task<SupabaseQueries::Entries<Proverb>> SupabaseQueries::getSavedProverbs(QStringList ids)
{
    return readSaved<Proverb>(QStringLiteral("kicanash"), kProverbColumns, std::move(ids));
}

// The procedure of a word search, called with its term prepared; not a coroutine of its
// own, the caller awaits the transport's task.
QCoro::Task<supabase::Rows> SupabaseQueries::searchRows(WordSearch which, QString term)
{
    // Each case sends its own form of the term. The first dictionary's translation search sends it
    // untouched; the other translation searches and the third dictionary's exact search only drop
    // dots and commas.
    switch (which) {
    case WordSearch::TarkunExact:
        return callSearch(QStringLiteral("search_tarkun_word"), tarkunExactTerm(std::move(term)));
    case WordSearch::DunhaverExact:
        return callSearch(QStringLiteral("search_dunhaver_word"), dunhaverExactTerm(std::move(term)));
    case WordSearch::CustomExact:
        return callSearch(QStringLiteral("search_custom_word"), withoutPunctuation(std::move(term)));
    case WordSearch::TarkunTranslations:
        return callSearch(QStringLiteral("search_tarkun_translations"), std::move(term));
    case WordSearch::DunhaverTranslations:
        return callSearch(QStringLiteral("search_dunhaver_translations"), withoutPunctuation(std::move(term)));
    case WordSearch::CustomTranslations:
        return callSearch(QStringLiteral("search_custom_translations"), withoutPunctuation(std::move(term)));
    case WordSearch::TarkunSimilar:
        return callSearch(QStringLiteral("search_tarkun_similar"), tarkunSimilarTerm(std::move(term)));
    case WordSearch::DunhaverSimilar:
        return callSearch(QStringLiteral("search_dunhaver_similar"), otherSimilarTerm(std::move(term)));
    case WordSearch::CustomSimilar:
        return callSearch(QStringLiteral("search_custom_similar"), otherSimilarTerm(std::move(term)));
    }
    // Reached only for a value outside the nine enumerators, since every named case returns.
    throw supabase::SupabaseException("unknown word search");
}

bool SupabaseQueries::isSimilarSearch(WordSearch which)
{
    // True for the three similar searches. This is the flag that mapRows passes on to the types
    // that read tables.
    return which == WordSearch::TarkunSimilar || which == WordSearch::DunhaverSimilar || which == WordSearch::CustomSimilar;
}

template<typename T, typename Out>
Out SupabaseQueries::wordRows(WordSearch which, const supabase::Rows &rows)
{
    // The similar searches' entries always show as not saved (the first dictionary's take
    // their letter from word1).
    return mapRows<T, Out>(rows, isSimilarSearch(which));
}

template<typename T>
QCoro::Task<SupabaseQueries::Entries<T>> SupabaseQueries::searchEntries(WordSearch which, QString term)
{
    // The rows come from searchRows, so the term is prepared exactly as it is for searchWords.
    const supabase::Rows rows = co_await searchRows(which, std::move(term));
    co_return wordRows<T, Entries<T>>(which, rows);
}

SupabaseQueries::Words SupabaseQueries::wordsOf(WordSearch which, const supabase::Rows &rows)
{
    switch (which) {
    case WordSearch::TarkunExact:
    case WordSearch::TarkunTranslations:
    case WordSearch::TarkunSimilar:
        return wordRows<TarkunWord, Words>(which, rows);
    case WordSearch::DunhaverExact:
    case WordSearch::DunhaverTranslations:
    case WordSearch::DunhaverSimilar:
        return wordRows<DunhaverWord, Words>(which, rows);
    case WordSearch::CustomExact:
    case WordSearch::CustomTranslations:
    case WordSearch::CustomSimilar:
        // The third dictionary's cases break to the shared return below, which also serves any
        // value outside the enumerators.
        break;
    }
    return wordRows<CustomWord, Words>(which, rows);
}

QCoro::Task<SupabaseQueries::Words> SupabaseQueries::searchWords(WordSearch which, QString term)
{
    const supabase::Rows rows = co_await searchRows(which, std::move(term));
    co_return wordsOf(which, rows);
}

QCoro::Task<SupabaseQueries::Entries<TarkunWord>> SupabaseQueries::searchTarkunWord(QString term)
{
    return searchEntries<TarkunWord>(WordSearch::TarkunExact, std::move(term));
}

QCoro::Task<SupabaseQueries::Entries<DunhaverWord>> SupabaseQueries::searchDunhaverWord(QString term)
{
    return searchEntries<DunhaverWord>(WordSearch::DunhaverExact, std::move(term));
}

QCoro::Task<SupabaseQueries::Entries<CustomWord>> SupabaseQueries::searchCustomWord(QString term)
{
    return searchEntries<CustomWord>(WordSearch::CustomExact, std::move(term));
}

QCoro::Task<SupabaseQueries::Entries<TarkunWord>> SupabaseQueries::searchTarkunWordBetweenTranslations(QString term)
{
    return searchEntries<TarkunWord>(WordSearch::TarkunTranslations, std::move(term));
}

QCoro::Task<SupabaseQueries::Entries<DunhaverWord>> SupabaseQueries::searchDunhaverWordBetweenTranslations(QString term)
{
    return searchEntries<DunhaverWord>(WordSearch::DunhaverTranslations, std::move(term));
}

QCoro::Task<SupabaseQueries::Entries<CustomWord>> SupabaseQueries::searchCustomWordBetweenTranslations(QString term)
{
    return searchEntries<CustomWord>(WordSearch::CustomTranslations, std::move(term));
}

QCoro::Task<SupabaseQueries::Entries<TarkunWord>> SupabaseQueries::searchTarkunSimilarWords(QString term)
{
    return searchEntries<TarkunWord>(WordSearch::TarkunSimilar, std::move(term));
}

QCoro::Task<SupabaseQueries::Entries<DunhaverWord>> SupabaseQueries::searchDunhaverSimilarWords(QString term)
{
    return searchEntries<DunhaverWord>(WordSearch::DunhaverSimilar, std::move(term));
}

QCoro::Task<SupabaseQueries::Entries<CustomWord>> SupabaseQueries::searchCustomSimilarWords(QString term)
{
    return searchEntries<CustomWord>(WordSearch::CustomSimilar, std::move(term));
}

QCoro::Task<QList<Verse>> SupabaseQueries::searchQuranicVerses(QString term)
{
    // The term is trimmed before the call and gets no other preparation.
    const supabase::Rows rows = co_await callSearch(QStringLiteral("search_quran"), term.trimmed());
    QList<Verse> verses;
    verses.reserve(rows.size());
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const models::RowView row(rows, r);
        // Each verse reads "text" as a required column and "reference" as an optional one.
        verses.append(Verse{models::requiredText(row, QStringLiteral("text")), models::optionalText(row, QStringLiteral("reference"))});
    }
    co_return verses;
}

QCoro::Task<QList<DictEntry>> SupabaseQueries::searchByRussianLabel(QString label)
{
    QVariantMap params;
    // The label goes out as given, without trimming or lowering its case.
    params.insert(QStringLiteral("label"), label);
    const supabase::Rows rows = co_await client().rpcRows(QStringLiteral("search_by_russian_label"), std::move(params));
    QList<DictEntry> entries;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const models::RowView row(rows, r);
        DictEntry entry;
        entry.id = models::rowId(row);
        entry.ru = models::textOrEmpty(row, QStringLiteral("translation"));
        entry.che = models::textOrEmpty(row, QStringLiteral("word"));
        // A score of 0 and the label that was sent are starting values. searchCandidates sets both
        // again for each entry it keeps.
        entry.relevanceScore = 0;
        entry.matchedLabel = label;
        entries.append(entry);
    }
    co_return entries;
}

QCoro::Task<QList<DictEntry>> SupabaseQueries::searchCandidates(QList<VisionLabel> labels)
{
    QList<qint64> order; // ids in the order they were first added
    QHash<qint64, DictEntry> candidates;
    // Labels are looked up one at a time, and each lookup is awaited before the next one starts.
    for (const VisionLabel &label : labels) {
        const QList<DictEntry> found = co_await searchByRussianLabel(label.text);
        const QString labelText = label.text.toLower();
        for (const DictEntry &entry : found) {
            // The label's own score is kept when the entry's Russian text contains the label,
            // ignoring case, and halved otherwise. A label scored 0.8 gives 0.8 to a matching
            // entry and 0.4 to any other.
            const double score = label.score * (entry.ru.toLower().contains(labelText) ? 1.0 : 0.5);
            auto it = candidates.find(entry.id);
            // An id already held is replaced only by a strictly higher score, so on a tie the
            // earlier label's match stays.
            if (it != candidates.end() && !(score > it->relevanceScore))
                continue;
            DictEntry candidate = entry;
            candidate.relevanceScore = score;
            candidate.matchedLabel = label.text;
            // Only a new id joins order, so a replaced candidate keeps the place it first had.
            if (it == candidates.end())
                order.append(entry.id);
            candidates.insert(entry.id, candidate);
        }
    }
    QList<DictEntry> ranked;
    for (qint64 id : std::as_const(order))
        ranked.append(candidates.value(id));
    // The stable sort puts higher scores first and keeps equal scores in first-seen order. mid
    // then keeps at most twenty, or fewer when there are fewer candidates.
    std::stable_sort(ranked.begin(), ranked.end(), [](const DictEntry &a, const DictEntry &b) { return a.relevanceScore > b.relevanceScore; });
    co_return ranked.mid(0, 20);
}
