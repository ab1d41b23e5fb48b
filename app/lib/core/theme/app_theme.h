// The four colour themes: each is a complete description built by _buildTheme from a
// handful of colours. Plain data (ARGB values and text sizes), so that the state
// holder and its record stay free of the GUI; theme_style.h turns a theme into a
// palette and a style sheet.
#pragma once

#include <QtGlobal>
#include <QString>

#include <array>
#include <optional>
#include <utility>
#include <vector>

// A colour as 0xAARRGGBB (the same value as QRgb, without needing the GUI module).
using Argb = quint32;

// The persisted index is the enumerator's value.
enum class AppTheme { Dark = 0, Light = 1, HighDark = 2, YellowDark = 3 };

inline constexpr std::array<AppTheme, 4> kAllAppThemes{AppTheme::Dark, AppTheme::Light, AppTheme::HighDark, AppTheme::YellowDark};

// The theme whose index this is; empty outside 0 to 3.
std::optional<AppTheme> appThemeFromIndex(qint64 index);
QString appThemeName(AppTheme theme);

enum class Brightness { Dark, Light };
// What the app bar tells the system about its status icons.
enum class OverlayStyle { Light, Dark };

struct ColorSchemeData {
    Brightness brightness = Brightness::Dark;
    Argb primary = 0;
    Argb onPrimary = 0;
    Argb secondary = 0;
    Argb onSecondary = 0;
    Argb error = 0;
    Argb onError = 0;
    Argb surface = 0;
    Argb onSurface = 0;
    Argb surfaceContainerHighest = 0;
    Argb background = 0;
    Argb onBackground = 0;
    bool operator==(const ColorSchemeData &) const = default;
};

struct TextStyleData {
    int size = 14;    // logical pixels
    int weight = 400; // CSS weight
    Argb color = 0;
    bool operator==(const TextStyleData &) const = default;
};

// The eight text styles, largest first.
struct TextThemeData {
    TextStyleData displayLarge;   // 64
    TextStyleData displayMedium;  // 32
    TextStyleData displaySmall;   // 24 bold
    TextStyleData headlineMedium; // 24
    TextStyleData headlineSmall;  // 20
    TextStyleData titleMedium;    // 16
    TextStyleData bodyMedium;     // 14, the default text
    TextStyleData bodySmall;      // 12
    QString fontFamily;
    // Role name (as used by the style sheet's textStyle property) and style, in order.
    std::vector<std::pair<QString, TextStyleData>> roles() const;
    bool operator==(const TextThemeData &) const = default;
};

struct ThemeData {
    Brightness brightness = Brightness::Dark;
    ColorSchemeData colorScheme;
    Argb primaryColor = 0;
    Argb scaffoldBackground = 0;
    Argb cardColor = 0;
    Argb iconColor = 0;
    Argb dialogBackground = 0;
    Argb dialogContentText = 0;
    // The base theme's divider colour (its scheme's outline variant); the themes'
    // colours leave it as it is.
    Argb dividerColor = 0;
    TextThemeData textTheme;
    // Raised buttons.
    Argb elevatedButtonBackground = 0;
    Argb elevatedButtonForeground = 0;
    int elevatedButtonTextSize = 16;
    int elevatedButtonMinHeight = 56;
    // Text buttons.
    Argb textButtonForeground = 0;
    int textButtonTextSize = 16;
    // Bottom navigation bar (and the navigation rail, which takes its item colours).
    Argb bottomBarBackground = 0;
    Argb bottomBarSelectedIcon = 0;
    Argb bottomBarUnselectedIcon = 0;
    int bottomBarIconSize = 24;
    Argb bottomBarSelectedItem = 0;
    Argb bottomBarUnselectedItem = 0;
    // App bar.
    Argb appBarBackground = 0;
    Argb appBarForeground = 0;
    int appBarTitleSize = 16;
    int appBarTitleWeight = 700;
    OverlayStyle appBarOverlayStyle = OverlayStyle::Light;

    bool operator==(const ThemeData &) const = default;
};

// The family every text style names; registered from the shipped font files.
inline const QString kAppFontFamily = QStringLiteral("OpenSans");

// The colours one theme is built from.
struct ThemeColors {
    Brightness brightness;
    Argb primary;
    Argb secondary;
    Argb background;
    Argb text;
    Argb buttonText;
    Argb cards;
    Argb dialogs;
    Argb error;
    Argb surface;
    Argb surfaceContainerHighest;
    Argb unselectedItem;
    Argb unselectedIcon;
    OverlayStyle overlayStyle;
};

ThemeColors themeColors(AppTheme theme);
ThemeData _buildTheme(const ThemeColors &colors);

// The table of complete themes, made at first use, its entries in the order HighDark,
// Light, Dark, YellowDark.
const std::vector<std::pair<AppTheme, ThemeData>> &kAppThemeData();
const ThemeData &themeDataFor(AppTheme theme);
// The first theme in the table's order whose data equals this one; empty when none.
std::optional<AppTheme> appThemeOf(const ThemeData &data);
