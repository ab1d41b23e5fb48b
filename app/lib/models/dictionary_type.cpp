/*
 * Gives each dictionary type's text name: "DictionaryType." followed by the enumerator's name.
 */
#include "lib/models/dictionary_type.h"

QString toString(DictionaryType type)
{
    switch (type) {
    case DictionaryType::TarkunDozazo:
        return QStringLiteral("DictionaryType.TarkunDozazo");
    case DictionaryType::DunhaverDozazo:
        return QStringLiteral("DictionaryType.DunhaverDozazo");
    case DictionaryType::OrlevantDozazo:
        return QStringLiteral("DictionaryType.OrlevantDozazo");
    case DictionaryType::ProverbsDozazo:
        return QStringLiteral("DictionaryType.ProverbsDozazo");
    }
    // Only a value outside the four enumerators reaches here, and it gives an empty text.
    return {};
}
