// Reading the values of a back-end row or a document for the entry builders.
#pragma once

#include "backend/dictionary/row_set.h"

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

// One row to read values from: a map (a document, a row of the hosted service) or one
// row of a table of rows (the embedded database's answers), read in place.
class RowView {
public:
    RowView(const QVariantMap &map)
        : m_map(&map)
    {
    }
    RowView(const backend::dictionary::RowSet &rows, qsizetype row)
        : m_rows(&rows)
        , m_row(row)
    {
    }
    // The value under the key; null when the row has none.
    const QVariant *find(const QString &key) const
    {
        if (m_map) {
            const auto it = m_map->constFind(key);
            return it == m_map->constEnd() ? nullptr : &*it;
        }
        const int column = m_rows->columnIndex(key);
        return column < 0 ? nullptr : &m_rows->value(m_row, column);
    }
    QVariant value(const QString &key) const
    {
        const QVariant *found = find(key);
        return found ? *found : QVariant();
    }

    // The same for readers that also know the key's place in their list of columns.
    const QVariant *find(int /*ordinal*/, const QString &key) const { return find(key); }

private:
    const QVariantMap *m_map = nullptr;
    const backend::dictionary::RowSet *m_rows = nullptr;
    qsizetype m_row = 0;
};

// Where a reader's columns stand in one table of rows, found once for the whole table:
// the reader names its columns in a fixed order and asks by their place in that order.
class TableColumns {
public:
    static constexpr int kMax = 8;
    TableColumns(const backend::dictionary::RowSet &rows, const QString *names, int count);
    int column(int ordinal) const { return m_columns[ordinal]; }

private:
    int m_columns[kMax];
};

// One row of a table, read through the reader's column places.
class TableRow {
public:
    TableRow(const backend::dictionary::RowSet &rows, qsizetype row, const TableColumns &columns)
        : m_rows(&rows)
        , m_row(row)
        , m_columns(&columns)
    {
    }
    const QVariant *find(int ordinal, const QString & /*key*/) const
    {
        const int column = m_columns->column(ordinal);
        return column < 0 ? nullptr : &m_rows->value(m_row, column);
    }

private:
    const backend::dictionary::RowSet *m_rows;
    qsizetype m_row;
    const TableColumns *m_columns;
};

// The value readers below on a value found (null when the row has none).
qint64 idValue(const QVariant *value, const QString &key);
std::optional<QString> optionalTextValue(const QVariant *value, const QString &key);

// The same readers on a row of either kind, given the key's place in the reader's list.
template<typename Row>
qint64 rowId(const Row &row, int ordinal, const QString &key)
{
    return idValue(row.find(ordinal, key), key);
}
template<typename Row>
std::optional<QString> optionalText(const Row &row, int ordinal, const QString &key)
{
    return optionalTextValue(row.find(ordinal, key), key);
}
template<typename Row>
QString textOrEmpty(const Row &row, int ordinal, const QString &key)
{
    std::optional<QString> text = optionalText(row, ordinal, key);
    return text ? std::move(*text) : QString();
}

// "id" as a whole number, or its text parsed as one; throws otherwise.
qint64 rowId(const RowView &row, const QString &key = QStringLiteral("id"));
// The text, "" when absent or null; throws when the value is not a text.
QString textOrEmpty(const RowView &row, const QString &key);
// The text, or nothing when absent or null; throws when the value is not a text.
std::optional<QString> optionalText(const RowView &row, const QString &key);
// The text, which must be present; throws otherwise.
QString requiredText(const RowView &row, const QString &key);
// The first character of the text, a blank when there is none.
QString letterTag(const std::optional<QString> &word);
// The same of a text that is there.
QString letterTag(const QString &word);

} // namespace models
