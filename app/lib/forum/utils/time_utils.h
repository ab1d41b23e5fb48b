// Short ages of comments and replies: "just now", "5 min", "3 h", "2 d". Fixed texts,
// not translated.
#pragma once

#include <QDateTime>
#include <QString>

class TimeUtils {
public:
    TimeUtils() = delete;

    // The age of `time` at `now`, in whole units cut toward zero; a time in the future
    // is "just now".
    static QString formatTimeAgo(const QDateTime &time, const QDateTime &now = QDateTime::currentDateTime());
};
