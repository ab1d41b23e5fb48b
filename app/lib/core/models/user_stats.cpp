/*
 * Checks the types of a user document's fields and keeps only its three counters. counter reads a
 * whole number, or 0 when the key is absent. requireTimestamp checks a time stamp's type without
 * keeping the value. fromMap runs these checks in turn and throws UserStatsFormatException at the
 * first field of a wrong type.
 */
#include "lib/core/models/user_stats.h"

#include "packages/cloud_firestore/cloud_firestore.h"

namespace {

qint64 counter(const QVariantMap &data, const QString &key)
{
    const auto it = data.constFind(key);
    if (it == data.cend())
        return 0;
    // Only the integer types pass; a double such as 3.0 throws even though its value is whole.
    switch (it->typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return it->toLongLong();
    default:
        throw UserStatsFormatException(QStringLiteral("\"%1\" is not a whole number").arg(key).toStdString());
    }
}

void requireTimestamp(const QVariantMap &data, const QString &key, bool nullable)
{
    const auto it = data.constFind(key);
    if (it == data.cend())
        return;
    // For a nullable key, an invalid or null value passes. A null "lastChangeOfName" is accepted,
    // but a null "memberSince" fails the type test below and throws.
    if (nullable && (!it->isValid() || it->isNull()))
        return;
    if (it->metaType() != QMetaType::fromType<cloud_firestore::Timestamp>())
        throw UserStatsFormatException(QStringLiteral("\"%1\" is not a time stamp").arg(key).toStdString());
}

} // namespace

UserStats UserStats::fromMap(const QVariantMap &data)
{
    UserStats stats;
    stats.nbPoems = counter(data, QStringLiteral("nbPoems"));
    stats.nbComments = counter(data, QStringLiteral("nbComments"));
    stats.nbQuestions = counter(data, QStringLiteral("nbQuestions"));
    requireTimestamp(data, QStringLiteral("memberSince"), false);
    const auto premium = data.constFind(QStringLiteral("premium"));
    // An absent "premium" passes; a present one must be a bool, and its value is not kept.
    if (premium != data.cend() && premium->typeId() != QMetaType::Bool)
        throw UserStatsFormatException("\"premium\" is not a bool");
    requireTimestamp(data, QStringLiteral("lastChangeOfName"), true);
    return stats;
}
