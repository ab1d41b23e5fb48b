// One label that the image analysis gives for a photograph.
#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

struct VisionLabel {
    QString text; // the label's words (looked up as Russian)
    double score = 0;
    std::optional<QString> locale;

    // "text" must be a text and "score" a number; throws models::EntryFormatException.
    static VisionLabel fromJson(const QVariantMap &json);
    // "locale" only when present.
    QVariantMap toJson() const;
    QString toString() const;
    bool operator==(const VisionLabel &) const = default;
};
