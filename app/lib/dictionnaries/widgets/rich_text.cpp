#include "lib/dictionnaries/widgets/rich_text.h"

#include <QRegularExpression>
#include <QSet>

namespace rich_text {

namespace {

// Formatting that cannot reach anything outside the text.
const QSet<QString> &allowedTags()
{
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
    return tag == QLatin1String("script") || tag == QLatin1String("style") || tag == QLatin1String("head")
        || tag == QLatin1String("title") || tag == QLatin1String("object") || tag == QLatin1String("iframe");
}

bool isVoid(const QString &tag)
{
    return tag == QLatin1String("br");
}

// Entities the rich-text engine understands; anything else shows its ampersand.
bool isSafeEntity(const QString &entity)
{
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
        qsizetype from = 0;
        while (from <= text.size()) {
            const qsizetype at = text.indexOf(term, from, Qt::CaseInsensitive);
            if (at < 0)
                break;
            body += escapeKeepingBlanks(text.mid(from, at - from));
            body += openTag + escapeKeepingBlanks(text.mid(at, term.size())) + closeTag;
            from = at + term.size();
        }
        body += escapeKeepingBlanks(text.mid(from));
    }
    // The rich-text engine would fold runs of blanks; the shown text keeps them.
    return QStringLiteral("<span style=\"white-space:pre-wrap\">") + body + QStringLiteral("</span>");
}

} // namespace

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
        if (skippingUntil.isEmpty())
            out += html.mid(from, m.capturedStart() - from).toHtmlEscaped();
        from = m.capturedEnd();
        const QString whole = m.captured(0);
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
            if (closing && tag == skippingUntil)
                skippingUntil.clear();
            continue;
        }
        if (dropsContent(tag)) {
            if (!closing && m.captured(3).isEmpty())
                skippingUntil = tag;
            continue;
        }
        if (!allowedTags().contains(tag))
            continue; // links, images and anything unknown: the tag goes, its text stays
        if (isVoid(tag))
            out += QStringLiteral("<br>");
        else
            out += (closing ? QStringLiteral("</") : QStringLiteral("<")) + tag + QLatin1Char('>');
    }
    if (skippingUntil.isEmpty())
        out += html.mid(from).toHtmlEscaped();
    return out;
}

QString highlighted(const QString &text, const QString &term)
{
    return mark(text, term, QStringLiteral("<b>"), QStringLiteral("</b>"));
}

QString highlightedOn(const QString &text, const QString &term, const QString &background)
{
    // The colour is ours (a palette value), never data.
    return mark(text, term, QStringLiteral("<span style=\"font-weight:700; background-color:%1\">").arg(background),
                QStringLiteral("</span>"));
}

QString plainAsRichText(const QString &text)
{
    return mark(text, QString(), QString(), QString());
}

QString removeDiacritics(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (u >= 0x0300 && u <= 0x036F)
            continue;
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
