/*
 * Reads ids and texts from rows and documents for the entry builders and throws
 * EntryFormatException on a value of the wrong type. Table readers find their column places once
 * in TableColumns. idValue and optionalTextValue check whatever value a row finds. letterTag gives
 * the first character and reuses one text per thread.
 */
#include "lib/models/row_values.h"

namespace models {

namespace {
bool isWholeNumberType(int type)
{
    return type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt || type == QMetaType::ULongLong
        || type == QMetaType::Long || type == QMetaType::Short;
}
} // namespace

TableColumns::TableColumns(const backend::dictionary::RowSet &rows, const QString *names, int count)
{
    Q_ASSERT(count <= kMax);
    // Places past count are set to -1, which TableRow reads as a missing column.
    for (int i = 0; i < kMax; ++i)
        m_columns[i] = i < count ? rows.columnIndex(names[i]) : -1;
}

qint64 idValue(const QVariant *found, const QString &key)
{
    static const QVariant none;
    // A missing value reads as an invalid QVariant, which is neither a number nor a text, so it
    // throws below.
    const QVariant &value = found ? *found : none;
    const int type = value.typeId();
    if (isWholeNumberType(type))
        return value.toLongLong();
    if (type == QMetaType::Double) {
        // JSON numbers may arrive as reals; only an integral one is a whole number.
        const double d = value.toDouble();
        // This round trip keeps 3.0 as 3 but sends 3.5 on, where it throws.
        if (d == double(qint64(d)))
            return qint64(d);
    }
    bool ok = false;
    const qint64 id = value.toString().toLongLong(&ok);
    // Only a value whose text parses as a whole number, such as "42", gets through; a Double that
    // is not integral, or a Bool, always throws.
    if (!ok || type == QMetaType::Double || type == QMetaType::Bool)
        throw EntryFormatException(QStringLiteral("\"%1\" is not a whole number: %2").arg(key, value.toString()).toStdString());
    return id;
}

std::optional<QString> optionalTextValue(const QVariant *value, const QString &key)
{
    if (!value || value->isNull())
        return std::nullopt;
    if (value->typeId() != QMetaType::QString)
        throw EntryFormatException(QStringLiteral("\"%1\" is not a text").arg(key).toStdString());
    return value->toString();
}

qint64 rowId(const RowView &row, const QString &key)
{
    return idValue(row.find(key), key);
}

std::optional<QString> optionalText(const RowView &row, const QString &key)
{
    return optionalTextValue(row.find(key), key);
}

QString textOrEmpty(const RowView &row, const QString &key)
{
    return optionalText(row, key).value_or(QString());
}

QString requiredText(const RowView &row, const QString &key)
{
    auto text = optionalText(row, key);
    if (!text)
        throw EntryFormatException(QStringLiteral("\"%1\" is missing").arg(key).toStdString());
    return *text;
}

QString letterTag(const std::optional<QString> &word)
{
    if (!word)
        return QStringLiteral(" ");
    return letterTag(*word);
}

QString letterTag(const QString &word)
{
    if (word.isEmpty())
        return QStringLiteral(" ");
    // A first character outside the Basic Multilingual Plane is a surrogate pair, so both halves
    // are kept.
    const qsizetype length = word.at(0).isHighSurrogate() && word.size() > 1 ? 2 : 1;
    // Entries read together mostly share their first letter: the last tag made on this
    // thread is handed out again (shared) instead of a new text per entry.
    thread_local QString last;
    // The tag is rebuilt only when the first letter changes; for example, "ба" read after "бы"
    // reuses "б", and the caller gets a shared copy of last.
    if (last.size() != length || QStringView(last) != QStringView(word).left(length))
        last = word.left(length);
    return last;
}

} // namespace models
