/*
 * Splits a text at paragraph separators and wraps each non-empty paragraph in FSI … PDI. While it
 * copies a paragraph, it keeps a stack of the embeddings and isolates that are still open, so that
 * whatever the paragraph leaves open is closed before the wrapper ends. hasDirectionalContent acts
 * as a gate: a text with no right-to-left letter and no direction control is returned as it is,
 * after a single scan. isolatedLine keeps a trailing elision ellipsis outside the wrapper.
 */
#include "lib/core/utils/bidi_isolation.h"

#include <QList>

namespace {

// Embeddings and overrides are closed by PDF; isolates are closed by PDI.
constexpr char16_t kLre = 0x202A, kRle = 0x202B, kPdf = 0x202C, kLro = 0x202D, kRlo = 0x202E;
constexpr char16_t kLri = 0x2066, kRli = 0x2067, kFsi = 0x2068, kPdi = 0x2069;

bool isParagraphEnd(char16_t c)
{
    // These are the bidirectional paragraph separators. Direction state never crosses them, so
    // each paragraph gets its own wrapper.
    return c == u'\n' || c == u'\r' || c == 0x1C || c == 0x1D || c == 0x1E || c == 0x85 || c == 0x2029;
}

// One paragraph, closed and wrapped.
void appendIsolated(QString &out, QStringView paragraph)
{
    // What the paragraph has opened and not closed yet: true for an isolate.
    QList<bool> open;
    out += QChar(kFsi);
    for (const QChar ch : paragraph) {
        const char16_t c = ch.unicode();
        switch (c) {
        case kLre:
        case kRle:
        case kLro:
        case kRlo:
            open.append(false);
            break;
        case kPdf:
            // Ends the last embedding, never an isolate around it.
            if (!open.isEmpty() && !open.last())
                open.removeLast();
            break;
        case kLri:
        case kRli:
        case kFsi:
            open.append(true);
            break;
        case kPdi: {
            // Pops the nearest open isolate together with every embedding opened after it. With
            // open = [false, true, false], a PDI resizes it to 1.
            const qsizetype isolate = open.lastIndexOf(true);
            if (isolate < 0)
                continue; // matches nothing the paragraph opened: dropped
            open.resize(isolate);
            break;
        }
        default:
            break;
        }
        out += ch;
    }
    // Closes in reverse opening order, innermost first. With open = [true, false], it appends PDF
    // and then PDI.
    for (qsizetype i = open.size(); i-- > 0;)
        out += QChar(open[i] ? kPdi : kPdf);
    out += QChar(kPdi);
}

} // namespace

bool hasDirectionalContent(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        // Joins a surrogate pair so that a right-to-left letter outside the BMP is classified as
        // one code point. A lone surrogate is classified on its own.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        switch (QChar::direction(c)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirLRE:
        case QChar::DirRLE:
        case QChar::DirLRO:
        case QChar::DirRLO:
        case QChar::DirPDF:
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
        case QChar::DirPDI:
            return true;
        default:
            break;
        }
    }
    return false;
}

QString isolatedText(const QString &text)
{
    if (!hasDirectionalContent(text))
        return text;
    QString out;
    out.reserve(text.size() + 8);
    qsizetype start = 0;
    // The index runs up to size() inclusive, so the last paragraph, which has no separator after
    // it, is flushed at i == size().
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isParagraphEnd(text.at(i).unicode()))
            continue;
        // An empty paragraph (a leading separator, or two in a row) gets no wrapper.
        if (i > start)
            appendIsolated(out, QStringView(text).mid(start, i - start));
        if (i < text.size())
            out += text.at(i);
        start = i + 1;
    }
    return out;
}

QString isolatedLine(const QString &line, bool elided)
{
    constexpr char16_t kEllipsis = 0x2026;
    // The ellipsis is chopped off before isolation and added back after the closing PDI.
    if (elided && line.endsWith(QChar(kEllipsis)))
        return isolatedText(line.chopped(1)) + QChar(kEllipsis);
    return isolatedText(line);
}
