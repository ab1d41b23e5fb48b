/*
 * Formats an age in the largest whole unit among days, hours and minutes. For example, 7200
 * seconds give "2 h" and 30 seconds give "just now".
 */
#include "lib/forum/utils/time_utils.h"

QString TimeUtils::formatTimeAgo(const QDateTime &time, const QDateTime &now)
{
    const qint64 seconds = time.secsTo(now);
    if (seconds <= 0)
        return QStringLiteral("just now");
    if (const qint64 days = seconds / 86400; days > 0)
        return QStringLiteral("%1 d").arg(days);
    if (const qint64 hours = seconds / 3600; hours > 0)
        return QStringLiteral("%1 h").arg(hours);
    const qint64 minutes = seconds / 60;
    if (minutes < 1)
        return QStringLiteral("just now");
    return QStringLiteral("%1 min").arg(minutes);
}
