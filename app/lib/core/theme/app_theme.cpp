/*
 * Defines the four themes as plain colour data and expands each into a complete ThemeData.
 * themeColors supplies fourteen values per theme. _buildTheme lays them over a
 * brightness-dependent base scheme and fixed text sizes, and kAppThemeData builds all four once
 * into a shared table. themeDataFor and appThemeOf look that table up in both directions, and the
 * index helpers map between enumerators and persisted integers.
 */
#include "lib/core/theme/app_theme.h"

std::optional<AppTheme> appThemeFromIndex(qint64 index)
{
    // kAllAppThemes lists the enumerators in value order, so 2 yields HighDark while -1 or 4 yield
    // nothing.
    if (index < 0 || index >= qint64(kAllAppThemes.size()))
        return std::nullopt;
    return kAllAppThemes[std::size_t(index)];
}

QString appThemeName(AppTheme theme)
{
    switch (theme) {
    case AppTheme::Dark: return QStringLiteral("Dark");
    case AppTheme::Light: return QStringLiteral("Light");
    case AppTheme::HighDark: return QStringLiteral("HighDark");
    case AppTheme::YellowDark: return QStringLiteral("YellowDark");
    }
    // Reached only for a value outside the four enumerators, which yields a default QString.
    return {};
}

std::vector<std::pair<QString, TextStyleData>> TextThemeData::roles() const
{
    return {
        {QStringLiteral("displayLarge"), displayLarge},     {QStringLiteral("displayMedium"), displayMedium},
        {QStringLiteral("displaySmall"), displaySmall},     {QStringLiteral("headlineMedium"), headlineMedium},
        {QStringLiteral("headlineSmall"), headlineSmall},   {QStringLiteral("titleMedium"), titleMedium},
        {QStringLiteral("bodyMedium"), bodyMedium},         {QStringLiteral("bodySmall"), bodySmall},
    };
}

ThemeColors themeColors(AppTheme theme)
{
    switch (theme) {
    case AppTheme::Dark:
        // Positional initialisation in ThemeColors' field order: brightness, primary, secondary,
        // background, text, buttonText, cards, dialogs, error, surface, surfaceContainerHighest,
        // unselectedItem, unselectedIcon, overlayStyle. Reordering that struct silently swaps
        // colours here.
        return {Brightness::Dark, 0xFF1E7169, 0xFF42BFAD, 0xFF262625, 0xFFF2FBF9, 0xFFF2FBF9, 0xFF000000, 0xFF2C2C29,
                0xFFD0524A, 0xFF8C8B84, 0xFF2C2C29, 0xFF525C7C, 0xFF8C8B84, OverlayStyle::Light};
    case AppTheme::Light:
        return {Brightness::Light, 0xFF3BAF85, 0xFF3BAF85, 0xFFFAFAFC, 0xFF1A1A2E, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFAFAFC,
                0xFFE5534B, 0xFF9CA3AF, 0xFFF0F0F5, 0xFF9CA3AF, 0xFF9CA3AF, OverlayStyle::Dark};
    case AppTheme::HighDark:
        return {Brightness::Dark, 0xFF4CC49B, 0xFF4CC49B, 0xFF2D3251, 0xFFF3F5FB, 0xFFF3F5FB, 0xFF000000, 0xFF2D3655,
                0xFFD0524A, 0xFF525C7C, 0xFF2D3655, 0xFF525C7C, 0xFF525C7C, OverlayStyle::Light};
    case AppTheme::YellowDark:
        return {Brightness::Dark, 0xFFB93449, 0xFFFA2B51, 0xFF262625, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFF2C2C29,
                0xFFD0524A, 0xFF8C8B84, 0xFF2C2C29, 0xFF8C8B84, 0xFF8C8B84, OverlayStyle::Light};
    }
    // Out-of-range values fall back to Dark, which returns directly, so this recursion is one
    // level deep.
    return themeColors(AppTheme::Dark);
}

namespace {

// The base scheme whose primary, secondary, error, surface and highest surface
// container the theme then replaces.
ColorSchemeData baseScheme(Brightness brightness)
{
    // Fields left unset here stay 0 until _buildTheme overwrites primary, secondary, error,
    // surface and surfaceContainerHighest.
    ColorSchemeData s;
    s.brightness = brightness;
    if (brightness == Brightness::Dark) {
        s.onPrimary = 0xFF000000;
        s.onSecondary = 0xFF000000;
        s.onError = 0xFF000000;
        s.onSurface = 0xFFFFFFFF;
        s.background = 0xFF121212;
        s.onBackground = 0xFFFFFFFF;
    } else {
        s.onPrimary = 0xFFFFFFFF;
        s.onSecondary = 0xFF000000;
        s.onError = 0xFFFFFFFF;
        s.onSurface = 0xFF000000;
        s.background = 0xFFFFFFFF;
        s.onBackground = 0xFF000000;
    }
    return s;
}

TextStyleData style(int size, Argb color, int weight = 400)
{
    return TextStyleData{size, weight, color};
}

} // namespace

ThemeData _buildTheme(const ThemeColors &c)
{
    ThemeData t;
    t.brightness = c.brightness;
    t.colorScheme = baseScheme(c.brightness);
    t.colorScheme.primary = c.primary;
    t.colorScheme.secondary = c.secondary;
    t.colorScheme.error = c.error;
    t.colorScheme.surface = c.surface;
    t.colorScheme.surfaceContainerHighest = c.surfaceContainerHighest;

    t.primaryColor = c.primary;
    t.scaffoldBackground = c.background;
    t.cardColor = c.cards;
    t.iconColor = c.text;
    t.dialogBackground = c.dialogs;
    t.dialogContentText = c.text;
    // The divider is not one of the theme's colours; it depends only on brightness.
    t.dividerColor = c.brightness == Brightness::Dark ? 0xFF49454F : 0xFFCAC4D0;

    // Every style takes the text colour; only displaySmall is bold.
    t.textTheme.displayLarge = style(64, c.text);
    t.textTheme.displayMedium = style(32, c.text);
    t.textTheme.displaySmall = style(24, c.text, 700);
    t.textTheme.headlineMedium = style(24, c.text);
    t.textTheme.headlineSmall = style(20, c.text);
    t.textTheme.titleMedium = style(16, c.text);
    t.textTheme.bodyMedium = style(14, c.text);
    t.textTheme.bodySmall = style(12, c.text);
    t.textTheme.fontFamily = kAppFontFamily;

    t.elevatedButtonBackground = c.primary;
    t.elevatedButtonForeground = c.buttonText;
    t.textButtonForeground = c.primary;

    t.bottomBarBackground = c.background;
    t.bottomBarSelectedIcon = c.primary;
    t.bottomBarUnselectedIcon = c.unselectedIcon;
    t.bottomBarSelectedItem = c.primary;
    t.bottomBarUnselectedItem = c.unselectedItem;

    t.appBarBackground = c.background;
    t.appBarForeground = c.text;
    t.appBarOverlayStyle = c.overlayStyle;
    return t;
}

const std::vector<std::pair<AppTheme, ThemeData>> &kAppThemeData()
{
    // A function-local static is built once, on the first call, and C++ makes that initialisation
    // thread-safe.
    static const std::vector<std::pair<AppTheme, ThemeData>> table = [] {
        std::vector<std::pair<AppTheme, ThemeData>> t;
        // This order decides which entry front() returns and which key appThemeOf finds first.
        for (AppTheme theme : {AppTheme::HighDark, AppTheme::Light, AppTheme::Dark, AppTheme::YellowDark})
            t.emplace_back(theme, _buildTheme(themeColors(theme)));
        return t;
    }();
    return table;
}

const ThemeData &themeDataFor(AppTheme theme)
{
    for (const auto &[key, data] : kAppThemeData())
        if (key == theme)
            return data;
    // Reached only for a value outside the four enumerators, which then gets HighDark's data, the
    // table's first entry.
    return kAppThemeData().front().second; // every theme is in the table
}

std::optional<AppTheme> appThemeOf(const ThemeData &data)
{
    // Compares every field, so data that differs from all four entries in any way, such as a
    // partly blended theme, yields nothing.
    for (const auto &[key, entry] : kAppThemeData())
        if (entry == data)
            return key;
    return std::nullopt;
}
