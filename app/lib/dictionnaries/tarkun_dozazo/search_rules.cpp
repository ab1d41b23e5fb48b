#include "lib/dictionnaries/tarkun_dozazo/search_rules.h"

#include <QChar>

namespace search_rules {

bool containsCyrillic(const QString &text)
{
    const QList<uint> codePoints = text.toUcs4();
    return std::any_of(codePoints.begin(), codePoints.end(),
                       [](uint c) { return QChar::script(c) == QChar::Script_Cyrillic; });
}

int editDistance(const QString &a, const QString &b)
{
    return editDistance(a.toUcs4(), b.toUcs4());
}

int editDistance(const QList<uint> &s, const QList<uint> &t)
{
    if (s.isEmpty())
        return int(t.size());
    if (t.isEmpty())
        return int(s.size());
    // One row of the classic table is enough.
    std::vector<int> row(std::size_t(t.size()) + 1);
    for (std::size_t j = 0; j < row.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 0; i < s.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i) + 1;
        for (qsizetype j = 0; j < t.size(); ++j) {
            const int above = row[std::size_t(j) + 1];
            const int substitution = diagonal + (s[i] == t[j] ? 0 : 1);
            row[std::size_t(j) + 1] = std::min({above + 1, row[std::size_t(j)] + 1, substitution});
            diagonal = above;
        }
    }
    return row.back();
}

std::optional<QString> fallbackQuery(const QString &query)
{
    static const QString ya = QStringLiteral("йа");
    static const QString yu = QStringLiteral("йу");
    static const QString ye = QStringLiteral("йе");
    if (!query.contains(ya) && !query.contains(yu) && !query.contains(ye))
        return std::nullopt;
    QString q2 = query;
    q2.replace(ya, QStringLiteral("я"));
    q2.replace(yu, QStringLiteral("ю"));
    q2.replace(ye, QStringLiteral("е"));
    q2.replace(QStringLiteral("йуь"), QStringLiteral("юь"));
    q2.replace(QStringLiteral("йаь"), QStringLiteral("яь"));
    return q2;
}

ClosenessKey closenessKey(const QString &lowerPureWord, const QString &query)
{
    return closenessKey(lowerPureWord, query, query.toUcs4());
}

ClosenessKey closenessKey(const QString &lowerPureWord, const QString &query, const QList<uint> &queryCodePoints)
{
    if (lowerPureWord == query)
        return {true, 0};
    return {false, editDistance(lowerPureWord.toUcs4(), queryCodePoints)};
}

} // namespace search_rules
