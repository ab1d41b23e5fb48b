/*
 * Back-end-free rules of the word search. containsCyrillic tests the script per code point.
 * distance is a one-row Levenshtein computed over any character type. closenessKey picks between
 * comparing UTF-16 units directly and comparing decoded code points. fallbackQuery rewrites the
 * "й" pairs, and lowerCased skips toLower for text that is already lower case.
 */
#include "lib/dictionnaries/tarkun_dozazo/search_rules.h"

#include <QChar>

#include <algorithm>
#include <vector>

namespace search_rules {

bool containsCyrillic(const QString &text)
{
    // Decoding to UCS-4 lets a character outside the basic plane be tested as one code point, not
    // as two surrogate halves.
    const QList<uint> codePoints = text.toUcs4();
    return std::any_of(codePoints.begin(), codePoints.end(),
                       [](uint c) { return QChar::script(c) == QChar::Script_Cyrillic; });
}

int editDistance(const QString &a, const QString &b)
{
    return editDistance(a.toUcs4(), b.toUcs4());
}

namespace {

// One row of the classic table is enough; a short word's row lives on the stack.
template<typename C>
int distance(const C *s, qsizetype sn, const C *t, qsizetype tn)
{
    // An empty side costs the other side's length, e.g. "" against "abc" gives 3, and this needs
    // no row.
    if (sn == 0)
        return int(tn);
    if (tn == 0)
        return int(sn);
    // A row for a t of up to 64 characters lives on the stack; a longer t allocates tn + 1 ints on
    // the heap.
    constexpr qsizetype kOnStack = 64;
    // Zeroed for the compiler only, which cannot see that row[0..tn] is written before it is read.
    int stack[kOnStack + 1] = {};
    std::vector<int> heap;
    int *row = stack;
    if (tn > kOnStack) {
        heap.resize(std::size_t(tn) + 1);
        row = heap.data();
    }
    // The first row is the cost of turning an empty prefix of s into t's first j characters, which
    // is j.
    for (qsizetype j = 0; j <= tn; ++j)
        row[j] = int(j);
    for (qsizetype i = 0; i < sn; ++i) {
        // diagonal keeps the previous row's value at j before it is overwritten; row[0] becomes
        // the cost of deleting i + 1 characters of s.
        int diagonal = row[0];
        row[0] = int(i) + 1;
        for (qsizetype j = 0; j < tn; ++j) {
            const int above = row[j + 1];
            const int substitution = diagonal + (s[i] == t[j] ? 0 : 1);
            // The cell is the cheapest of a deletion, an insertion and a substitution (free on
            // equal characters). Trace "ab" against "b": the row goes [0,1], then [1,1], then
            // [2,1], giving 1.
            row[j + 1] = std::min({above + 1, row[j] + 1, substitution});
            diagonal = above;
        }
    }
    return row[tn];
}

// Any surrogate unit counts, paired or lone.
bool hasSurrogates(const QString &text)
{
    const QChar *c = text.constData();
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        if (c[i].isSurrogate())
            return true;
    }
    return false;
}

} // namespace

int editDistance(const QList<uint> &s, const QList<uint> &t)
{
    return distance(s.constData(), s.size(), t.constData(), t.size());
}

std::optional<QString> fallbackQuery(const QString &query)
{
    static const QString ya = QStringLiteral("йа");
    static const QString yu = QStringLiteral("йу");
    static const QString ye = QStringLiteral("йе");
    // With none of the three pairs there is nothing to rewrite, and the caller gets no second
    // query.
    if (!query.contains(ya) && !query.contains(yu) && !query.contains(ye))
        return std::nullopt;
    // Replacements run in the listed order on a copy, e.g. "бийу" becomes "бию".
    QString q2 = query;
    q2.replace(ya, QStringLiteral("я"));
    q2.replace(yu, QStringLiteral("ю"));
    q2.replace(ye, QStringLiteral("е"));
    q2.replace(QStringLiteral("йуь"), QStringLiteral("юь"));
    q2.replace(QStringLiteral("йаь"), QStringLiteral("яь"));
    return q2;
}

QString lowerCased(const QString &text)
{
    const char16_t *c = reinterpret_cast<const char16_t *>(text.constData());
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        const char16_t u = c[i];
        // A unit counts as lower case when it is ASCII other than A–Z, lies in U+0430–U+045F, or
        // is U+04CF. Any other unit, e.g. "Д" (U+0414) or a non-ASCII sign, sends the whole text
        // through toLower.
        const bool lower = u < 0x80 ? !(u >= u'A' && u <= u'Z') : (u >= 0x0430 && u <= 0x045F) || u == 0x04CF;
        if (!lower)
            return text.toLower();
    }
    // The QString is implicitly shared, so handing it back copies no characters.
    return text;
}

ClosenessKey closenessKey(const QString &lowerPureWord, const QString &query)
{
    return closenessKey(lowerPureWord, query, query.toUcs4());
}

ClosenessKey closenessKey(const QString &lowerPureWord, const QString &query, const QList<uint> &queryCodePoints)
{
    // Only an exact match yields true, and that key sorts before every non-exact key, whatever its
    // distance.
    if (lowerPureWord == query)
        return {true, 0};
    // Texts without surrogates: their UTF-16 units are their code points (a lone
    // surrogate reads as the replacement character there, so such texts take the long way).
    if (!hasSurrogates(query) && !hasSurrogates(lowerPureWord))
        return {false, distance(reinterpret_cast<const char16_t *>(lowerPureWord.constData()), lowerPureWord.size(),
                                reinterpret_cast<const char16_t *>(query.constData()), query.size())};
    // Here the pure word is decoded, but the query's code points come from the caller, who split
    // them once for the whole list.
    return {false, editDistance(lowerPureWord.toUcs4(), queryCodePoints)};
}

} // namespace search_rules
