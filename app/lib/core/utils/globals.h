// The process-wide state every screen shares. Read and written on the UI thread only;
// nothing here is persisted.
#pragma once

#include "lib/core/models/user_favourites.h"
#include "lib/core/utils/bool_notifier.h"
#include "lib/core/utils/global_key.h"

#include <QString>

#include <optional>

namespace router { class RootNavigator; }
class ScaffoldMessenger;

// The authentication service's record of the signed-in user.
struct SignedInUser {
    QString uid;
    QString displayName;
    QString email;
    QString photoURL;
    bool operator==(const SignedInUser &) const = default;
};

class Globals {
public:
    Globals() = delete;

    // Made at first use.
    static GlobalKey<router::RootNavigator> &navKey();
    static GlobalKey<ScaffoldMessenger> &scaffoldMessengerKey();

    // Nothing assigns it: it stays empty.
    static inline std::optional<QString> userDeviceToken;
    static inline std::optional<SignedInUser> signedInUser;
    // Empty reads as false.
    static inline std::optional<bool> isAdmin;
    static inline std::optional<QString> updatedUserName;
    static BoolNotifier &showBadge();
    static UserFavourites &userFavourites();

    // Drops what was loaded for the signed-in user: the user, the favourites, the
    // administrator flag and the forum badge (after a sign-out).
    static void clearUserData();
    // Clears the user data when it belongs to an account other than uid (another user
    // signed in); keeps it for the same account.
    static void forgetOtherUser(const QString &uid);
    // Makes the entry records' saved flags read userFavourites().
    static void installFavouritesLookup();

    // The preference "locale" when present and not empty; else the interface language
    // of the built root; "en" before anything is built.
    static QString _getLocale();

    // Translation of a set expression in the interface language: "en" takes the English
    // text, "fr" the French one, each falling back to the Russian one; any other code
    // takes the Russian text, falling back to the English one; "" when both are null.
    static QString pickExpressionTranslation(const QString &locale, const std::optional<QString> &russian,
                                             const std::optional<QString> &english, const std::optional<QString> &french);
    // Proverbs have no fall-back: the chosen language's text, which may be null.
    static std::optional<QString> pickProverbTranslation(const QString &locale, const std::optional<QString> &russian,
                                                         const std::optional<QString> &english, const std::optional<QString> &french);

    template<typename Expression>
    static QString getLocaleLanguageTranslation(const Expression &e)
    {
        return pickExpressionTranslation(_getLocale(), opt(e.translation), opt(e.translationEn), opt(e.translationFr));
    }
    template<typename Expression>
    static QString getLocaleLanguageTranslation2(const Expression &e)
    {
        return pickExpressionTranslation(_getLocale(), opt(e.translation2), opt(e.translationEn2), opt(e.translationFr2));
    }
    template<typename Expression>
    static QString getLocaleLanguageTranslation3(const Expression &e)
    {
        return pickExpressionTranslation(_getLocale(), opt(e.translation3), opt(e.translationEn3), opt(e.translationFr3));
    }
    template<typename Proverb>
    static std::optional<QString> getLocaleProverbLanguageTranslation(const Proverb &p)
    {
        return pickProverbTranslation(_getLocale(), opt(p.translationRu), opt(p.translationEn), opt(p.translationFr));
    }

private:
    static std::optional<QString> opt(const std::optional<QString> &v) { return v; }
    static std::optional<QString> opt(const QString &v) { return v.isNull() ? std::nullopt : std::optional<QString>(v); }
};
