// One dictionary candidate that the scanner's look-up found for the labels.
#pragma once

#include <QString>
#include <QVariantMap>

struct DictEntry {
    qint64 id = 0;
    QString ru;  // the Russian translation, may hold HTML
    QString che; // the Chechen word
    double relevanceScore = 0;
    QString matchedLabel;

    QVariantMap toJson() const;
    QString toString() const;
    // Entries are the same candidate when their ids are equal.
    bool operator==(const DictEntry &other) const { return id == other.id; }
};
