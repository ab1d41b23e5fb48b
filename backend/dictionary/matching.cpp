#include "backend/dictionary/matching.h"

#include <QRegularExpression>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <vector>

namespace backend::dictionary {

namespace {
constexpr QChar kPalochka(0x04CF);

bool isPalochkaVariant(QChar c)
{
    switch (c.unicode()) {
    case 0x04C0: // Ӏ
    case 0x04CF: // ӏ
    case u'I':
    case u'i':
    case u'l':
    case u'1':
    case 0x0406: // І
    case 0x0456: // і
        return true;
    default:
        return false;
    }
}
} // namespace

namespace {
// The lower case of a unit of the ranges the dictionaries are written in (Latin and
// Cyrillic, below U+0530), where one unit always lowers to one unit, as QString's own
// lowering gives it; 0 for any other unit (İ lowers to two units).
char16_t lowerOfCommonUnit(char16_t c)
{
    if (c < 0x80)
        return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    if (c >= 0x0410 && c <= 0x042F) // А to Я
        return char16_t(c + 0x20);
    if (c >= 0x0430 && c <= 0x045F) // а to я, ѐ to џ
        return c;
    if (c >= 0x0530 || c == 0x0130)
        return 0;
    return char16_t(QChar::toLower(char32_t(c)));
}
// Whether a unit of that range is white space.
bool isCommonSpace(char16_t c)
{
    return c == u' ' || (c >= 0x09 && c <= 0x0d) || c == 0x85 || c == 0xa0;
}
} // namespace

QString fold(const QString &text)
{
    // Terms and keys are mostly Latin and Cyrillic: folded in one pass with no lowered
    // copy; anything else goes the general way below, which gives the same.
    {
        QString out(text.size(), Qt::Uninitialized);
        char16_t *const begin = reinterpret_cast<char16_t *>(out.data());
        char16_t *at = begin;
        bool pendingBlank = false;
        bool common = true;
        for (const QChar unit : text) {
            const char16_t c = lowerOfCommonUnit(unit.unicode());
            if (!c && unit.unicode() != 0) {
                common = false;
                break;
            }
            if (isCommonSpace(c)) {
                pendingBlank = at != begin;
                continue;
            }
            if (pendingBlank) {
                *at++ = u' ';
                pendingBlank = false;
            }
            *at++ = isPalochkaVariant(QChar(c)) ? kPalochka.unicode() : c;
        }
        if (common) {
            out.truncate(at - begin);
            return out;
        }
    }
    const QString lower = text.toLower();
    QString out;
    out.reserve(lower.size());
    bool pendingBlank = false;
    for (QChar c : lower) {
        if (c.isSpace()) {
            pendingBlank = !out.isEmpty();
            continue;
        }
        if (pendingBlank) {
            out.append(u' ');
            pendingBlank = false;
        }
        out.append(isPalochkaVariant(c) ? kPalochka : c);
    }
    return out;
}

QString stripMarkup(const QString &html)
{
    static const QRegularExpression markup(QStringLiteral("<[^>]*>|&[^;\\s]+;"));
    QString text = html;
    text.replace(markup, QStringLiteral(" "));
    return text;
}

QString headwordKey(const QString &headword)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]*>|\\^"));
    static const QRegularExpression parenthesised(QStringLiteral("\\(.*?\\)"));
    // A homonym number closes a word ("ала2"); a 1 inside a word is a palochka.
    static const QRegularExpression homonym(QStringLiteral("(?<=\\p{L})[1-9]+(?![\\p{L}\\d])"));
    QString key = headword;
    key.remove(tags);
    key.remove(parenthesised);
    key.remove(homonym);
    return fold(key);
}

QString translationText(const QString &html)
{
    return fold(stripMarkup(html));
}

QString searchTerm(const QString &term)
{
    QString folded = fold(term.left(kMaxTermLength * 4));
    if (folded.size() > kMaxTermLength)
        folded = folded.left(kMaxTermLength).trimmed();
    return folded;
}

QString cleanTerm(const QString &term)
{
    // Most terms hold nothing to drop: they are given back as they are, with no copy.
    const bool clean = std::none_of(term.cbegin(), term.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x20 || (u >= 0x7f && u <= 0x9f) || c.isSurrogate();
    });
    if (clean)
        return term;
    QString cleaned;
    cleaned.reserve(term.size());
    for (qsizetype i = 0; i < term.size(); ++i) {
        const QChar c = term.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 < term.size() && term.at(i + 1).isLowSurrogate()) {
                cleaned.append(c);
                cleaned.append(term.at(++i));
            }
            continue;
        }
        if (c.isLowSurrogate())
            continue;
        if (c.category() == QChar::Other_Control) {
            if (c.isSpace())
                cleaned.append(QLatin1Char(' '));
            continue;
        }
        cleaned.append(c);
    }
    return cleaned;
}

int maxDistance(const QString &term)
{
    return term.size() <= 4 ? 1 : 2;
}

int editDistance(QStringView a, QStringView b, int limit)
{
    const int n = int(a.size());
    const int m = int(b.size());
    if (std::abs(n - m) > limit)
        return limit + 1;
    // Called for every candidate key of a similar-word search: rows of a key's length
    // live on the stack.
    QVarLengthArray<int, 192> rows(2 * (m + 1));
    int *previous = rows.data();
    int *current = previous + m + 1;
    for (int j = 0; j <= m; ++j)
        previous[j] = j;
    for (int i = 1; i <= n; ++i) {
        current[0] = i;
        int rowMin = current[0];
        for (int j = 1; j <= m; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            rowMin = std::min(rowMin, current[j]);
        }
        if (rowMin > limit)
            return limit + 1;
        std::swap(previous, current);
    }
    return std::min(previous[m], limit + 1);
}

QStringList deletionVariants(const QString &text, int depth)
{
    QSet<QString> seen{text};
    QStringList out{text};
    QStringList frontier{text};
    for (int level = 0; level < depth; ++level) {
        QStringList next;
        for (const QString &t : frontier) {
            for (int i = 0; i < t.size(); ++i) {
                QString shorter = t;
                shorter.remove(i, 1);
                if (shorter.isEmpty() || seen.contains(shorter))
                    continue;
                seen.insert(shorter);
                out.append(shorter);
                next.append(shorter);
            }
        }
        frontier = std::move(next);
    }
    return out;
}

namespace {
// A piece's units, or 0 when the piece is not one whole character or two.
quint32 pieceKey(QChar a)
{
    return a.isNull() || a.isSurrogate() ? 0 : a.unicode();
}
quint32 pieceKey(QChar a, QChar b)
{
    const bool bothWhole = !a.isNull() && !b.isNull() && !a.isSurrogate() && !b.isSurrogate();
    const bool onePair = a.isHighSurrogate() && b.isLowSurrogate();
    // A single unit never reaches 0x10000, so a pair's key never equals a unit's.
    return bothWhole || onePair ? (quint32(a.unicode()) << 16) | b.unicode() : 0;
}
} // namespace

std::optional<quint32> shortPieceKey(const QString &term)
{
    quint32 key = 0;
    if (term.size() == 1)
        key = pieceKey(term.at(0));
    else if (term.size() == 2)
        key = pieceKey(term.at(0), term.at(1));
    if (key == 0)
        return std::nullopt;
    return key;
}

std::vector<quint32> shortPieceKeys(const QString &text)
{
    std::vector<quint32> keys;
    keys.reserve(std::size_t(text.size()) * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (const quint32 one = pieceKey(text.at(i)))
            keys.push_back(one);
        if (i + 1 < text.size()) {
            if (const quint32 two = pieceKey(text.at(i), text.at(i + 1)))
                keys.push_back(two);
        }
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

namespace {
// Whether `word` occurs in `text` with no word character right before or after it.
template<typename WordCharacter>
bool holdsBounded(const QString &text, const QString &word, WordCharacter isWordCharacter)
{
    if (word.isEmpty())
        return false;
    for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
        const qsizetype end = at + word.size();
        const bool startsWord = at == 0 || !isWordCharacter(text.at(at - 1));
        const bool endsWord = end >= text.size() || !isWordCharacter(text.at(end));
        if (startsWord && endsWord)
            return true;
    }
    return false;
}
} // namespace

bool holdsWholeWord(const QString &text, const QString &word)
{
    return holdsBounded(text, word, [](QChar c) { return c.isLetter(); });
}

namespace {
bool isWordCharacter(QChar c)
{
    return c.isLetter() || c.isMark();
}
} // namespace

bool holdsWord(const QString &text, const QString &word)
{
    return holdsBounded(text, word, isWordCharacter);
}

QStringList textWords(const QString &text)
{
    // A word must hold a letter: a run of marks alone is none.
    QStringList words;
    for (qsizetype at = 0; at < text.size();) {
        if (!isWordCharacter(text.at(at))) {
            ++at;
            continue;
        }
        qsizetype end = at;
        bool letter = false;
        while (end < text.size() && isWordCharacter(text.at(end)))
            letter = text.at(end++).isLetter() || letter;
        if (letter)
            words << text.mid(at, end - at);
        at = end;
    }
    return words;
}

} // namespace backend::dictionary
