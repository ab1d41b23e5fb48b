#include "backend/dictionary/matching.h"

#include <QRegularExpression>
#include <QSet>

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

QString fold(const QString &text)
{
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

int maxDistance(const QString &term)
{
    return term.size() <= 4 ? 1 : 2;
}

int editDistance(const QString &a, const QString &b, int limit)
{
    const int n = int(a.size());
    const int m = int(b.size());
    if (std::abs(n - m) > limit)
        return limit + 1;
    std::vector<int> previous(m + 1), current(m + 1);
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

bool holdsWholeWord(const QString &text, const QString &word)
{
    if (word.isEmpty())
        return false;
    for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
        const qsizetype end = at + word.size();
        const bool startsWord = at == 0 || !text.at(at - 1).isLetter();
        const bool endsWord = end >= text.size() || !text.at(end).isLetter();
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

} // namespace backend::dictionary
