// The four browsable lists of the dictionaries, and the marker carried by the entries
// that the letter index can group.
#pragma once

#include <QString>

enum class DictionaryType { TarkunDozazo, DunhaverDozazo, OrlevantDozazo, ProverbsDozazo };

// "DictionaryType." followed by the value's name.
QString toString(DictionaryType type);

class ISuspensionBean {
public:
    virtual ~ISuspensionBean() = default;
};
