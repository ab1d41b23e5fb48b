/*
 * Loads the deliverable's settings from a JSON asset and keeps one copy for the life of the
 * process. fromFile reads and checks the file, and get calls it once with the engine's asset path
 * and then hands out the same object.
 */
#include "lib/core/app_settings.h"

#include "engine/engine.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

AppSettings AppSettings::fromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppSettingsException("assets/settings.json not found");
    // Text that is not a JSON object gives an empty object, so every value reads as an empty text
    // and the check below throws.
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    AppSettings s{o.value(QStringLiteral("contactEmail")).toString(), o.value(QStringLiteral("websiteUrl")).toString(),
                  o.value(QStringLiteral("tvBannerUrl")).toString(), o.value(QStringLiteral("toyWebsiteUrl")).toString(),
                  o.value(QStringLiteral("toyMarketplaceUrl")).toString(), o.value(QStringLiteral("followUrl")).toString(),
                  o.value(QStringLiteral("ratingUrl")).toString()};
    if (s.contactEmail.isEmpty() || s.websiteUrl.isEmpty() || s.followUrl.isEmpty() || s.ratingUrl.isEmpty())
        throw AppSettingsException("assets/settings.json needs \"contactEmail\", \"websiteUrl\", \"followUrl\" and \"ratingUrl\"");
    return s;
}

const AppSettings &AppSettings::get()
{
    // A function-local static is built on the first call that succeeds; if fromFile throws, the
    // next call tries to build it again.
    static const AppSettings settings = fromFile(engine::Engine::instance()->assetPath(QStringLiteral("settings.json")));
    return settings;
}
