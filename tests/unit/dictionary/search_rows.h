// What the dictionary tests read from a search's rows and how they name a search term.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>

inline QList<qint64> ids(const QVariantList &rows)
{
    QList<qint64> out;
    for (const QVariant &r : rows)
        out << r.toMap().value(QStringLiteral("id")).toLongLong();
    return out;
}

inline QVariantMap term(const QString &text)
{
    return {{QStringLiteral("search_term"), text}};
}
