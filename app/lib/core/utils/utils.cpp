/*
 * Implements the static helpers: snack-bar messages routed to whatever host the global messenger
 * key holds, two ways of turning HTML into text, and the palochka substitution. htmlTextContent
 * removes comments, invisible elements and tags by regular expression, then decodes entities in
 * one pass. parseHtmlString runs it twice. searchQuery chains placePalotchkInQuery with blank
 * removal.
 */
#include "lib/core/utils/utils.h"

#include "lib/core/utils/globals.h"
#include "packages/localization/localization.h"

#include <QHash>
#include <QRegularExpression>

namespace {

// The text content of one HTML parse: comments and tags removed, entities decoded.
QString htmlTextContent(const QString &html)
{
    // The patterns are static, so each is compiled once. The lazy .*? ends at the first closing
    // marker, so two comments do not swallow the text between them.
    static const QRegularExpression comments(QStringLiteral("<!--.*?-->"), QRegularExpression::DotMatchesEverythingOption);
    // Removes script, style and head elements together with their contents. The back-reference \1
    // requires the closing tag to match the opening one.
    static const QRegularExpression invisible(QStringLiteral("<(script|style|head)\\b[^>]*>.*?</\\1\\s*>"),
                                              QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tags(QStringLiteral("</?[A-Za-z!/][^>]*>"));
    static const QRegularExpression entity(QStringLiteral("&(#[0-9]+|#[xX][0-9A-Fa-f]+|[A-Za-z][A-Za-z0-9]*);"));
    static const QHash<QString, QString> named = {
        {QStringLiteral("amp"), QStringLiteral("&")},       {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},        {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},      {QStringLiteral("nbsp"), QString(QChar(0x00A0))},
        {QStringLiteral("laquo"), QString(QChar(0x00AB))},  {QStringLiteral("raquo"), QString(QChar(0x00BB))},
        {QStringLiteral("ndash"), QString(QChar(0x2013))},  {QStringLiteral("mdash"), QString(QChar(0x2014))},
        {QStringLiteral("hellip"), QString(QChar(0x2026))}, {QStringLiteral("copy"), QString(QChar(0x00A9))},
        {QStringLiteral("reg"), QString(QChar(0x00AE))},    {QStringLiteral("shy"), QString(QChar(0x00AD))},
    };

    QString text = html;
    // Order matters here. If bare tags went first, the text inside scripts and styles would
    // remain.
    text.remove(comments);
    text.remove(invisible);
    text.remove(tags);

    QString out;
    out.reserve(text.size());
    qsizetype last = 0;
    auto it = entity.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Copies the plain text between the previous entity and this one.
        out += QStringView(text).mid(last, m.capturedStart() - last);
        const QString body = m.captured(1);
        QString replacement = m.captured(0); // unknown entities stay as they are
        if (body.startsWith(u'#')) {
            bool ok = false;
            // "&#x41;" is read as hex 0x41, and "&#65;" as decimal 65; both give the same
            // character.
            const uint code = (body.size() > 1 && (body[1] == u'x' || body[1] == u'X')) ? body.mid(2).toUInt(&ok, 16) : body.mid(1).toUInt(&ok, 10);
            // Zero, values past U+10FFFF and surrogate codes cannot stand for one character, so
            // such references stay as written.
            if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
                const char32_t c = code;
                replacement = QString::fromUcs4(&c, 1);
            }
        } else if (const auto n = named.constFind(body); n != named.cend()) {
            replacement = *n;
        }
        out += replacement;
        last = m.capturedEnd();
    }
    // Appends the text after the last entity, or the whole text when there was none.
    out += QStringView(text).mid(last);
    return out;
}

} // namespace

void Utils::_showAppSnackBar(const QString &text, _SnackType type)
{
    auto *host = dynamic_cast<SnackBarHost *>(Globals::scaffoldMessengerKey().currentObject());
    // With no attached object, or one that is not a SnackBarHost, the message is silently dropped.
    if (!host)
        return;
    host->showAppSnackBar(text, type);
}

void Utils::showNoInternetConnectionSnackbar()
{
    showError(localization::tr(QStringLiteral("noInternetConnection")));
}

QString Utils::stripHtmlIfNeeded(const QString &text)
{
    // Each match becomes one blank: "a&amp;b" gives "a b", and "<b>x</b>" gives " x ".
    static const QRegularExpression pattern(QStringLiteral("<[^>]*>|&[^;]+;"));
    QString out = text;
    return out.replace(pattern, QStringLiteral(" "));
}

QString Utils::parseHtmlString(const QString &html)
{
    // The second pass handles escaped markup: "&lt;b&gt;" becomes "<b>" in the first pass and is
    // removed in the second.
    return htmlTextContent(htmlTextContent(html));
}

QString Utils::placePalotchkInString(const QString &text)
{
    QString out = text;
    // Each character is replaced in place through the reference, one for one, so the length never
    // changes.
    for (QChar &c : out)
        if (c == u'l' || c == u'I' || c == u'|' || c == u'1')
            c = QChar(0x04C0);
    return out;
}

QString Utils::placePalotchkInQuery(const QString &text)
{
    bool latin = false;
    // Works by code points, so letters outside the basic plane are judged whole. Non-letters, "l"
    // and "I" decide nothing.
    for (const char32_t c : text.toUcs4()) {
        if (!QChar::isLetter(c) || c == U'l' || c == U'I')
            continue;
        // A single non-Latin letter, such as the "к" in "кIант", is enough to apply the palochka
        // at once.
        if (QChar::script(c) != QChar::Script_Latin)
            return placePalotchkInString(text);
        latin = true;
    }
    // "milk" has Latin letters and stays as typed. "1990" has no deciding letter, so its "1"
    // becomes the palochka.
    return latin ? text : placePalotchkInString(text);
}

QString Utils::searchQuery(const QString &text)
{
    QString query = placePalotchkInQuery(text);
    // Only U+0020 is removed; tabs and other whitespace stay.
    query.remove(QLatin1Char(' '));
    return query;
}

QString Utils::removeHttps(const QString &link)
{
    static const QString scheme = QStringLiteral("https://");
    return link.startsWith(scheme) ? link.mid(scheme.size()) : link;
}
