// How the dictionary searches match: every rule that decides what a search term finds
// lives here, so the procedures and the indexes they read agree on one folding.
//
//  - Folding: Unicode lower case, then every way of writing the palochka (Ӏ, ӏ, Latin I
//    or i, l, the digit 1, Ukrainian І or і) becomes "ӏ" (U+04CF). Runs of white space
//    become one blank; the ends are trimmed.
//  - A headword's search key is its folded pure form: markup tags and carets removed,
//    parenthesised parts removed, a homonym number at the end of a word removed.
//  - A translation's search text is the translation with tags and entities replaced by
//    blanks, then folded.
//  - A term is folded like a key, cut to kMaxTermLength characters; a term that is empty
//    after folding finds nothing.
//  - exact: keys holding the term; equal keys first (in list order: headword, id), then
//    keys beginning with the term (by key), then the rest (by what follows the term in
//    the key); at most kExactCap rows.
//  - translations: search texts holding the term, by id; at most kTranslationCap rows.
//  - similar: every key within maxDistance(term) edits (Levenshtein over UTF-16 units) of
//    the term, nearest first, then list order; at most kSimilarCap rows. The keys are
//    walked as a trie in memory (see SimilarIndex), which finds exactly what a check of
//    every key finds.
//  - verses: verse texts holding the term as a whole word (see holdsWord), in book
//    order; at most kVerseCap rows. A term without a letter finds nothing.
//  - Russian label: first-dictionary translations holding the label, those where it
//    stands as a whole word first; at most kLabelCap rows.
// Exact headword searches use B-tree indexes only (the keys, their suffixes), whatever
// the term's length; the verse search likewise, through a table of the words of each
// verse text (textWords). Translation searches of terms of three or
// more characters read a table of the suffixes of the blank-free pieces of the search
// texts, each with the first ids holding it (a term without a blank that begins a
// suffix is held by its rows), and the trigram index for terms holding a blank or
// beginning very many suffixes; below three characters, a table of every one- and
// two-character piece of each search text with the ids holding it (the same rows a
// scan of the texts would give: a piece is a substring). A term with a lone
// surrogate half or a NUL has no piece and is looked for by the scan (a term given to a
// procedure holds neither: see cleanTerm).
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace backend::dictionary {

inline constexpr int kMaxTermLength = 64;
// What of a row goes into its search indexes (the row itself is kept whole): a key is a
// headword's first kMaxKeyLength characters, a search text the first
// kMaxSearchTextLength characters of its translations. Terms are shorter than either,
// so no match is lost; a huge field no longer makes a huge index.
inline constexpr int kMaxKeyLength = 256;
inline constexpr int kMaxSearchTextLength = 16384;
inline constexpr int kExactCap = 50;
inline constexpr int kTranslationCap = 50;
inline constexpr int kSimilarCap = 30;
inline constexpr int kVerseCap = 50;
inline constexpr int kLabelCap = 20;

// Case and palochka folding of any text (terms, keys, translations).
QString fold(const QString &text);

// The search key of a headword.
QString headwordKey(const QString &headword);

// The search text of a translation that may hold HTML.
QString translationText(const QString &html);

// Tags and entities replaced by blanks.
QString stripMarkup(const QString &html);

// The folded, cut term; empty when the term finds nothing.
QString searchTerm(const QString &term);

// A term as it may reach the database: control characters dropped (white-space ones
// become a blank, as folding makes of any white space) and so are halves of characters
// whose other half is missing. Every procedure's term passes here first.
QString cleanTerm(const QString &term);

// The largest edit distance a similar word may have from the term.
int maxDistance(const QString &term);

// Levenshtein distance, or limit + 1 as soon as it is known to exceed limit.
int editDistance(QStringView a, QStringView b, int limit);

// The text itself and every text made by deleting up to `depth` characters.
QStringList deletionVariants(const QString &text, int depth);

// The key of a one- or two-UTF-16-unit term in the short-piece table: a single unit, or
// two units (two whole characters, or the halves of one surrogate pair) packed into one
// number. Nothing for longer terms and for terms holding a NUL or a lone surrogate half.
std::optional<quint32> shortPieceKey(const QString &term);

// The keys of every one- and two-unit piece of the text, sorted, each once.
std::vector<quint32> shortPieceKeys(const QString &text);

// Whether `word` occurs in `text` bounded by non-letters.
bool holdsWholeWord(const QString &text, const QString &word);

// Whether `word` occurs in `text` bounded by characters that are neither letters nor
// combining marks (a stress mark belongs to its word): "да" is a word of "да будет" and
// of "скажи: «да»", not of "когда".
bool holdsWord(const QString &text, const QString &word);

// The words of a text as holdsWord sees them: runs of letters and combining marks
// holding a letter, in order, repeats included.
QStringList textWords(const QString &text);

} // namespace backend::dictionary
