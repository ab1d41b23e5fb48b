// Reading the values of a back-end row or a document for the entry builders.
#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>
#include <stdexcept>

namespace models {

// A row or document that cannot become an entry: an id that is not a whole number, a
// required value missing, a value of the wrong type.
class EntryFormatException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "id" as a whole number, or its text parsed as one; throws otherwise.
qint64 rowId(const QVariantMap &row, const QString &key = QStringLiteral("id"));
// The text, "" when absent or null; throws when the value is not a text.
QString textOrEmpty(const QVariantMap &row, const QString &key);
// The text, or nothing when absent or null; throws when the value is not a text.
std::optional<QString> optionalText(const QVariantMap &row, const QString &key);
// The text, which must be present; throws otherwise.
QString requiredText(const QVariantMap &row, const QString &key);
// The first character of the text, a blank when there is none.
QString letterTag(const std::optional<QString> &word);

} // namespace models
