// Settings of the deliverable read from "assets/settings.json": the maker's contact
// address, web site, social-media page and rating page.
#pragma once

#include <QString>

#include <stdexcept>

class AppSettingsException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct AppSettings {
    QString contactEmail;
    QString websiteUrl;
    // The home banners' links: the video channel, the toy maker's site and the toy's
    // marketplace page (empty when not set).
    QString tvBannerUrl;
    QString toyWebsiteUrl;
    QString toyMarketplaceUrl;
    QString followUrl; // the maker's social-media page
    QString ratingUrl; // the maker's app-store redirect page

    // Read once from the assets; throws AppSettingsException when the file or a
    // setting is missing.
    static const AppSettings &get();
    static AppSettings fromFile(const QString &path);
};
