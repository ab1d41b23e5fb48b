#include "lib/models/row_values.h"

namespace models {

namespace {
bool isWholeNumberType(int type)
{
    return type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt || type == QMetaType::ULongLong
        || type == QMetaType::Long || type == QMetaType::Short;
}
} // namespace

qint64 rowId(const RowView &row, const QString &key)
{
    const QVariant value = row.value(key);
    const int type = value.typeId();
    if (isWholeNumberType(type))
        return value.toLongLong();
    if (type == QMetaType::Double) {
        // JSON numbers may arrive as reals; only an integral one is a whole number.
        const double d = value.toDouble();
        if (d == double(qint64(d)))
            return qint64(d);
    }
    bool ok = false;
    const qint64 id = value.toString().toLongLong(&ok);
    if (!ok || type == QMetaType::Double || type == QMetaType::Bool)
        throw EntryFormatException(QStringLiteral("\"%1\" is not a whole number: %2").arg(key, value.toString()).toStdString());
    return id;
}

std::optional<QString> optionalText(const RowView &row, const QString &key)
{
    const QVariant *value = row.find(key);
    if (!value || value->isNull())
        return std::nullopt;
    if (value->typeId() != QMetaType::QString)
        throw EntryFormatException(QStringLiteral("\"%1\" is not a text").arg(key).toStdString());
    return value->toString();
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
    if (!word || word->isEmpty())
        return QStringLiteral(" ");
    if (word->at(0).isHighSurrogate() && word->size() > 1)
        return word->left(2);
    return word->left(1);
}

} // namespace models
