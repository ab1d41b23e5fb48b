/*
 * Turns the time elapsed between two moments into a phrase. It picks the largest whole unit
 * reached (a year of 365 days, a month of 30 days, a day, an hour, a minute, otherwise a moment).
 * It then words that unit and count in Russian, French or English according to the locale's
 * language.
 */
#include "lib/forum/utils/relative_time.h"

#include <array>

namespace {

enum Unit { Moment, Minute, Hour, Day, Month, Year };

// Russian plural of n: one (1, 21, ...), few (2-4, 22-24, ...), many.
int russianForm(qint64 n)
{
    // Examples: 21 gives ones 1 and tens 21, so form 0; 11 and 111 have tens 11, so form 2; 23
    // gives form 1; 12 to 14 fall through to form 2.
    const qint64 tens = n % 100;
    const qint64 ones = n % 10;
    if (ones == 1 && tens != 11)
        return 0;
    if (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14))
        return 1;
    return 2;
}

QString english(Unit unit, qint64 n)
{
    switch (unit) {
    case Moment: return QStringLiteral("a moment ago");
    // A count of 1 gets its own wording instead of the number.
    case Minute: return n == 1 ? QStringLiteral("a minute ago") : QStringLiteral("%1 minutes ago").arg(n);
    case Hour: return n == 1 ? QStringLiteral("about an hour ago") : QStringLiteral("%1 hours ago").arg(n);
    case Day: return n == 1 ? QStringLiteral("a day ago") : QStringLiteral("%1 days ago").arg(n);
    case Month: return n == 1 ? QStringLiteral("about a month ago") : QStringLiteral("%1 months ago").arg(n);
    case Year: return n == 1 ? QStringLiteral("about a year ago") : QStringLiteral("%1 years ago").arg(n);
    }
    return {};
}

QString russian(Unit unit, qint64 n)
{
    // The rows are indexed by Unit. The Moment row is empty and never read, because Moment returns
    // before the lookup.
    static const std::array<std::array<const char *, 3>, 6> words{{
        {"", "", ""},
        {"минуту", "минуты", "минут"},
        {"час", "часа", "часов"},
        {"день", "дня", "дней"},
        {"месяц", "месяца", "месяцев"},
        {"год", "года", "лет"},
    }};
    if (unit == Moment)
        return QStringLiteral("только что");
    const QString word = QString::fromUtf8(words[unit][russianForm(n)]);
    // For a count of 1 the numeral is left out and only the word precedes the ending.
    if (n == 1)
        return word + QStringLiteral(" назад");
    return QStringLiteral("%1 %2 назад").arg(n).arg(word);
}

QString french(Unit unit, qint64 n)
{
    switch (unit) {
    case Moment: return QStringLiteral("à l'instant");
    case Minute: return n == 1 ? QStringLiteral("il y a une minute") : QStringLiteral("il y a %1 minutes").arg(n);
    case Hour: return n == 1 ? QStringLiteral("il y a environ une heure") : QStringLiteral("il y a %1 heures").arg(n);
    case Day: return n == 1 ? QStringLiteral("il y a un jour") : QStringLiteral("il y a %1 jours").arg(n);
    case Month: return n == 1 ? QStringLiteral("il y a environ un mois") : QStringLiteral("il y a %1 mois").arg(n);
    case Year: return n == 1 ? QStringLiteral("il y a environ un an") : QStringLiteral("il y a %1 ans").arg(n);
    }
    return {};
}

} // namespace

QString RelativeTime::format(const QDateTime &time, const QDateTime &now, const QLocale &locale)
{
    // A time after now is clamped to 0 seconds, so it reads as a moment.
    const qint64 seconds = std::max<qint64>(0, time.secsTo(now));
    Unit unit = Moment;
    qint64 n = 0;
    // The thresholds are checked from the largest down. 90000 seconds give Day with n = 1; 400
    // days give Year with n = 1; 59 seconds stay Moment.
    if (seconds >= 365LL * 86400) {
        unit = Year;
        n = seconds / (365LL * 86400);
    } else if (seconds >= 30LL * 86400) {
        unit = Month;
        n = seconds / (30LL * 86400);
    } else if (seconds >= 86400) {
        unit = Day;
        n = seconds / 86400;
    } else if (seconds >= 3600) {
        unit = Hour;
        n = seconds / 3600;
    } else if (seconds >= 60) {
        unit = Minute;
        n = seconds / 60;
    }
    // Only the language is consulted, not the country, so every French or Russian locale uses the
    // same wording.
    switch (locale.language()) {
    case QLocale::Russian: return russian(unit, n);
    case QLocale::French: return french(unit, n);
    default: return english(unit, n);
    }
}
