/*
 * Turns dictionary HTML and plain text into Qt rich text in which only markup built here is
 * interpreted. sanitizeHtml scans the input with one regular expression for comments, tags and
 * entities. It escapes every run of text between them and writes allowed tags back bare.
 * highlightedHtml splits that output again, decodes entities into the text a reader sees, searches
 * for the term there and escapes each run again around bold marks. The plain-text helpers share
 * mark, which escapes the text, turns newlines into <br> and wraps the result in a pre-wrap span.
 */
#include "lib/dictionnaries/widgets/rich_text.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <vector>

namespace rich_text {

namespace {

// Formatting that cannot reach anything outside the text.
const QSet<QString> &allowedTags()
{
    // A function-local static is built on the first call and shared by every later sanitizeHtml
    // call. The names are lowercase because sanitizeHtml lowers each tag before it looks it up.
    static const QSet<QString> tags{
        QStringLiteral("b"),  QStringLiteral("strong"), QStringLiteral("i"),     QStringLiteral("em"),
        QStringLiteral("u"),  QStringLiteral("s"),      QStringLiteral("sub"),   QStringLiteral("sup"),
        QStringLiteral("small"), QStringLiteral("big"), QStringLiteral("br"),    QStringLiteral("p"),
        QStringLiteral("div"), QStringLiteral("span"),  QStringLiteral("ul"),    QStringLiteral("ol"),
        QStringLiteral("li"), QStringLiteral("code"),   QStringLiteral("tt"),
    };
    return tags;
}

// Elements dropped together with everything inside them.
bool dropsContent(const QString &tag)
{
    // These six elements are checked before the allow list, so their opening tag starts skipping
    // their content rather than only dropping the tag.
    return tag == QLatin1String("script") || tag == QLatin1String("style") || tag == QLatin1String("head")
        || tag == QLatin1String("title") || tag == QLatin1String("object") || tag == QLatin1String("iframe");
}

bool isVoid(const QString &tag)
{
    // Only br is treated as void, and it is always written back as a plain <br>, whether the
    // source wrote <br>, </br> or <br/>.
    return tag == QLatin1String("br");
}

// Entities the rich-text engine understands; anything else shows its ampersand.
bool isSafeEntity(const QString &entity)
{
    // Numeric entities are limited by their number of digits, not by their value. For example,
    // &#9999999; passes here, and decodeEntity later turns out-of-range codes into U+FFFD.
    static const QRegularExpression numeric(QStringLiteral("^&#([0-9]{1,7}|[xX][0-9a-fA-F]{1,6});$"));
    static const QSet<QString> named{
        QStringLiteral("&amp;"),  QStringLiteral("&lt;"),    QStringLiteral("&gt;"),   QStringLiteral("&quot;"),
        QStringLiteral("&apos;"), QStringLiteral("&nbsp;"),  QStringLiteral("&mdash;"), QStringLiteral("&ndash;"),
        QStringLiteral("&laquo;"), QStringLiteral("&raquo;"), QStringLiteral("&hellip;"), QStringLiteral("&shy;"),
    };
    return named.contains(entity) || numeric.match(entity).hasMatch();
}

QString escapeKeepingBlanks(const QString &text)
{
    // Escaping comes first, so the <br> added next is the only markup: "a<b\nc" becomes
    // "a&lt;b<br>c".
    QString out = text.toHtmlEscaped();
    out.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return out;
}

QString mark(const QString &text, const QString &term, const QString &openTag, const QString &closeTag)
{
    QString body;
    if (term.isEmpty()) {
        body = escapeKeepingBlanks(text);
    } else {
        // Each search restarts after the previous occurrence, so occurrences never overlap: the
        // term "aa" in "aaa" marks only the first two letters.
        qsizetype from = 0;
        while (from <= text.size()) {
            const qsizetype at = text.indexOf(term, from, Qt::CaseInsensitive);
            if (at < 0)
                break;
            body += escapeKeepingBlanks(text.mid(from, at - from));
            // The marked slice is taken from the text, not from the term, so the original casing
            // stays: the term "cat" in "Cat" gives <b>Cat</b>.
            body += openTag + escapeKeepingBlanks(text.mid(at, term.size())) + closeTag;
            from = at + term.size();
        }
        // This is what follows the last occurrence, or the whole text when there is none.
        body += escapeKeepingBlanks(text.mid(from));
    }
    // The rich-text engine would fold runs of blanks; the shown text keeps them.
    return QStringLiteral("<span style=\"white-space:pre-wrap\">") + body + QStringLiteral("</span>");
}

} // namespace

// Tokens are consumed from left to right. The text between two tokens is escaped and kept unless
// an element's content is being skipped. For example, "<p onclick=x>A<img src=y></p>" gives
// "<p>A</p>": the attribute goes, img is not allowed, and the text A is kept.
QString sanitizeHtml(const QString &html)
{
    // A tag: "<" right before an optional "/" and a name, then anything up to ">"
    // without another "<". A "<" followed by a blank is text ("a < b").
    static const QRegularExpression token(
        QStringLiteral("<!--.*?-->|<(/?)([A-Za-z][A-Za-z0-9]*)\\b[^<>]*?(/?)\\s*>|&[#A-Za-z0-9]+;"),
        QRegularExpression::DotMatchesEverythingOption);
    QString out;
    out.reserve(html.size());
    QString skippingUntil; // the element whose content is being dropped
    qsizetype from = 0;
    auto it = token.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // While content is being skipped, the text before the token is not copied. from still
        // advances, so that text is never written later either.
        if (skippingUntil.isEmpty())
            out += html.mid(from, m.capturedStart() - from).toHtmlEscaped();
        from = m.capturedEnd();
        const QString whole = m.captured(0);
        // A closed comment is matched as one token, so tags inside it are never seen. It is
        // dropped even while content is being skipped.
        if (whole.startsWith(QLatin1String("<!--")))
            continue;
        if (whole.startsWith(QLatin1Char('&'))) {
            if (skippingUntil.isEmpty())
                out += isSafeEntity(whole) ? whole : whole.toHtmlEscaped();
            continue;
        }
        const bool closing = !m.captured(1).isEmpty();
        const QString tag = m.captured(2).toLower();
        if (!skippingUntil.isEmpty()) {
            // Only a closing tag with the skipped element's name ends the skip, and every other
            // tag is ignored. The first closing tag of that name therefore ends the skip, even
            // after a nested opening tag of the same element.
            if (closing && tag == skippingUntil)
                skippingUntil.clear();
            continue;
        }
        if (dropsContent(tag)) {
            // A self-closing form such as <script/> has no content to skip, and a stray closing
            // tag starts nothing.
            if (!closing && m.captured(3).isEmpty())
                skippingUntil = tag;
            continue;
        }
        if (!allowedTags().contains(tag))
            continue; // links, images and anything unknown: the tag goes, its text stays
        // An allowed tag is rebuilt from its lowercase name alone, so every attribute is lost: <B
        // class=x> becomes <b>.
        if (isVoid(tag))
            out += QStringLiteral("<br>");
        else
            out += (closing ? QStringLiteral("</") : QStringLiteral("<")) + tag + QLatin1Char('>');
    }
    // Text after the last token is kept only when no element is left open, so an unclosed <script>
    // swallows the rest of the input.
    if (skippingUntil.isEmpty())
        out += html.mid(from).toHtmlEscaped();
    return out;
}

QString highlighted(const QString &text, const QString &term)
{
    return mark(text, term, QStringLiteral("<b>"), QStringLiteral("</b>"));
}

namespace {

// The character an entity that sanitizeHtml keeps stands for.
QString decodeEntity(const QString &entity)
{
    // Maps each named entity that isSafeEntity accepts to its character.
    static const QHash<QString, QString> named{
        {QStringLiteral("&amp;"), QStringLiteral("&")},        {QStringLiteral("&lt;"), QStringLiteral("<")},
        {QStringLiteral("&gt;"), QStringLiteral(">")},         {QStringLiteral("&quot;"), QStringLiteral("\"")},
        {QStringLiteral("&apos;"), QStringLiteral("'")},       {QStringLiteral("&nbsp;"), QString(QChar(0x00A0))},
        {QStringLiteral("&mdash;"), QString(QChar(0x2014))},   {QStringLiteral("&ndash;"), QString(QChar(0x2013))},
        {QStringLiteral("&laquo;"), QString(QChar(0x00AB))},   {QStringLiteral("&raquo;"), QString(QChar(0x00BB))},
        {QStringLiteral("&hellip;"), QString(QChar(0x2026))},  {QStringLiteral("&shy;"), QString(QChar(0x00AD))},
    };
    if (const auto it = named.constFind(entity); it != named.constEnd())
        return *it;
    bool ok = false;
    // Strips the leading "&#" and the trailing ";": "&#x41;" leaves "x41", which is read as hex
    // 41, giving "A". A name that is not in the table fails to parse.
    const QStringView digits = QStringView(entity).mid(2, entity.size() - 3);
    const uint code = digits.startsWith(u'x') || digits.startsWith(u'X') ? digits.mid(1).toUInt(&ok, 16) : digits.toUInt(&ok, 10);
    // Zero, values above the last code point, surrogate halves and unparsed input all become
    // U+FFFD. The result is therefore always one valid character of at most two UTF-16 units.
    if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return QString(QChar(0xFFFD));
    const char32_t c = code;
    return QString::fromUcs4(&c, 1);
}

} // namespace

// Works in three passes. The first splits the input into tag and text pieces while it builds the
// shown string. The second finds the term's matches in the shown string. The third walks the
// pieces again, keeping a position in the shown string, and wraps the parts of each text piece
// that fall inside a match.
QString highlightedHtml(const QString &sanitizedHtml, const QString &term)
{
    if (term.isEmpty())
        return sanitizedHtml;
    // Split into tags and runs of text; the text of each run decoded, so that the term
    // is looked for in what the reader sees.
    struct Piece {
        bool isTag;
        QString source; // a tag as written
        QString text;   // a run's decoded text
    };
    // A looser tokenizer than sanitizeHtml's. It fits that function's output, where every tag is
    // bare and every "<" in the text is already escaped.
    static const QRegularExpression token(QStringLiteral("<[^>]*>|&[#A-Za-z0-9]+;"));
    std::vector<Piece> pieces;
    QString shown;
    const auto addText = [&](const QString &text) {
        if (text.isEmpty())
            return;
        // Adjacent text and entities merge into one run, so "A&amp;B" becomes a single piece whose
        // text is "A&B".
        if (pieces.empty() || pieces.back().isTag)
            pieces.push_back({false, {}, {}});
        pieces.back().text += text;
        shown += text;
    };
    qsizetype from = 0;
    auto it = token.globalMatch(sanitizedHtml);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        addText(sanitizedHtml.mid(from, m.capturedStart() - from));
        from = m.capturedEnd();
        const QString whole = m.captured(0);
        if (whole.startsWith(QLatin1Char('&'))) {
            addText(decodeEntity(whole));
        } else {
            // A line break is a character of the shown text: no match runs across it.
            const QString breaks = whole == QLatin1String("<br>") ? QString(QChar(QChar::LineSeparator)) : QString();
            // Tags other than <br> add nothing to the shown text, so a term can match across
            // <b>...</b>. A <br> adds one line separator, which a term without one cannot match
            // through.
            pieces.push_back({true, whole, breaks});
            shown += breaks;
        }
    }
    addText(sanitizedHtml.mid(from));

    // The marked stretches of the shown text.
    std::vector<std::pair<qsizetype, qsizetype>> marks;
    // Each search restarts where the previous match ended, so matches never overlap and stay in
    // ascending order.
    for (qsizetype at = shown.indexOf(term, 0, Qt::CaseInsensitive); at >= 0;
         at = shown.indexOf(term, at + term.size(), Qt::CaseInsensitive))
        marks.emplace_back(at, at + term.size());

    QString out;
    // The 16 per mark only reserves room: a mark that spans several pieces gets one <b>...</b>
    // pair in each, and appending past the reserve still works.
    out.reserve(sanitizedHtml.size() + 16 * qsizetype(marks.size()));
    qsizetype position = 0; // in the shown text
    std::size_t next = 0;
    for (const Piece &piece : pieces) {
        if (piece.isTag) {
            out += piece.source;
            // Tags are copied as written. Only a <br> moves the position, by its one separator.
            position += piece.text.size();
            continue;
        }
        const qsizetype end = position + piece.text.size();
        qsizetype at = position;
        while (at < end) {
            // Skips the marks that end at or before the current position. Marks and pieces both
            // run from left to right, so next only ever moves forward.
            while (next < marks.size() && marks[next].second <= at)
                ++next;
            // Each step stops at whichever comes first: the end of the piece, the end of the mark
            // it is inside, or the start of the next mark. Example: the piece "abcd" at position 0
            // with the mark [1,3) gives "a", "<b>bc</b>" and "d".
            const bool inside = next < marks.size() && marks[next].first <= at;
            const qsizetype stop = inside ? std::min(end, marks[next].second)
                                          : (next < marks.size() ? std::min(end, marks[next].first) : end);
            // The decoded text is escaped again before output, so no character taken from the data
            // is read as markup.
            const QString part = piece.text.mid(at - position, stop - at).toHtmlEscaped();
            out += inside ? QStringLiteral("<b>") + part + QStringLiteral("</b>") : part;
            at = stop;
        }
        position = end;
    }
    return out;
}

QString highlightedOn(const QString &text, const QString &term, const QString &background)
{
    // The colour is ours (a palette value), never data.
    return mark(text, term, QStringLiteral("<span style=\"font-weight:700; background-color:%1\">").arg(background),
                QStringLiteral("</span>"));
}

QString plainAsRichText(const QString &text)
{
    // An empty term makes mark skip the search, so the tag arguments are never used.
    return mark(text, QString(), QString(), QString());
}

// Works on each UTF-16 unit, so the surrogate halves of characters outside the Basic Multilingual
// Plane pass through unchanged.
QString removeDiacritics(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        // Bare combining marks are dropped, whatever precedes them: "e" followed by U+0301 becomes
        // "e".
        if (u >= 0x0300 && u <= 0x036F)
            continue;
        // Only precomposed Latin letters with a canonical decomposition are split. The script
        // check keeps Cyrillic "й" whole, although it also decomposes canonically. Example: "é"
        // decomposes to "e" plus U+0301, and only "e" is kept.
        if (u >= 0x00C0 && c.script() == QChar::Script_Latin && c.decompositionTag() == QChar::Canonical) {
            // An accented Latin letter: its base letter, without the marks.
            const QString parts = QString(c).normalized(QString::NormalizationForm_D);
            for (QChar p : parts)
                if (p.unicode() < 0x0300 || p.unicode() > 0x036F)
                    out += p;
            continue;
        }
        out += c;
    }
    return out;
}

} // namespace rich_text
