// The entries of the settings' social links card, built once per run.
#pragma once

#include <QList>
#include <QString>

#include <optional>

struct SocialMedia {
    QString icon; // asset path
    QString name; // fixed, not translated
    std::optional<QString> link;
};

const QList<SocialMedia> &socialMediaList();
