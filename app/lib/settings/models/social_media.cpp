/*
 * Builds the social links list once, on the first call, from the app settings' website and follow
 * URLs; later calls return that same list, so settings changed afterwards are not seen.
 */
#include "lib/settings/models/social_media.h"

#include "lib/core/app_settings.h"

const QList<SocialMedia> &socialMediaList()
{
    static const QList<SocialMedia> list = [] {
        const QString folder = QStringLiteral("assets/images/setting_icon/svg/");
        const AppSettings &settings = AppSettings::get();
        return QList<SocialMedia>{{folder + QStringLiteral("globe.svg"), QStringLiteral("Website"), settings.websiteUrl},
                                  {folder + QStringLiteral("envelope.svg"), QStringLiteral("Contact"), settings.followUrl},
                                  {folder + QStringLiteral("info.svg"), QStringLiteral("About"), std::nullopt}};
    }();
    return list;
}
