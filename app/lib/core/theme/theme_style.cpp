#include "lib/core/theme/theme_style.h"

#include "engine/engine.h"
#include "lib/core/theme/theme_cubit.h"
#include "lib/core/utils/globals.h"
#include "lib/core/utils/scaffold_messenger.h"

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QFont>
#include <QFontDatabase>

QColor toColor(QRgb argb)
{
    return QColor::fromRgba(argb);
}

QPalette paletteFor(const ThemeData &t)
{
    QPalette p;
    const auto set = [&p](QPalette::ColorRole role, QRgb argb) { p.setColor(QPalette::All, role, toColor(argb)); };
    set(QPalette::Window, t.scaffoldBackground);
    set(QPalette::WindowText, t.textTheme.bodyMedium.color);
    set(QPalette::Text, t.textTheme.bodyMedium.color);
    set(QPalette::Base, t.cardColor);
    set(QPalette::AlternateBase, t.colorScheme.surfaceContainerHighest);
    set(QPalette::Button, t.elevatedButtonBackground);
    set(QPalette::ButtonText, t.elevatedButtonForeground);
    set(QPalette::Highlight, t.primaryColor);
    set(QPalette::HighlightedText, t.elevatedButtonForeground);
    set(QPalette::Link, t.textButtonForeground);
    set(QPalette::LinkVisited, t.colorScheme.secondary);
    set(QPalette::ToolTipBase, t.dialogBackground);
    set(QPalette::ToolTipText, t.dialogContentText);
    set(QPalette::Mid, t.colorScheme.surface);
    set(QPalette::BrightText, t.colorScheme.error);
    set(QPalette::Dark, t.bottomBarUnselectedItem);
    set(QPalette::Shadow, t.bottomBarUnselectedIcon);
    set(QPalette::PlaceholderText, t.bottomBarUnselectedItem);
    set(QPalette::Light, t.colorScheme.surfaceContainerHighest);
    set(QPalette::Midlight, t.dividerColor);
    // Disabled text: the text colour, faded.
    QColor disabled = toColor(t.textTheme.bodyMedium.color);
    disabled.setAlphaF(0.38f);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}

namespace {

// The width of a focus border drawn by the style sheet.
constexpr int kFocusBorder = 2;

QString css(QRgb argb)
{
    const QColor c = toColor(argb);
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Sizes and weights only: the text colour comes from the palette, which a colour
// rule here would pin on every widget it matches.
QString textStyleRule(const QString &selector, const TextStyleData &s)
{
    return QStringLiteral("%1 { font-size: %2px; font-weight: %3; }\n").arg(selector).arg(s.size).arg(s.weight);
}

} // namespace

QColor focusColorFor(const ThemeData &theme)
{
    return toColor(theme.textTheme.bodyMedium.color);
}

QString focusBorderRule(const QStringList &controls)
{
    QStringList focused;
    for (const QString &control : controls)
        focused << control + QStringLiteral(":focus");
    // The palette's text colour is the focus colour (the application's palette follows
    // the theme, and a sheet's palette() reads it).
    return QStringLiteral("%1 { border: %2px solid palette(window-text); }\n").arg(focused.join(QStringLiteral(", "))).arg(kFocusBorder);
}

// The property rules name the classes that carry the properties (labels, buttons,
// frames): Qt matches every rule against every widget it polishes, and a rule that names
// a class is passed over at once by the many widgets of another class (a list's cards).
QString styleSheetFor(const ThemeData &t)
{
    QString sheet;
    const TextStyleData &body = t.textTheme.bodyMedium;
    sheet += QStringLiteral("QWidget { font-family: \"%1\"; font-size: %2px; }\n")
                 .arg(t.textTheme.fontFamily)
                 .arg(body.size);
    for (const auto &[role, style] : t.textTheme.roles())
        sheet += textStyleRule(QStringLiteral("QLabel[textStyle=\"%1\"]").arg(role), style);

    const QString focus = focusColorFor(t).name(QColor::HexArgb);
    // Raised buttons: a stadium in the primary colour in a box 56 high. Around the
    // stadium the room of the focus border, which the focus takes (the margin gives way
    // to the border, so nothing inside moves): the ring lies on what is behind the
    // button, from which it stands out in every theme, where on the fill it would not
    // (the primary colour of HighDark beside its white text).
    sheet += QStringLiteral(
                 "QPushButton { background-color: %1; color: %2; font-size: %3px; border: none; margin: %6px;"
                 " min-height: %4px; border-radius: %5px; padding: 0 24px; }\n")
                 .arg(css(t.elevatedButtonBackground), css(t.elevatedButtonForeground))
                 .arg(t.elevatedButtonTextSize)
                 .arg(t.elevatedButtonMinHeight - 2 * kFocusBorder)
                 .arg(t.elevatedButtonMinHeight / 2 - kFocusBorder)
                 .arg(kFocusBorder);
    sheet += QStringLiteral("QPushButton:disabled { background-color: %1; }\n").arg(css(t.colorScheme.surface));
    // Text buttons: primary text on nothing.
    sheet += QStringLiteral(
                 "QPushButton[flat=\"true\"], QPushButton[themeRole=\"textButton\"] { background-color: transparent; color: %1;"
                 " font-size: %2px; min-height: 0px; border-radius: 0px; padding: 6px 12px; }\n")
                 .arg(css(t.textButtonForeground))
                 .arg(t.textButtonTextSize);
    sheet += QStringLiteral(
                 "QPushButton:focus, QToolButton:focus { border: %1px solid %2; }\n"
                 "QPushButton:focus { margin: 0px; border-radius: %3px; }\n"
                 "QPushButton[flat=\"true\"]:focus, QPushButton[themeRole=\"textButton\"]:focus, QToolButton:focus { border-radius: 6px; }\n")
                 .arg(kFocusBorder)
                 .arg(focus)
                 .arg(t.elevatedButtonMinHeight / 2);
    // The drop-down lists: the text colour on the card they sit on; the open list like a
    // dialog, its current row on the highest surface.
    sheet += QStringLiteral(
                 "QComboBox { color: %1; background-color: transparent; border: %2px solid transparent; border-radius: 6px;"
                 " padding: 2px 6px; }\n"
                 "QComboBox:focus { border-color: %3; }\n"
                 "QComboBox QAbstractItemView { background-color: %4; color: %1; selection-background-color: %5; selection-color: %1; }\n")
                 .arg(css(body.color))
                 .arg(kFocusBorder)
                 .arg(focus, css(t.dialogBackground), css(t.colorScheme.surfaceContainerHighest));
    sheet += QStringLiteral("QFrame[themeRole=\"card\"] { background-color: %1; }\n").arg(css(t.cardColor));
    sheet += QStringLiteral("QDialog, QFrame[themeRole=\"dialog\"] { background-color: %1; color: %2; }\n")
                 .arg(css(t.dialogBackground), css(t.dialogContentText));
    sheet += QStringLiteral("QFrame[themeRole=\"appBar\"] { background-color: %1; color: %2; }\n")
                 .arg(css(t.appBarBackground), css(t.appBarForeground));
    sheet += QStringLiteral("QLabel[themeRole=\"appBarTitle\"] { font-size: %1px; font-weight: %2; color: %3; }\n")
                 .arg(t.appBarTitleSize)
                 .arg(t.appBarTitleWeight)
                 .arg(css(t.appBarForeground));
    // Text fields: a thin line in the surface colour, twice as wide in the focus colour
    // while they have the focus (the padding gives the room, so nothing moves).
    sheet += QStringLiteral(
                 "QLineEdit, QTextEdit, QPlainTextEdit { background-color: %1; color: %2;"
                 " selection-background-color: %3; selection-color: %4; border: 1px solid %5; padding: 1px; border-radius: 4px; }\n"
                 "QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus { border: %6px solid %7; padding: 0px; }\n")
                 .arg(css(t.colorScheme.surfaceContainerHighest), css(body.color), css(t.primaryColor),
                      css(t.elevatedButtonForeground), css(t.colorScheme.surface))
                 .arg(kFocusBorder)
                 .arg(focus);
    sheet += QStringLiteral("QToolTip { background-color: %1; color: %2; border: none; }\n")
                 .arg(css(t.dialogBackground), css(t.dialogContentText));
    return sheet;
}

QColor blendColors(const QColor &from, const QColor &to, double t)
{
    const auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()),
                  mix(from.alpha(), to.alpha()));
}

ThemeData blendThemes(const ThemeData &from, const ThemeData &to, double t)
{
    ThemeData out = to;
    const auto blend = [t](Argb a, Argb b) { return blendColors(toColor(a), toColor(b), t).rgba(); };
    const auto blendInto = [&](Argb ThemeData::*field) { out.*field = blend(from.*field, to.*field); };
    for (Argb ThemeData::*field :
         {&ThemeData::primaryColor, &ThemeData::scaffoldBackground, &ThemeData::cardColor, &ThemeData::iconColor,
          &ThemeData::dialogBackground, &ThemeData::dialogContentText, &ThemeData::dividerColor,
          &ThemeData::elevatedButtonBackground, &ThemeData::elevatedButtonForeground, &ThemeData::textButtonForeground, &ThemeData::bottomBarBackground,
          &ThemeData::bottomBarSelectedIcon, &ThemeData::bottomBarUnselectedIcon, &ThemeData::bottomBarSelectedItem,
          &ThemeData::bottomBarUnselectedItem, &ThemeData::appBarBackground, &ThemeData::appBarForeground})
        blendInto(field);
    for (Argb ColorSchemeData::*field :
         {&ColorSchemeData::primary, &ColorSchemeData::onPrimary, &ColorSchemeData::secondary,
          &ColorSchemeData::onSecondary, &ColorSchemeData::error, &ColorSchemeData::onError, &ColorSchemeData::surface,
          &ColorSchemeData::onSurface, &ColorSchemeData::surfaceContainerHighest, &ColorSchemeData::background,
          &ColorSchemeData::onBackground})
        out.colorScheme.*field = blend(from.colorScheme.*field, to.colorScheme.*field);
    for (TextStyleData TextThemeData::*field :
         {&TextThemeData::displayLarge, &TextThemeData::displayMedium, &TextThemeData::displaySmall,
          &TextThemeData::headlineMedium, &TextThemeData::headlineSmall, &TextThemeData::titleMedium,
          &TextThemeData::bodyMedium, &TextThemeData::bodySmall})
        (out.textTheme.*field).color = blend((from.textTheme.*field).color, (to.textTheme.*field).color);
    return out;
}

bool registerAppFonts()
{
    static const bool registered = [] {
        bool regular = false;
        QStringList families;
        for (const char *file : {"OpenSans-Regular.ttf", "OpenSans-Bold.ttf"}) {
            const QString path = engine::Engine::instance()->assetPath(QStringLiteral("fonts/") + QLatin1String(file));
            const int id = QFile::exists(path) ? QFontDatabase::addApplicationFont(path) : -1;
            if (id < 0) {
                qWarning().noquote() << "font not loaded:" << path;
                continue;
            }
            if (QLatin1String(file) == QLatin1String("OpenSans-Regular.ttf"))
                regular = true;
            families << QFontDatabase::applicationFontFamilies(id);
        }
        // The files name their family "Open Sans"; the text styles name it without the
        // blank.
        families.removeDuplicates();
        if (!families.isEmpty() && !families.contains(kAppFontFamily))
            QFont::insertSubstitutions(kAppFontFamily, families);
        return regular;
    }();
    return registered;
}

ThemeApplier::ThemeApplier(ThemeCubit *cubit, QWidget *target)
    : QObject(target)
    , m_target(target)
    , m_animation(new QVariantAnimation(this))
{
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(kChangeDurationMs);
    m_animation->setEasingCurve(QEasingCurve::Linear);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (m_animation->state() == QAbstractAnimation::Running)
            apply(blendThemes(m_from, m_to, value.toDouble()));
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        apply(m_to);
        m_applied = m_to;
        Q_EMIT themeApplied();
    });

    m_applied = cubit->state().theme;
    m_to = m_applied;
    apply(m_applied);
    cubit->listen(this, [this](const ThemeState &state) { startChange(state.theme); });
}

bool ThemeApplier::isChanging() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void ThemeApplier::startChange(const ThemeData &next)
{
    // A change that arrives mid-way starts from where the window is now.
    m_from = isChanging() ? blendThemes(m_from, m_to, m_animation->currentValue().toDouble()) : m_applied;
    m_to = next;
    m_animation->stop();
    m_animation->start();
}

void ThemeApplier::apply(const ThemeData &theme)
{
    if (!m_target)
        return;
    m_target->setAutoFillBackground(true);
    // The style sheet first: changing it restores the palette the widget had when it
    // was last polished.
    m_target->setStyleSheet(styleSheetFor(theme));
    const QPalette palette = paletteFor(theme);
    // The application's palette too: widgets under a style sheet do not inherit a
    // palette set on their parent, and pop-ups have no parent at all.
    QApplication::setPalette(palette);
    m_target->setPalette(palette);
    if (ScaffoldMessenger *messenger = Globals::scaffoldMessengerKey().currentState())
        messenger->setProperty("errorColor", toColor(theme.colorScheme.error));
}

ThemeApplier *applyAppTheme(ThemeCubit *cubit, QWidget *target)
{
    registerAppFonts();
    return new ThemeApplier(cubit, target);
}
