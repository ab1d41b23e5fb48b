/*
 * Builds the general options list and keeps one copy in a function-local static, made as for an
 * administrator on first use. Each call of generalOptions copies that list and drops the admin
 * entry when Globals::isAdmin is false or unset. resetGeneralOptions empties the cache, so the
 * next call builds the list again in the language of that moment.
 */
#include "lib/settings/models/general_option.h"

#include "lib/core/utils/globals.h"
#include "packages/localization/localization.h"

#include <memory>

namespace {

// Function-local so the pointer exists on first use; null means the list is not built yet.
std::unique_ptr<QList<GeneralOption>> &cached()
{
    static std::unique_ptr<QList<GeneralOption>> list;
    return list;
}

} // namespace

QList<GeneralOption> buildGeneralOptions(bool isAdmin)
{
    using localization::tr;
    const QString folder = QStringLiteral("assets/images/setting_icon/svg/");
    QList<GeneralOption> options;
    // The admin title is fixed English and is not passed through tr.
    if (isAdmin)
        options.append({folder + QStringLiteral("users.svg"), QStringLiteral("Admin Panel"), GeneralOptionType::adminPanel, std::nullopt});
    options.append({folder + QStringLiteral("insta.svg"), tr(QStringLiteral("followUs")), GeneralOptionType::followUs, std::nullopt});
    options.append({folder + QStringLiteral("star.svg"), tr(QStringLiteral("rateUs")), GeneralOptionType::rateUs, tr(QStringLiteral("doYouEnjoy"))});
    options.append({folder + QStringLiteral("share.svg"), tr(QStringLiteral("inviteFriends")), GeneralOptionType::inviteFriends,
                    tr(QStringLiteral("shareWithLink"))});
    return options;
}

QList<GeneralOption> generalOptions()
{
    if (!cached())
        cached() = std::make_unique<QList<GeneralOption>>(buildGeneralOptions(true));
    // Another account may have signed in since the texts were made.
    QList<GeneralOption> options = *cached();
    if (!Globals::isAdmin.value_or(false))
        options.removeIf([](const GeneralOption &option) { return option.type == GeneralOptionType::adminPanel; });
    return options;
}

void resetGeneralOptions()
{
    cached().reset();
}
