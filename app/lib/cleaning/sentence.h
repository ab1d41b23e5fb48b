// One word pair of the cleaning board: a Russian word borrowed into Chechen and the
// Chechen word proposed in its place, as read from a proposal document.
#pragma once

#include "packages/cloud_firestore/cloud_firestore.h"

#include <QString>
#include <QVariantMap>

#include <optional>
#include <stdexcept>

// A proposal document that cannot be read as a word pair.
class SentenceFormatException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Sentence {
public:
    QString russian;
    QString chechen;
    // Present only when the document has the key with a text in it.
    std::optional<QString> authorEmail;
    // The document's id.
    QString ref;

    // Throws SentenceFormatException when "russian" or "chechen" is missing or not a
    // text, or "authorEmail" holds something other than a text.
    static Sentence fromMap(const QVariantMap &map, const cloud_firestore::DocumentReference &reference);
    // {"russian", "chechen", "ref", "authorEmail"} (an absent address as null).
    QVariantMap toMap() const;

    bool operator==(const Sentence &) const = default;
};
