// The four themes: their colours and text styles, the palette and style sheet made
// from them, the persisted record, and the theme applied to a window.
#include "lib/core/theme/app_theme.h"
#include "lib/core/theme/theme_cubit.h"
#include "lib/core/theme/theme_style.h"
#include "packages/bloc/hydrated_storage.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QJsonDocument>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>

using testing_support::waitUntil;

namespace {

// Expected values for one theme. index is the number persisted under "themeInt"; every colour is
// ARGB with full alpha.
struct ThemeRow {
    AppTheme theme;
    int index;
    const char *name;
    Brightness brightness;
    QRgb primary, secondary, background, text, buttonText, cards, dialogs, error, surface, highest, unselectedItem,
        unselectedIcon;
    OverlayStyle overlay;
    QRgb onPrimary, onSurface, schemeBackground;
};

// Rows are in index order 0 to 3. Every ThemeTable test compares against them, and the applier
// test walks them in this order.
const ThemeRow kThemes[] = {
    {AppTheme::Dark, 0, "Dark", Brightness::Dark, 0xFF1E7169, 0xFF42BFAD, 0xFF262625, 0xFFF2FBF9, 0xFFF2FBF9,
     0xFF000000, 0xFF2C2C29, 0xFFD0524A, 0xFF8C8B84, 0xFF2C2C29, 0xFF525C7C, 0xFF8C8B84, OverlayStyle::Light,
     0xFF000000, 0xFFFFFFFF, 0xFF121212},
    {AppTheme::Light, 1, "Light", Brightness::Light, 0xFF3BAF85, 0xFF3BAF85, 0xFFFAFAFC, 0xFF1A1A2E, 0xFFFFFFFF,
     0xFFFFFFFF, 0xFFFAFAFC, 0xFFE5534B, 0xFF9CA3AF, 0xFFF0F0F5, 0xFF9CA3AF, 0xFF9CA3AF, OverlayStyle::Dark,
     0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF},
    {AppTheme::HighDark, 2, "HighDark", Brightness::Dark, 0xFF4CC49B, 0xFF4CC49B, 0xFF2D3251, 0xFFF3F5FB, 0xFFF3F5FB,
     0xFF000000, 0xFF2D3655, 0xFFD0524A, 0xFF525C7C, 0xFF2D3655, 0xFF525C7C, 0xFF525C7C, OverlayStyle::Light,
     0xFF000000, 0xFFFFFFFF, 0xFF121212},
    {AppTheme::YellowDark, 3, "YellowDark", Brightness::Dark, 0xFFB93449, 0xFFFA2B51, 0xFF262625, 0xFFFFFFFF,
     0xFFFFFFFF, 0xFF000000, 0xFF2C2C29, 0xFFD0524A, 0xFF8C8B84, 0xFF2C2C29, 0xFF8C8B84, 0xFF8C8B84,
     OverlayStyle::Light, 0xFF000000, 0xFFFFFFFF, 0xFF121212},
};

// Uses the row's name as the test-name suffix, e.g.
// AllThemes/ThemeTable.RecordNamesTheThemeIndex/Light.
std::string rowName(const ::testing::TestParamInfo<ThemeRow> &info)
{
    return info.param.name;
}

// QColor::rgba() gives 0xAARRGGBB, so colours compare directly with the alpha-carrying constants
// in kThemes.
QRgb rgba(const QColor &c)
{
    return c.rgba();
}

// A fresh persisted-state store in its own folder, installed for the holders.
class StoreFixture {
public:
    // Each fixture opens a store in its own temporary folder. The destructor uninstalls the global
    // store before m_dir, a member, is destroyed, so the folder still exists while the store is
    // removed.
    StoreFixture() { reopen(); }
    ~StoreFixture() { bloc::HydratedStorage::setStorage(nullptr); }

    // What a restart does: the store is read again from its file.
    void reopen() { bloc::HydratedStorage::setStorage(bloc::HydratedStorage::open(m_dir.path())); }
    // The store currently installed, i.e. the one the last reopen() opened.
    bloc::HydratedStorage *store() const { return bloc::HydratedStorage::storage(); }
    // Path of the store's file, read and overwritten directly by the persistence tests.
    QString boxFile() const { return store()->filePath(); }

private:
    // QTemporaryDir deletes the folder and its file when the fixture ends.
    QTemporaryDir m_dir;
};

class ThemeTable : public ::testing::TestWithParam<ThemeRow> {};

// Many theme fields share one row colour. Text colours the icons, dialog content and app bar
// foreground; background fills the scaffold, bottom bar and app bar; primary is reused for buttons
// and the selected bottom-bar items.
TEST_P(ThemeTable, BuildsTheThemeFromItsColours)
{
    const ThemeRow &row = GetParam();
    const ThemeData &t = themeDataFor(row.theme);
    EXPECT_EQ(appThemeName(row.theme), QLatin1String(row.name));
    EXPECT_EQ(t.brightness, row.brightness);
    EXPECT_EQ(t.colorScheme.brightness, row.brightness);
    EXPECT_EQ(t.primaryColor, row.primary);
    EXPECT_EQ(t.colorScheme.primary, row.primary);
    EXPECT_EQ(t.colorScheme.secondary, row.secondary);
    EXPECT_EQ(t.colorScheme.error, row.error);
    EXPECT_EQ(t.colorScheme.surface, row.surface);
    EXPECT_EQ(t.colorScheme.surfaceContainerHighest, row.highest);
    EXPECT_EQ(t.colorScheme.onPrimary, row.onPrimary);
    EXPECT_EQ(t.colorScheme.onSurface, row.onSurface);
    EXPECT_EQ(t.colorScheme.background, row.schemeBackground);
    EXPECT_EQ(t.scaffoldBackground, row.background);
    EXPECT_EQ(t.cardColor, row.cards);
    EXPECT_EQ(t.iconColor, row.text);
    EXPECT_EQ(t.dialogBackground, row.dialogs);
    EXPECT_EQ(t.dialogContentText, row.text);
    EXPECT_EQ(t.elevatedButtonBackground, row.primary);
    EXPECT_EQ(t.elevatedButtonForeground, row.buttonText);
    EXPECT_EQ(t.textButtonForeground, row.primary);
    EXPECT_EQ(t.bottomBarBackground, row.background);
    EXPECT_EQ(t.bottomBarSelectedIcon, row.primary);
    EXPECT_EQ(t.bottomBarSelectedItem, row.primary);
    EXPECT_EQ(t.bottomBarUnselectedIcon, row.unselectedIcon);
    EXPECT_EQ(t.bottomBarUnselectedItem, row.unselectedItem);
    EXPECT_EQ(t.appBarBackground, row.background);
    EXPECT_EQ(t.appBarForeground, row.text);
    EXPECT_EQ(t.appBarOverlayStyle, row.overlay);
}

TEST_P(ThemeTable, TextStylesAreOpenSansInTheTextColour)
{
    const ThemeRow &row = GetParam();
    const TextThemeData &text = themeDataFor(row.theme).textTheme;
    EXPECT_EQ(text.fontFamily, QStringLiteral("OpenSans"));
    // Size and weight of the eight text roles, in the order roles() returns them. Only the third
    // role is bold (700).
    const std::vector<std::pair<int, int>> expected{{64, 400}, {32, 400}, {24, 700}, {24, 400},
                                                    {20, 400}, {16, 400}, {14, 400}, {12, 400}};
    const auto roles = text.roles();
    ASSERT_EQ(roles.size(), expected.size());
    for (std::size_t i = 0; i < roles.size(); ++i) {
        SCOPED_TRACE(roles[i].first.toStdString());
        EXPECT_EQ(roles[i].second.size, expected[i].first);
        EXPECT_EQ(roles[i].second.weight, expected[i].second);
        EXPECT_EQ(roles[i].second.color, row.text);
    }
}

// Each role is checked in both the Active and Inactive groups, so a window losing focus keeps the
// same colours.
TEST_P(ThemeTable, PaletteCarriesTheThemeRoles)
{
    const ThemeRow &row = GetParam();
    const QPalette p = paletteFor(themeDataFor(row.theme));
    const std::pair<QPalette::ColorRole, QRgb> roles[] = {
        {QPalette::Window, row.background},     {QPalette::WindowText, row.text},
        {QPalette::Text, row.text},             {QPalette::Base, row.cards},
        {QPalette::AlternateBase, row.highest}, {QPalette::Button, row.primary},
        {QPalette::ButtonText, row.buttonText}, {QPalette::Highlight, row.primary},
        {QPalette::HighlightedText, row.buttonText}, {QPalette::Link, row.primary},
        {QPalette::LinkVisited, row.secondary}, {QPalette::ToolTipBase, row.dialogs},
        {QPalette::ToolTipText, row.text},      {QPalette::Mid, row.surface},
        {QPalette::BrightText, row.error},      {QPalette::Dark, row.unselectedItem},
        {QPalette::Shadow, row.unselectedIcon}, {QPalette::PlaceholderText, row.unselectedItem},
    };
    for (const auto &[role, argb] : roles) {
        SCOPED_TRACE(int(role));
        EXPECT_EQ(rgba(p.color(QPalette::Active, role)), argb);
        EXPECT_EQ(rgba(p.color(QPalette::Inactive, role)), argb);
    }
}

TEST_P(ThemeTable, StyleSheetUsesTheFamilyAndTheColours)
{
    const ThemeRow &row = GetParam();
    const QString sheet = styleSheetFor(themeDataFor(row.theme));
    // Formats a colour as the style sheet must write it, with alpha from 0 to 255. For example,
    // 0xFF3BAF85 gives "rgba(59, 175, 133, 255)".
    const auto cssOf = [](QRgb argb) {
        const QColor c = QColor::fromRgba(argb);
        return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
    };
    // Checks are plain substring matches, so spacing and punctuation in the generated sheet must
    // match exactly.
    EXPECT_TRUE(sheet.contains(QStringLiteral("font-family: \"OpenSans\""))) << qPrintable(sheet);
    EXPECT_TRUE(sheet.contains(QStringLiteral("QPushButton { background-color: %1; color: %2; font-size: 16px;")
                                   .arg(cssOf(row.primary), cssOf(row.buttonText))))
        << qPrintable(sheet);
    // 56 high: a stadium 52 high inside a margin of 2, which the focus border takes.
    EXPECT_TRUE(sheet.contains(QStringLiteral("border: none; margin: 2px; min-height: 52px; border-radius: 26px;"))) << qPrintable(sheet);
    // When focused, the margin drops to 0 and the radius becomes 28, half of the full 56, so the
    // stadium keeps its shape at the larger size.
    EXPECT_TRUE(sheet.contains(QStringLiteral("QPushButton:focus { margin: 0px; border-radius: 28px; }"))) << qPrintable(sheet);
    // Cards and dialogs are picked out by the themeRole dynamic property rather than by widget
    // class.
    EXPECT_TRUE(sheet.contains(QStringLiteral("QFrame[themeRole=\"card\"] { background-color: %1; }").arg(cssOf(row.cards))));
    EXPECT_TRUE(sheet.contains(QStringLiteral("QDialog, QFrame[themeRole=\"dialog\"] { background-color: %1; color: %2; }")
                                   .arg(cssOf(row.dialogs), cssOf(row.text))));
    EXPECT_TRUE(sheet.contains(
        QStringLiteral("QLabel[textStyle=\"displaySmall\"] { font-size: 24px; font-weight: 700; }")));
    EXPECT_TRUE(sheet.contains(
        QStringLiteral("QLabel[themeRole=\"appBarTitle\"] { font-size: 16px; font-weight: 700; color: %1; }").arg(cssOf(row.text))));
}

// The record must be exactly {"themeInt":N} with no other member, and reading it back must give
// the same theme.
TEST_P(ThemeTable, RecordNamesTheThemeIndex)
{
    const ThemeRow &row = GetParam();
    const QJsonObject record = ThemeState{themeDataFor(row.theme)}.toJson();
    EXPECT_EQ(QJsonDocument(record).toJson(QJsonDocument::Compact),
              QStringLiteral("{\"themeInt\":%1}").arg(row.index).toUtf8());
    const std::optional<ThemeState> restored = ThemeState::fromJson(record);
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(appThemeOf(restored->theme), row.theme);
}

TEST_P(ThemeTable, ChosenThemeSurvivesARestart)
{
    const ThemeRow &row = GetParam();
    StoreFixture store;
    {
        // The cubit lives only inside this block, so the file is read after it has been destroyed.
        ThemeCubit cubit;
        // Start elsewhere, so that choosing the row's theme is always a change.
        cubit.toggleTheme(row.theme == AppTheme::Light ? AppTheme::YellowDark : AppTheme::Light);
        cubit.toggleTheme(row.theme);
        EXPECT_EQ(cubit.currentTheme(), row.theme);
    }
    QFile file(store.boxFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject box = QJsonDocument::fromJson(file.readAll()).object();
    // The box file holds one object, and the theme's record sits under the "ThemeCubit" key.
    EXPECT_EQ(box.value(QStringLiteral("ThemeCubit")).toObject(), (QJsonObject{{QStringLiteral("themeInt"), row.index}}));

    // reopen() reads the file again and installs it, so the new cubit starts from what was written
    // to disk.
    store.reopen();
    ThemeCubit restarted;
    EXPECT_EQ(restarted.currentTheme(), row.theme);
    EXPECT_EQ(restarted.state().theme, themeDataFor(row.theme));
}

INSTANTIATE_TEST_SUITE_P(AllThemes, ThemeTable, ::testing::ValuesIn(kThemes), rowName);

// The table's order (HighDark, Light, Dark, YellowDark) differs from the index order in kThemes.
// The pair loop checks with == that no two entries hold the same data.
TEST(ThemeTableOrder, EntriesInTheirInsertionOrderAndAllDistinct)
{
    const auto &table = kAppThemeData();
    ASSERT_EQ(table.size(), 4u);
    const AppTheme order[] = {AppTheme::HighDark, AppTheme::Light, AppTheme::Dark, AppTheme::YellowDark};
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].first, order[i]);
        for (std::size_t j = i + 1; j < table.size(); ++j)
            EXPECT_FALSE(table[i].second == table[j].second) << i << " and " << j;
    }
}

// Records that name no theme: the holder keeps Dark.
struct BadRecord {
    const char *name;
    const char *json; // the value kept under "ThemeCubit"
};

// Each record must fail to restore: an index past 3 or below 0, the index as text, a fraction,
// null, a boolean, a missing member, and values that are not objects.
const BadRecord kBadRecords[] = {
    {"IndexPastTheEnd", R"({"themeInt": 4})"},
    {"NegativeIndex", R"({"themeInt": -1})"},
    {"IndexAsText", R"({"themeInt": "2"})"},
    {"Fraction", R"({"themeInt": 2.5})"},
    {"Null", R"({"themeInt": null})"},
    {"Boolean", R"({"themeInt": true})"},
    {"MemberMissing", R"({"theme": 2})"},
    {"NotAnObject", R"("HighDark")"},
    {"List", R"([2])"},
};

class BadRecordTable : public ::testing::TestWithParam<BadRecord> {};

TEST_P(BadRecordTable, StartsInDark)
{
    StoreFixture store;
    // Wrapping the value as {"v": …} lets even a bare string be parsed, since the document must be
    // an object at top level.
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("{\"v\":") + GetParam().json + "}");
    ASSERT_FALSE(doc.isNull()) << GetParam().json;
    // The record is written straight into the store and then reread, so the cubit meets it as it
    // would after a restart.
    store.store()->write(QStringLiteral("ThemeCubit"), doc.object().value(QStringLiteral("v")));
    store.reopen();
    // Only object values can reach ThemeState::fromJson. For them, fromJson itself must reject the
    // record.
    if (doc.object().value(QStringLiteral("v")).isObject()) {
        EXPECT_FALSE(ThemeState::fromJson(doc.object().value(QStringLiteral("v")).toObject()).has_value());
    }
    ThemeCubit cubit;
    EXPECT_EQ(cubit.currentTheme(), AppTheme::Dark);
    EXPECT_EQ(cubit.state().theme, themeDataFor(AppTheme::Dark));
}

INSTANTIATE_TEST_SUITE_P(Records, BadRecordTable, ::testing::ValuesIn(kBadRecords),
                         [](const ::testing::TestParamInfo<BadRecord> &info) { return std::string(info.param.name); });

// With no record, the cubit starts in Dark, and constructing it must not write a record of its
// own.
TEST(ThemeCubitStore, NoRecordStartsInDarkAndWritesNothing)
{
    StoreFixture store;
    ThemeCubit cubit;
    EXPECT_EQ(cubit.currentTheme(), AppTheme::Dark);
    EXPECT_TRUE(store.store()->read(QStringLiteral("ThemeCubit")).isUndefined());
}

TEST(ThemeCubitStore, StoredYellowDarkIsRestored)
{
    StoreFixture store;
    store.store()->write(QStringLiteral("ThemeCubit"), QJsonObject{{QStringLiteral("themeInt"), 3}});
    store.reopen();
    ThemeCubit cubit;
    EXPECT_EQ(cubit.currentTheme(), AppTheme::YellowDark);
}

// A valid record is written, then the file is cut off mid-object. After reopening, the store
// cannot use the file, and the cubit falls back to Dark instead of the stored 2.
TEST(ThemeCubitStore, UnreadableBoxStartsInDark)
{
    StoreFixture store;
    store.store()->write(QStringLiteral("ThemeCubit"), QJsonObject{{QStringLiteral("themeInt"), 2}});
    QFile file(store.boxFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{\"ThemeCubit\": {\"themeInt\": 2");
    file.close();
    store.reopen();
    ThemeCubit cubit;
    EXPECT_EQ(cubit.currentTheme(), AppTheme::Dark);
}

TEST(ThemeCubitStore, ChoosingTheCurrentThemeChangesNothing)
{
    StoreFixture store;
    // A record the holder would never write itself: if it were rewritten, "note" would go.
    const QJsonObject record{{QStringLiteral("themeInt"), 1}, {QStringLiteral("note"), true}};
    store.store()->write(QStringLiteral("ThemeCubit"), record);
    store.reopen();
    ThemeCubit cubit;
    ASSERT_EQ(cubit.currentTheme(), AppTheme::Light);
    // Counts state changes. Choosing the current theme must emit none and leave the stored record,
    // "note" included, untouched; the switch to HighDark emits one and rewrites the record.
    QSignalSpy changes(&cubit, &bloc::BlocBase::stateChanged);
    cubit.toggleTheme(AppTheme::Light);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(cubit.currentTheme(), AppTheme::Light);
    EXPECT_EQ(store.store()->read(QStringLiteral("ThemeCubit")).toObject(), record);

    cubit.toggleTheme(AppTheme::HighDark);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(store.store()->read(QStringLiteral("ThemeCubit")).toObject(),
              (QJsonObject{{QStringLiteral("themeInt"), 2}}));
}

TEST(ThemeFonts, OpenSansIsRegisteredFromTheAssets)
{
    // The fonts are registered from the assets. kAppFontFamily must then resolve to the "Open
    // Sans" family that the database lists.
    ASSERT_TRUE(registerAppFonts());
    EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("Open Sans")));
    QFont font(kAppFontFamily);
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Open Sans"));
}

// At 0 the blend gives the first theme's values, and at 1 the whole result equals the second
// theme.
TEST(ThemeBlend, EndsMatchTheThemesAndTheMiddleLiesBetween)
{
    const ThemeData &dark = themeDataFor(AppTheme::Dark);
    const ThemeData &light = themeDataFor(AppTheme::Light);
    EXPECT_EQ(blendThemes(dark, light, 0.0).scaffoldBackground, dark.scaffoldBackground);
    EXPECT_EQ(blendThemes(dark, light, 1.0), light);
    const QColor mid = QColor::fromRgba(blendThemes(dark, light, 0.5).scaffoldBackground);
    // Red and green go from 38 to 250, an average of 144 (0x90). Blue goes from 37 to 252, an
    // average of 144.5, which appears as 0x91, so halves round up.
    EXPECT_EQ(mid, QColor(0x90, 0x90, 0x91)); // halfway from 262625 to FAFAFC
}

// The applier on a window: the theme at once, each change over 200 ms.
class ThemeApplierTest : public ::testing::Test {
protected:
    // A plain label, and a label marked as a card that paints its own background so the card rule
    // in the style sheet becomes visible. applyAppTheme ties the cubit to the window.
    void SetUp() override
    {
        window.resize(320, 200);
        auto *layout = new QVBoxLayout(&window);
        label = new QLabel(QStringLiteral("Text"), &window);
        card = new QLabel(QStringLiteral("Card"), &window);
        card->setProperty("themeRole", QStringLiteral("card"));
        card->setAutoFillBackground(true);
        layout->addWidget(label);
        layout->addWidget(card);
        applier = applyAppTheme(&cubit, &window);
        window.show();
    }

    // The colour the user sees in the middle of a widget's free area.
    static QColor seenAt(QWidget *widget, QPoint point)
    {
        // grab() renders in device pixels, so the logical point is scaled by the device pixel
        // ratio before the pixel is read.
        return widget->grab().toImage().pixelColor(point * widget->devicePixelRatioF());
    }

    // Declared first, so the store is installed before the cubit is constructed and is removed
    // only after the cubit and window are destroyed.
    StoreFixture store;
    ThemeCubit cubit;
    QWidget window;
    QLabel *label = nullptr;
    QLabel *card = nullptr;
    ThemeApplier *applier = nullptr;
};

TEST_F(ThemeApplierTest, EachThemeReachesTheWindowAndItsWidgets)
{
    for (const ThemeRow &row : kThemes) {
        SCOPED_TRACE(row.name);
        // The fresh store starts in Dark, the first row, so no change is awaited there. Every
        // later row starts an animated change, which must be running right after the toggle and
        // end with exactly one themeApplied.
        if (cubit.currentTheme() != row.theme) {
            QSignalSpy applied(applier, &ThemeApplier::themeApplied);
            cubit.toggleTheme(row.theme);
            EXPECT_TRUE(applier->isChanging());
            ASSERT_TRUE(waitUntil([&] { return applied.count() == 1; }));
        }
        EXPECT_FALSE(applier->isChanging());
        EXPECT_EQ(applier->appliedTheme(), themeDataFor(row.theme));
        EXPECT_EQ(rgba(window.palette().color(QPalette::Window)), row.background);
        EXPECT_EQ(window.styleSheet(), styleSheetFor(themeDataFor(row.theme)));
        // Polishing applies the style sheet to the label before its palette is read.
        label->ensurePolished();
        EXPECT_EQ(rgba(label->palette().color(QPalette::WindowText)), row.text);
        // Children inherit every role, not only those the style sheet names.
        EXPECT_EQ(rgba(label->palette().color(QPalette::Highlight)), row.primary);
        EXPECT_EQ(rgba(card->palette().color(QPalette::Dark)), row.unselectedItem);
        EXPECT_EQ(rgba(seenAt(&window, QPoint(2, 2))), row.background);
        // Sampled near the card's right edge and away from its left-aligned text, so the pixel
        // shows the card's background.
        EXPECT_EQ(rgba(seenAt(card, QPoint(card->width() - 2, 2))), row.cards);
        // Saves one picture per theme, named after the row.
        testing_support::saveScreenshot(&window, QStringLiteral("theme_window_%1").arg(QLatin1String(row.name)));
    }
}

// The second toggle arrives while the first change is still running. Once nothing is changing, the
// result must be YellowDark, whose primary is the Highlight colour checked below.
TEST_F(ThemeApplierTest, ChangeInTheMiddleEndsOnTheLastTheme)
{
    QSignalSpy applied(applier, &ThemeApplier::themeApplied);
    cubit.toggleTheme(AppTheme::Light);
    cubit.toggleTheme(AppTheme::YellowDark);
    ASSERT_TRUE(waitUntil([&] { return applied.count() >= 1 && !applier->isChanging(); }));
    EXPECT_EQ(applier->appliedTheme(), themeDataFor(AppTheme::YellowDark));
    EXPECT_EQ(rgba(window.palette().color(QPalette::Highlight)), 0xFFB93449u);
}

} // namespace
