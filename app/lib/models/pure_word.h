// The headword forms the search compares: the headword without its markup. Most
// headwords hold none of the characters the patterns remove; they are given back as
// they are (shared, not copied) without running a pattern.
#pragma once

#include <QString>

namespace models {

// The text with every match of "<[^>]*>|\^" removed (markup tags and carets).
QString withoutTagsAndCarets(const QString &text);
// The text with every match of "<[^>]*>|\^|[1-9]|\(.*?\)|\s" removed: also the digits 1
// to 9, parenthesised parts and white space.
QString withoutTagsDigitsGroupsAndBlanks(const QString &text);

} // namespace models
