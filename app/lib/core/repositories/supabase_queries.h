// The only reader of the dictionaries: page and letter reads, saved-item reads, the
// searches and the scanner's look-ups, each turning rows into entries. Failures (the
// client's, or a row that cannot become an entry) reach the caller as the task's error.
#pragma once

#include "lib/models/custom_word.h"
#include "lib/models/dunhaver_word.h"
#include "lib/models/expression.h"
#include "lib/models/proverb.h"
#include "lib/models/tarkun_word.h"
#include "lib/models/verse.h"
#include "packages/supabase/supabase_client.h"
#include "lib/object_scanner/models/dict_entry.h"
#include "lib/object_scanner/models/vision_label.h"

#include <QList>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

class SupabaseQueries {
public:
    template<typename T>
    using Entries = QList<std::shared_ptr<T>>;

    static QCoro::Task<Entries<Proverb>> getProverbs(qint64 offset);
    static QCoro::Task<Entries<Proverb>> getProverbsByLetter(QString letter, qint64 offset);
    static QCoro::Task<Entries<Expression>> getExpressions(qint64 offset);
    static QCoro::Task<Entries<Expression>> getExpressionsByLetter(QString letter, qint64 offset);
    static QCoro::Task<Entries<CustomWord>> getCustomWords();
    static QCoro::Task<Entries<TarkunWord>> getTarkunWords(qint64 offset, qint64 count);
    static QCoro::Task<Entries<TarkunWord>> getTarkunWordsByLetter(QString letter, qint64 offset);
    static QCoro::Task<Entries<DunhaverWord>> getDunhaverWords(qint64 offset, qint64 count);
    static QCoro::Task<Entries<DunhaverWord>> getDunhaverWordsByLetter(QString letter, qint64 offset);

    static QCoro::Task<Entries<TarkunWord>> getTarkunSavedWords(QStringList ids);
    static QCoro::Task<Entries<DunhaverWord>> getDunhaverSavedWords(QStringList ids);
    static QCoro::Task<Entries<CustomWord>> getCustomSavedWords(QStringList ids);
    static QCoro::Task<Entries<Expression>> getSavedExpressions(QStringList ids);
    static QCoro::Task<Entries<Proverb>> getSavedProverbs(QStringList ids);

    static QCoro::Task<Entries<TarkunWord>> searchTarkunWord(QString term);
    static QCoro::Task<Entries<DunhaverWord>> searchDunhaverWord(QString term);
    static QCoro::Task<Entries<CustomWord>> searchCustomWord(QString term);
    static QCoro::Task<Entries<TarkunWord>> searchTarkunWordBetweenTranslations(QString term);
    static QCoro::Task<Entries<DunhaverWord>> searchDunhaverWordBetweenTranslations(QString term);
    static QCoro::Task<Entries<CustomWord>> searchCustomWordBetweenTranslations(QString term);
    static QCoro::Task<Entries<TarkunWord>> searchTarkunSimilarWords(QString term);
    static QCoro::Task<Entries<DunhaverWord>> searchDunhaverSimilarWords(QString term);
    static QCoro::Task<Entries<CustomWord>> searchCustomSimilarWords(QString term);
    static QCoro::Task<QList<Verse>> searchQuranicVerses(QString term);

    // The nine word searches above, each answering with the entries as words in one list
    // (the combined search's own form), made straight from the rows.
    enum class WordSearch {
        TarkunExact,
        DunhaverExact,
        CustomExact,
        TarkunTranslations,
        DunhaverTranslations,
        CustomTranslations,
        TarkunSimilar,
        DunhaverSimilar,
        CustomSimilar,
    };
    using Words = std::vector<std::shared_ptr<Word>>;
    static QCoro::Task<Words> searchWords(WordSearch which, QString term);
    // The same in two halves: the procedure's rows, then the rows as entries (throws
    // when a row cannot become one).
    static QCoro::Task<supabase::Rows> searchRows(WordSearch which, QString term);
    static Words wordsOf(WordSearch which, const supabase::Rows &rows);

    static QCoro::Task<QList<DictEntry>> searchByRussianLabel(QString label);
    // At most 20 candidates, best first; the labels are looked up one after another.
    static QCoro::Task<QList<DictEntry>> searchCandidates(QList<VisionLabel> labels);

    // The term each search sends.
    static QString tarkunExactTerm(QString term);
    static QString dunhaverExactTerm(QString term);
    static QString withoutPunctuation(QString term); // every "." and "," removed
    static QString tarkunSimilarTerm(QString term);
    static QString otherSimilarTerm(QString term);

private:
    // Rows of a word search as entries: the procedure's kind through its builder, the similar
    // searches field by field.
    static bool isSimilarSearch(WordSearch which);
    template<typename T, typename Out>
    static Out wordRows(WordSearch which, const supabase::Rows &rows);
    template<typename T>
    static QCoro::Task<Entries<T>> searchEntries(WordSearch which, QString term);
};
