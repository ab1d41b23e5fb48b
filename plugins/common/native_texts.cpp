/*
 * Translates the host dialogs' fixed English texts into Russian or French by searching a static
 * table keyed on the English form, and picks that language from a locale. Texts with placeholders
 * such as %1 are stored unfilled, so a caller must look a text up before filling in its arguments,
 * or it will not match. A text not in the table, or one asked for in English, comes back
 * unchanged.
 */
#include "plugins/common/native_texts.h"

namespace plugins {

namespace {

// One row of the table: the three forms of a single text as UTF-8 literals, with the English form
// serving as the lookup key.
struct Entry {
    const char *english;
    const char *russian;
    const char *french;
};

// Every text the host's dialogs show.
constexpr Entry kTexts[] = {
    // The share sheet.
    {"Share", "Поделиться", "Partager"},
    {"Copy", "Копировать", "Copier"},
    {"Send by e-mail", "Отправить по эл. почте", "Envoyer par e-mail"},
    {"Close", "Закрыть", "Fermer"},
    // The account chooser.
    {"Sign in with %1", "Вход через %1", "Se connecter avec %1"},
    {"Choose an account", "Выберите аккаунт", "Choisissez un compte"},
    {"to continue to Lumivar with %1", "чтобы продолжить в Lumivar через %1", "pour continuer vers Lumivar avec %1"},
    {"Continue", "Продолжить", "Continuer"},
    {"Create a local account", "Создайте локальный аккаунт", "Créez un compte local"},
    {"Or create another local account", "Или создайте другой локальный аккаунт", "Ou créez un autre compte local"},
    {"Display name", "Отображаемое имя", "Nom affiché"},
    {"E-mail address", "Адрес эл. почты", "Adresse e-mail"},
    {"Create and continue", "Создать и продолжить", "Créer et continuer"},
    {"Cancel", "Отмена", "Annuler"},
    {"Enter a name of 1 to 100 characters.", "Введите имя длиной от 1 до 100 символов.", "Saisissez un nom de 1 à 100 caractères."},
    {"Enter a valid e-mail address.", "Введите действительный адрес эл. почты.", "Saisissez une adresse e-mail valide."},
    {"An account with this e-mail address exists already.", "Аккаунт с этим адресом эл. почты уже существует.",
     "Un compte avec cette adresse e-mail existe déjà."},
    {"A name may not hold control or text-direction characters.", "Имя не может содержать управляющие символы и символы направления текста.",
     "Un nom ne peut contenir ni caractères de contrôle ni caractères de direction du texte."},
};

} // namespace

NativeLanguage nativeLanguage(const QLocale &locale)
{
    // Only the language is looked at, not the country, so French in any country gives French.
    // Every language other than Russian and French falls back to English.
    switch (locale.language()) {
    case QLocale::Russian:
        return NativeLanguage::Russian;
    case QLocale::French:
        return NativeLanguage::French;
    default:
        return NativeLanguage::English;
    }
}

QString nativeText(const QString &english, NativeLanguage language)
{
    // Linear scan in table order with an exact, case-sensitive comparison. If an English key
    // appeared twice, the first row would win.
    for (const Entry &entry : kTexts) {
        if (english != QLatin1String(entry.english))
            continue;
        switch (language) {
        case NativeLanguage::Russian:
            return QString::fromUtf8(entry.russian);
        case NativeLanguage::French:
            return QString::fromUtf8(entry.french);
        case NativeLanguage::English:
            break;
        }
        // A match asked for in English leaves the loop and returns the input, which equals the
        // stored English form.
        break;
    }
    return english;
}

} // namespace plugins
