// The application's package information as the platform reports it.
#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

struct PackageInfo {
    QString appName;
    QString packageName;
    QString version; // the version name, without build number
    QString buildNumber;

    // Throws engine::PlatformException / engine::MissingPluginException.
    static QCoro::Task<PackageInfo> fromPlatform();
};
