// Texts that users wrote are shown as directional isolates, so that the direction marks
// inside one (an override, an embedding, an isolate) reorder that text alone and never
// what is drawn beside it. Done at display time only: stored texts are never changed.
#pragma once

#include <QString>

// Each paragraph of the text wrapped in FIRST STRONG ISOLATE ... POP DIRECTIONAL ISOLATE,
// with the embeddings, overrides and isolates it leaves open closed inside, and a pop of
// an isolate that it never opened dropped (alone it does nothing; inside the wrapper it
// would end the wrapper early). A text without anything that can change direction (no
// right-to-left letter, no direction mark) is returned as it is.
QString isolatedText(const QString &text);

// Whether the text holds anything that can change the order in which text is shown.
bool hasDirectionalContent(const QString &text);

// A line as laid out for display, isolated; when `elided`, its last character is the
// ellipsis that stands for the rest, and it stays outside the isolate.
QString isolatedLine(const QString &line, bool elided);
