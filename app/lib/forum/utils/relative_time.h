// The age of a post as a phrase of the system's language ("5 minutes ago", "5 минут
// назад", "il y a 5 minutes"); English for a language it does not know.
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

class RelativeTime {
public:
    RelativeTime() = delete;

    static QString format(const QDateTime &time, const QDateTime &now = QDateTime::currentDateTime(),
                          const QLocale &locale = QLocale::system());
};
