/*
 * Reads an analysis label from a key/value map, writes it back as one, and renders it as text.
 * Reading throws models::EntryFormatException unless "score" holds a numeric variant.
 */
#include "lib/object_scanner/models/vision_label.h"
#include "lib/object_scanner/models/real_text.h"

#include "lib/models/row_values.h"

VisionLabel VisionLabel::fromJson(const QVariantMap &json)
{
    VisionLabel label;
    label.text = models::requiredText(json, QStringLiteral("text"));
    const QVariant score = json.value(QStringLiteral("score"));
    const int type = score.typeId();
    // Only double, int, long long and float variants pass, so a numeric string such as "0.9" is
    // rejected rather than converted.
    if (type != QMetaType::Double && type != QMetaType::Int && type != QMetaType::LongLong && type != QMetaType::Float)
        throw models::EntryFormatException("\"score\" is not a number");
    label.score = score.toDouble();
    label.locale = models::optionalText(json, QStringLiteral("locale"));
    return label;
}

QVariantMap VisionLabel::toJson() const
{
    QVariantMap json{{QStringLiteral("text"), text}, {QStringLiteral("score"), score}};
    if (locale)
        json.insert(QStringLiteral("locale"), *locale);
    return json;
}

QString VisionLabel::toString() const
{
    // A missing locale is written as the word null.
    return QStringLiteral("VisionLabel(text: %1, score: %2, locale: %3)").arg(text, realText(score), locale.value_or(QStringLiteral("null")));
}
