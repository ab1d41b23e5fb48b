#include "lib/models/pure_word.h"

#include <QRegularExpression>

namespace models {

namespace {

bool holdsAny(const QString &text, bool (*special)(char16_t))
{
    const char16_t *c = reinterpret_cast<const char16_t *>(text.constData());
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        if (special(c[i]))
            return true;
    }
    return false;
}

bool startsTagOrCaret(char16_t c) { return c == u'<' || c == u'^'; }

// Every character the second pattern could start a match with, and more: a blank is
// anything Qt or the pattern engine might count as one, so no match is ever missed.
bool startsTagDigitGroupOrBlank(char16_t c)
{
    return c <= 0x20 || c == u'<' || c == u'^' || c == u'(' || (c >= u'1' && c <= u'9') || c == 0x85 || c == 0xA0
        || (c >= 0x1680 && QChar(c).isSpace()); // no blank stands between U+00FF and U+1680
}

QString withoutMatches(const QString &text, bool (*special)(char16_t), const QRegularExpression &pattern)
{
    if (!holdsAny(text, special))
        return text;
    QString pure = text;
    return pure.remove(pattern);
}

} // namespace

QString withoutTagsAndCarets(const QString &text)
{
    static const QRegularExpression markup(QStringLiteral("<[^>]*>|\\^"));
    return withoutMatches(text, startsTagOrCaret, markup);
}

QString withoutTagsDigitsGroupsAndBlanks(const QString &text)
{
    static const QRegularExpression markup(QStringLiteral("<[^>]*>|\\^|[1-9]|\\(.*?\\)|\\s"));
    return withoutMatches(text, startsTagDigitGroupOrBlank, markup);
}

} // namespace models
