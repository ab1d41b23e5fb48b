/*
 * Persists the theme as its enumerator's index. toJson looks the current data up in the theme
 * table, and fromJson validates the stored number before rebuilding the state from that table.
 */
#include "lib/core/theme/theme_cubit.h"

#include <QJsonValue>

#include <cmath>

QJsonObject ThemeState::toJson() const
{
    const std::optional<AppTheme> key = appThemeOf(theme);
    QJsonObject record;
    // Data matching no table entry is written as Dark, index 0.
    record.insert(ThemeCubit::kThemeIntKey, int(key.value_or(AppTheme::Dark)));
    return record;
}

std::optional<ThemeState> ThemeState::fromJson(const QJsonObject &json)
{
    const QJsonValue value = json.value(ThemeCubit::kThemeIntKey);
    // JSON numbers arrive as doubles: only an exact whole number names a theme.
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // For example 2.0 gives HighDark, while 2.5, NaN, -1 or 4 give no state.
    if (!std::isfinite(number) || std::trunc(number) != number)
        return std::nullopt;
    if (number < 0 || number >= double(kAllAppThemes.size()))
        return std::nullopt;
    const std::optional<AppTheme> theme = appThemeFromIndex(qint64(number));
    if (!theme)
        return std::nullopt;
    // The state holds a table entry, so appThemeOf on it finds this theme again.
    return ThemeState{themeDataFor(*theme)};
}

ThemeCubit::ThemeCubit(QObject *parent)
    : HydratedCubit(kStorageKey, ThemeState{themeDataFor(AppTheme::Dark)}, parent)
{
}

void ThemeCubit::toggleTheme(AppTheme theme)
{
    emitState(ThemeState{themeDataFor(theme)});
}

AppTheme ThemeCubit::currentTheme() const
{
    // Falls back to Dark when the state matches no table entry.
    return appThemeOf(state().theme).value_or(AppTheme::Dark);
}
