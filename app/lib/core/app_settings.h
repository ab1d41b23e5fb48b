// Settings of the deliverable read from "assets/settings.json": the maker's contact
// address and web site.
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

    // Read once from the assets; throws AppSettingsException when the file or a
    // setting is missing.
    static const AppSettings &get();
    static AppSettings fromFile(const QString &path);
};
