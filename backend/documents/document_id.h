// The one rule for a document id (one segment of a document path), checked alike by the
// store for every path it is given and by the app wherever a route or a client takes an
// id from outside (a route parameter, an opened push message).
#pragma once

#include <QString>
#include <optional>

namespace backend::documents {

// At most this many bytes of UTF-8, as the hosted store allows.
inline constexpr qsizetype kMaxDocumentIdBytes = 1500;

// Why the text is not a document id, or nothing when it is one. An id is not empty, not
// "." or "..", holds no "/", no control character (NUL, line breaks, ...) and no half of
// a character, is at most kMaxDocumentIdBytes long and is not of the reserved form "__x__".
std::optional<QString> documentIdProblem(const QString &id);

inline bool isValidDocumentId(const QString &id)
{
    return !documentIdProblem(id);
}

} // namespace backend::documents
