/*
 * Builds the preferences card as one column: a language row with a combo box, a row of theme
 * squares, then three switch rows, with dividers between the rows. Picking a language stores its
 * code, switches the interface and starts the back-end and topic updates detached; the row labels
 * retranslate on each locale change. The squares act on a ThemeCubit that is looked up only when
 * the card is shown, and from then on they mark the cubit's theme. The switch flags start from the
 * stored preferences.
 */
#include "lib/settings/widgets/user_preference_card.h"

#include "engine/task_helpers.h"
#include "lib/core/preference_keys.h"
#include "lib/core/repositories/cloud_functions_repository.h"
#include "lib/core/theme/theme_cubit.h"
#include "lib/core/utils/globals.h"
#include "lib/core/utils/preferences_store.h"
#include "lib/settings/controller/notifications_controller.h"
#include "lib/settings/widgets/change_notification_switch.h"
#include "lib/settings/widgets/elided_label.h"
#include "lib/settings/widgets/settings_divider.h"
#include "lib/settings/widgets/theme_square.h"
#include "packages/bloc/bloc_provider.h"
#include "packages/localization/localization.h"
#include "packages/preferences/shared_preferences.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

preferences::SharedPreferences *preferencesStore()
{
    return sharedPreferences();
}

QString storedLocale()
{
    preferences::SharedPreferences *store = preferencesStore();
    // No store or no stored value gives an empty string, which the lookups below treat as an
    // unknown code.
    return store ? store->getString(prefkeys::kLocale).value_or(QString()) : QString();
}

bool storedSwitch(const QString &key)
{
    preferences::SharedPreferences *store = preferencesStore();
    // Defaults to true, so a switch with no stored value, or no store at all, starts on.
    return store ? store->getBool(key).value_or(true) : true;
}

} // namespace

ElidedLabel *UserPreferenceCard::rowLabel(const QString &key)
{
    auto *label = new ElidedLabel(localization::tr(key), this);
    label->setObjectName(key + QStringLiteral("Label"));
    // Kept with its key so that retranslate() can redo the text after a locale change.
    m_labels.append({label, key});
    return label;
}

void UserPreferenceCard::retranslate()
{
    for (const auto &[label, key] : m_labels)
        label->setFullText(localization::tr(key));
}

const QStringList &UserPreferenceCard::langs()
{
    // Parallel to locales(): index i of one pairs with index i of the other, so the two orders
    // must change together.
    static const QStringList names{QStringLiteral("English"), QStringLiteral("Нохчийн"), QStringLiteral("Français"), QStringLiteral("Русский")};
    return names;
}

const QStringList &UserPreferenceCard::locales()
{
    static const QStringList codes{QStringLiteral("en"), QStringLiteral("no"), QStringLiteral("fr"), QStringLiteral("ru")};
    return codes;
}

const QList<UserPreferenceCard::ThemeColours> &UserPreferenceCard::themeSquares()
{
    // This order sets the squares' left-to-right order and the index that markTheme() compares
    // against.
    static const QList<ThemeColours> squares{{AppTheme::Dark, QColor(0x1E7169), QColor(0x262625)},
                                             {AppTheme::Light, QColor(0x5AD383), QColor(0xFFFFFF)},
                                             {AppTheme::HighDark, QColor(0x2D3251), QColor(0x4CC49B)},
                                             {AppTheme::YellowDark, QColor(0xB93449), QColor(0x262625)}};
    return squares;
}

QString UserPreferenceCard::getCurrentLanguage()
{
    const QString code = storedLocale();
    // Any other code, the empty one included, falls through to the second name.
    if (code == QLatin1String("en"))
        return langs().at(0);
    if (code == QLatin1String("fr"))
        return langs().at(2);
    if (code == QLatin1String("ru"))
        return langs().at(3);
    return langs().at(1);
}

QString UserPreferenceCard::_getLocaleFromLanguage(const QString &name)
{
    // A known name maps to the code at its index, so "Français" at 2 gives "fr"; an unknown one
    // keeps the stored code, or "no" when none is stored.
    const qsizetype at = langs().indexOf(name);
    if (at >= 0)
        return locales().at(at);
    const QString stored = storedLocale();
    return stored.isEmpty() ? QStringLiteral("no") : stored;
}

UserPreferenceCard::UserPreferenceCard(QWidget *parent)
    : QWidget(parent)
    , m_dailyAlar(storedSwitch(prefkeys::kDailyAlar))
    , m_dailyKic(storedSwitch(prefkeys::kDailyKic))
    , m_newPoemSub(storedSwitch(prefkeys::kNewPoemSub))
{
    setObjectName(QStringLiteral("userPreferenceCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *languageRow = new QHBoxLayout;
    languageRow->addWidget(rowLabel(QStringLiteral("language")), 1);
    m_language = new QComboBox(this);
    m_language->setObjectName(QStringLiteral("languageBox"));
    m_language->setFrame(false);
    m_language->addItems(langs());
    // Shows the stored language without emitting textActivated, which only a user's pick emits.
    m_language->setCurrentText(getCurrentLanguage());
    connect(m_language, &QComboBox::textActivated, this, &UserPreferenceCard::onLanguagePicked);
    languageRow->addWidget(m_language);
    column->addLayout(languageRow);
    column->addWidget(new SettingsDivider(this));

    auto *themeRow = new QHBoxLayout;
    themeRow->addWidget(rowLabel(QStringLiteral("theme")), 1);
    themeRow->addSpacing(5);
    // The squares keep room around them for the focus ring: no more gap is needed.
    themeRow->setSpacing(0);
    for (const ThemeColours &colours : themeSquares()) {
        const AppTheme theme = colours.theme;
        // Every square starts unselected until followTheme() finds the cubit; before that a tap
        // does nothing, because m_themeCubit is still null.
        auto *square = new ThemeSquare(colours.first, colours.second, false, [this, theme] {
            if (m_themeCubit)
                m_themeCubit->toggleTheme(theme);
        }, this);
        square->setObjectName(QStringLiteral("themeSquare") + appThemeName(theme));
        themeRow->addWidget(square);
        m_squares << square;
    }
    column->addLayout(themeRow);

    // One entry per switch row: the label key, the notification type, the flag the row keeps and
    // where the created widget is stored, so one loop builds all three.
    const struct {
        const char *key;
        int type;
        bool *flag;
        ChangeNotificationSwitch **widget;
    } switches[] = {{"expressionOfDay", notifications::kExpressionOfDay, &m_dailyAlar, &m_expressionSwitch},
                    {"proverbOfDay", notifications::kProverbOfDay, &m_dailyKic, &m_proverbSwitch},
                    {"newPoemAdded", notifications::kNewPoem, &m_newPoemSub, &m_newPoemSwitch}};
    for (const auto &s : switches) {
        column->addWidget(new SettingsDivider(this));
        auto *row = new QHBoxLayout;
        row->addWidget(rowLabel(QLatin1String(s.key)), 1);
        // The callback captures the member's address, so a toggle updates the flag that the
        // getters and onLanguagePicked() read.
        bool *flag = s.flag;
        const int type = s.type;
        *s.widget = new ChangeNotificationSwitch(*flag, [flag, type](bool value) {
            *flag = value;
            // The flag is already set when requestPermission starts; the callback does not wait
            // for the request.
            engine::startDetached(requestPermission(value, type), QStringLiteral("push switch"));
        }, this);
        (*s.widget)->setObjectName(QLatin1String(s.key) + QStringLiteral("Switch"));
        row->addWidget(*s.widget);
        column->addLayout(row);
    }
    column->addStretch(1);
    connect(localization::Localization::instance(), &localization::Localization::localeChanged, this, &UserPreferenceCard::retranslate);
}

void UserPreferenceCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followTheme();
}

// The holder is found once the card sits under the root's provider.
void UserPreferenceCard::followTheme()
{
    if (m_themeCubit)
        return;
    try {
        // The read throws ProviderNotFound while no provider can be reached from this widget; the
        // catch leaves m_themeCubit null, so the next show tries again.
        m_themeCubit = bloc::read<ThemeCubit>(this);
    } catch (const bloc::ProviderNotFound &) {
        return;
    }
    // Marks the theme at once and then on each state change; a state that gives no AppTheme leaves
    // the marks as they are.
    markTheme(m_themeCubit->currentTheme());
    m_themeCubit->listen(this, [this](const ThemeState &state) {
        if (const std::optional<AppTheme> theme = appThemeOf(state.theme))
            markTheme(*theme);
    });
}

void UserPreferenceCard::markTheme(AppTheme theme)
{
    for (qsizetype i = 0; i < m_squares.size(); ++i)
        m_squares[i]->setSelected(themeSquares().at(i).theme == theme);
}

void UserPreferenceCard::onLanguagePicked(const QString &name)
{
    // An empty pick shows the stored language again; any other pick shows the picked name.
    m_language->setCurrentText(name.isEmpty() ? getCurrentLanguage() : name);
    if (name.isEmpty())
        return;
    const QString code = changeLocale(name);
    // The back end hears of the new code only while a user is signed in; both topic refreshes run
    // either way, with the current switch flags.
    if (Globals::signedInUser)
        engine::startDetached(CloudFunctionsRepository::instance().updateUserLocale(Globals::signedInUser->email, code),
                              QStringLiteral("user locale"));
    engine::startDetached(refreshDailyExpression(m_dailyAlar, code), QStringLiteral("daily expression topics"));
    engine::startDetached(refreshDailyKic(m_dailyKic, code), QStringLiteral("daily proverb topics"));
}

QString UserPreferenceCard::changeLocale(const QString &name)
{
    const QString code = _getLocaleFromLanguage(name);
    if (preferences::SharedPreferences *store = preferencesStore())
        engine::startDetached(store->setString(prefkeys::kLocale, code), QStringLiteral("locale preference"));
    engine::startDetached(localization::Localization::instance()->setLocale(code), QStringLiteral("interface language"));
    return code;
}
