// The current theme, restored at start from the record {"themeInt": i} kept under
// "ThemeCubit" in the persisted-state store and written again on every change.
#pragma once

#include "lib/core/theme/app_theme.h"
#include "packages/bloc/hydrated_cubit.h"

#include <QJsonObject>

#include <optional>

struct ThemeState {
    ThemeData theme;

    // {"themeInt": i}, i the index of the theme whose table entry equals this theme.
    QJsonObject toJson() const;
    // Empty when "themeInt" is missing, not a whole number, or outside 0 to 3.
    static std::optional<ThemeState> fromJson(const QJsonObject &json);

    bool operator==(const ThemeState &) const = default;
};

class ThemeCubit : public bloc::HydratedCubit<ThemeState> {
    Q_OBJECT
public:
    static inline const QString kStorageKey = QStringLiteral("ThemeCubit");
    static inline const QString kThemeIntKey = QStringLiteral("themeInt");

    explicit ThemeCubit(QObject *parent = nullptr);

    // Choosing the current theme again changes neither the state nor the record.
    void toggleTheme(AppTheme theme);

    // The enumerator of the current theme.
    AppTheme currentTheme() const;
};
