// Text of the entry cards as Qt rich text: dictionary HTML kept to a few harmless tags,
// and plain text with every occurrence of a term drawn bold. Every piece of data that
// goes into the result is escaped, so only the markup made here is ever interpreted.
#pragma once

#include <QString>

namespace rich_text {

// The translation's HTML with only the allowed formatting tags, re-written without any
// attribute. Links lose their tag (their text stays); images, style and script
// elements, comments and every other tag are dropped; text and stray "<", ">" and "&"
// are escaped. Nothing in the result can name an outside resource.
QString sanitizeHtml(const QString &html);

// The text escaped, each case-insensitive occurrence of the term (from left to right,
// without overlap) inside <b>...</b>; line breaks become <br>. An empty term marks
// nothing. The result is always rich text, with blanks kept as they are.
QString highlighted(const QString &text, const QString &term);

// Rich text made by sanitizeHtml with each case-insensitive occurrence of the term in
// its shown text (from left to right, without overlap, across tags too) drawn bold;
// its tags, entities and blanks stay as they were, so it reads exactly as without
// the term. An empty term marks nothing.
QString highlightedHtml(const QString &sanitizedHtml, const QString &term);

// Same, the marked occurrences drawn on the given background (a CSS colour).
QString highlightedOn(const QString &text, const QString &term, const QString &background);

// Plain text as rich text: escaped, blanks and line breaks kept.
QString plainAsRichText(const QString &text);

// The text without combining marks (U+0300 to U+036F) and with accented Latin letters
// replaced by their base letters. Letters of other scripts stay whole: Cyrillic "й"
// and "ё" are letters of their own and are never decomposed.
QString removeDiacritics(const QString &text);

} // namespace rich_text
