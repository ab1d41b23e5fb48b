/*
 * Holds the process-wide singletons, the reset of per-user data, and translation picking.
 * Function-local statics build each key, the badge and the favourites on first call. clearUserData
 * resets all user state in one step, and forgetOtherUser calls it only when the account changes.
 * _getLocale prefers the saved preference over the live localization, so both pickers follow the
 * user's choice.
 */
#include "lib/core/utils/globals.h"

#include "lib/core/preference_keys.h"
#include "lib/core/utils/preferences_store.h"
#include "lib/models/favourites_lookup.h"
#include "packages/localization/localization.h"
#include "packages/preferences/shared_preferences.h"

GlobalKey<router::RootNavigator> &Globals::navKey()
{
    static GlobalKey<router::RootNavigator> key;
    return key;
}

GlobalKey<ScaffoldMessenger> &Globals::scaffoldMessengerKey()
{
    static GlobalKey<ScaffoldMessenger> key;
    return key;
}

BoolNotifier &Globals::showBadge()
{
    // Heap-allocated and never deleted, so the notifier is not destroyed at exit.
    static BoolNotifier *badge = new BoolNotifier(false);
    return *badge;
}

UserFavourites &Globals::userFavourites()
{
    static UserFavourites favourites = UserFavourites::empty();
    return favourites;
}

void Globals::clearUserData()
{
    signedInUser.reset();
    isAdmin.reset();
    // Assigns into the existing static rather than replacing it, so references taken from
    // userFavourites() stay valid.
    userFavourites() = UserFavourites::empty();
    // Emits valueChanged only if the badge was showing.
    showBadge().setValue(false);
}

void Globals::forgetOtherUser(const QString &uid)
{
    // With no signed-in user there is nothing to forget. The same uid keeps the loaded favourites.
    if (signedInUser && signedInUser->uid != uid)
        clearUserData();
}

void Globals::installFavouritesLookup()
{
    // The lambda calls userFavourites() on every lookup, so it sees contents replaced later by
    // clearUserData.
    models::setFavouritesLookup([](int typeCode, const QString &id) { return userFavourites().contains(typeCode, id); });
}

QString Globals::_getLocale()
{
    if (preferences::SharedPreferences *store = sharedPreferences()) {
        const std::optional<QString> saved = store->getString(prefkeys::kLocale);
        if (saved && !saved->isEmpty())
            return *saved;
    }
    // The localization is consulted only once the snack-bar host has attached itself.
    if (!scaffoldMessengerKey().currentObject())
        return QStringLiteral("en");
    return localization::Localization::instance()->currentLocale();
}

QString Globals::pickExpressionTranslation(const QString &locale, const std::optional<QString> &russian,
                                           const std::optional<QString> &english, const std::optional<QString> &french)
{
    const std::optional<QString> *first = &russian;
    const std::optional<QString> *second = &english;
    // With locale "fr", a null French text and a Russian text set, the Russian text is returned.
    if (locale == QLatin1String("en"))
        first = &english, second = &russian;
    else if (locale == QLatin1String("fr"))
        first = &french, second = &russian;
    if (*first)
        return **first;
    if (*second)
        return **second;
    return QString(QLatin1String(""));
}

std::optional<QString> Globals::pickProverbTranslation(const QString &locale, const std::optional<QString> &russian,
                                                       const std::optional<QString> &english, const std::optional<QString> &french)
{
    if (locale == QLatin1String("en"))
        return english;
    if (locale == QLatin1String("fr"))
        return french;
    return russian;
}
