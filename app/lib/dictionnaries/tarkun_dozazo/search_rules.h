// The rules of the combined word search that need no back end: the script test, the
// closeness order, the removal of entries another list already holds and the spelling
// fallback for the letter pairs written with "й".
#pragma once

#include <QList>
#include <QString>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace search_rules {

// True when the text holds at least one character of the Cyrillic script (the palochka
// letters included).
bool containsCyrillic(const QString &text);

// Levenshtein distance counted on Unicode code points: a character outside the basic
// plane is one character, never two halves of a surrogate pair.
int editDistance(const QString &a, const QString &b);
// The same on texts already split into code points.
int editDistance(const QList<uint> &a, const QList<uint> &b);

// The query with "йа", "йу", "йе", "йуь", "йаь" replaced, in that order, by "я", "ю",
// "е", "юь", "яь"; nothing when the query holds none of the three pairs. Only the
// lower-case pairs count: "Йа" is left as it is.
std::optional<QString> fallbackQuery(const QString &query);

// The text lower-cased as QString::toLower does; a text already in lower case (ASCII and
// the lower-case Cyrillic letters) is given back as it is, without a pass through the
// case tables.
QString lowerCased(const QString &text);

// The sort key of one entry: exact matches first, then by distance to the query.
struct ClosenessKey {
    bool exact;
    int distance;
    bool operator<(const ClosenessKey &other) const
    {
        if (exact != other.exact)
            return exact;
        return !exact && distance < other.distance;
    }
};

// The key of a pure word (already lower-cased by the caller) against the query as
// received.
ClosenessKey closenessKey(const QString &lowerPureWord, const QString &query);
// The same with the query's code points split once for a whole list.
ClosenessKey closenessKey(const QString &lowerPureWord, const QString &query, const QList<uint> &queryCodePoints);

// Puts the entries in closeness order to the query. pureWord(entry) gives the entry's
// pure word; it is lower-cased here. Keys are computed once per entry and the sort is
// stable, so entries of equal key keep their source order.
template<typename T, typename PureWord>
void sortByCloseness(std::vector<T> &entries, const QString &query, PureWord pureWord)
{
    std::vector<std::pair<ClosenessKey, std::size_t>> keys;
    keys.reserve(entries.size());
    const QList<uint> queryCodePoints = query.toUcs4();
    for (std::size_t i = 0; i < entries.size(); ++i)
        keys.emplace_back(closenessKey(lowerCased(pureWord(entries[i])), query, queryCodePoints), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<T> sorted;
    sorted.reserve(entries.size());
    for (const auto &key : keys)
        sorted.push_back(std::move(entries[key.second]));
    entries = std::move(sorted);
}

// True when some entry's lower-cased pure word equals the lower-cased query.
template<typename T, typename PureWord>
bool hasHeadword(const std::vector<T> &entries, const QString &query, PureWord pureWord)
{
    const QString lowerQuery = lowerCased(query);
    return std::any_of(entries.begin(), entries.end(),
                       [&](const T &entry) { return lowerCased(pureWord(entry)) == lowerQuery; });
}

// Removes from `from` every entry for which `against` holds one with the same id and
// the same word text. Entries of different sources may share an id, so both must match.
// The ids of `against` are sorted once; a word text is compared only where an id matches.
template<typename T, typename Id, typename WordText>
void removeDuplicates(std::vector<T> &from, const std::vector<T> &against, Id id, WordText word)
{
    if (from.empty() || against.empty())
        return;
    std::vector<std::pair<qint64, const T *>> held;
    held.reserve(against.size());
    for (const T &entry : against)
        held.emplace_back(qint64(id(entry)), &entry);
    std::sort(held.begin(), held.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    const auto isHeld = [&](const T &entry) {
        const qint64 key = qint64(id(entry));
        auto it = std::lower_bound(held.begin(), held.end(), key, [](const auto &h, qint64 k) { return h.first < k; });
        if (it == held.end() || it->first != key)
            return false;
        const auto text = word(entry);
        for (; it != held.end() && it->first == key; ++it) {
            if (word(*it->second) == text)
                return true;
        }
        return false;
    };
    from.erase(std::remove_if(from.begin(), from.end(), isHeld), from.end());
}

} // namespace search_rules
