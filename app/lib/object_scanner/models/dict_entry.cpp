/*
 * Converts a dictionary candidate into a key/value map of its five fields, and into a one-line
 * readable text.
 */
#include "lib/object_scanner/models/dict_entry.h"
#include "lib/object_scanner/models/real_text.h"

QVariantMap DictEntry::toJson() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("ru"), ru},
            {QStringLiteral("che"), che},
            {QStringLiteral("relevanceScore"), relevanceScore},
            {QStringLiteral("matchedLabel"), matchedLabel}};
}

QString DictEntry::toString() const
{
    // The score goes through realText, so 1 prints as "1.0"; matchedLabel is left out of this
    // text.
    return QStringLiteral("DictEntry(id: %1, ru: %2, che: %3, score: %4)").arg(QString::number(id), ru, che, realText(relevanceScore));
}
