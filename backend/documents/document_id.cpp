/*
 * Checks a candidate document id against each rule in turn and returns the text of the first rule
 * it breaks, or nothing when it breaks none.
 */
#include "backend/documents/document_id.h"

namespace backend::documents {

std::optional<QString> documentIdProblem(const QString &id)
{
    if (id.isEmpty())
        return QStringLiteral("empty path segment");
    if (id == QLatin1String(".") || id == QLatin1String(".."))
        return QStringLiteral("path segment \"%1\" is not allowed").arg(id);
    if (id.contains(QLatin1Char('/')))
        return QStringLiteral("an id may not hold \"/\"");
    // Each UTF-16 unit becomes at least one UTF-8 byte, so an id with too many units is refused
    // before it is encoded.
    if (id.size() > kMaxDocumentIdBytes || id.toUtf8().size() > kMaxDocumentIdBytes)
        return QStringLiteral("path segment too long");
    // The length test lets "____" pass, because its leading and trailing pairs overlap, while
    // "__a__" is refused.
    if (id.size() > 4 && id.startsWith(QLatin1String("__")) && id.endsWith(QLatin1String("__")))
        return QStringLiteral("reserved id \"%1\"").arg(id);
    for (qsizetype i = 0; i < id.size(); ++i) {
        const QChar c = id.at(i);
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("control character in a path");
        // Surrogates must come in high-then-low pairs, so a lone high surrogate at the end is
        // refused here.
        if (c.isHighSurrogate() && !(i + 1 < id.size() && id.at(i + 1).isLowSurrogate()))
            return QStringLiteral("half of a character in a path");
        if (c.isLowSurrogate() && !(i > 0 && id.at(i - 1).isHighSurrogate()))
            return QStringLiteral("half of a character in a path");
    }
    return std::nullopt;
}

} // namespace backend::documents
