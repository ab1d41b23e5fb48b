// The rows of a read or a procedure as one table: the column names once, then every
// value row after row. The embedded database hands its rows over in this form, so no
// map is built (and freed again) per row; a null value is an invalid QVariant.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace backend::dictionary {

class RowSet {
public:
    RowSet() = default;
    explicit RowSet(QStringList columns)
        : m_columns(std::move(columns))
    {
    }

    const QStringList &columns() const { return m_columns; }
    qsizetype size() const { return m_columns.isEmpty() ? 0 : m_cells.size() / m_columns.size(); }
    bool isEmpty() const { return m_cells.isEmpty(); }

    // The index of a column, -1 when the rows have none of that name.
    int columnIndex(QStringView name) const
    {
        for (qsizetype i = 0; i < m_columns.size(); ++i) {
            if (m_columns[i] == name)
                return int(i);
        }
        return -1;
    }
    const QVariant &value(qsizetype row, int column) const { return m_cells[row * m_columns.size() + column]; }

    void reserve(qsizetype rows) { m_cells.reserve(rows * m_columns.size()); }
    // Values are appended row after row, each row's in the order of the columns.
    void appendValue(QVariant value) { m_cells.append(std::move(value)); }
    // The same, the value made in its place from what a QVariant is made of.
    template <typename... Args>
    void emplaceValue(Args &&...args)
    {
        m_cells.emplaceBack(std::forward<Args>(args)...);
    }
    // Appends the rows of another set with the same columns.
    void append(const RowSet &other) { m_cells.append(other.m_cells); }

    // Each row as a map of column to value.
    QVariantList toMaps() const
    {
        QVariantList out;
        out.reserve(size());
        for (qsizetype r = 0; r < size(); ++r) {
            QVariantMap row;
            for (int c = 0; c < int(m_columns.size()); ++c)
                row.insert(m_columns[c], value(r, c));
            out.append(row);
        }
        return out;
    }

    // Rows given as maps (the hosted service's JSON): the columns are the keys in the
    // order they first appear; a key a row lacks, or a row that is no map at all, reads
    // as null there (and fails whoever needs the value).
    static RowSet fromMaps(const QVariantList &rows)
    {
        QStringList columns;
        for (const QVariant &row : rows) {
            if (row.typeId() != QMetaType::QVariantMap)
                continue;
            const QVariantMap map = row.toMap();
            for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
                if (!columns.contains(it.key()))
                    columns << it.key();
            }
        }
        if (columns.isEmpty() && !rows.isEmpty())
            columns << QStringLiteral("id"); // rows of no map keep their count
        RowSet set(columns);
        set.reserve(rows.size());
        for (const QVariant &row : rows) {
            const QVariantMap map = row.typeId() == QMetaType::QVariantMap ? row.toMap() : QVariantMap();
            for (const QString &column : std::as_const(columns))
                set.appendValue(map.value(column));
        }
        return set;
    }

    friend bool operator==(const RowSet &a, const RowSet &b) { return a.m_columns == b.m_columns && a.m_cells == b.m_cells; }

private:
    QStringList m_columns;
    QVariantList m_cells;
};

} // namespace backend::dictionary
