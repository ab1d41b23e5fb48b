// A user's counters, kept by the back end in the user's document.
#pragma once

#include <QVariantMap>

#include <stdexcept>

class UserStatsFormatException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class UserStats {
public:
    // Each counter is 0 when its key is absent. Throws UserStatsFormatException when a
    // counter is not a whole number, "memberSince" or "lastChangeOfName" not a time stamp
    // ("lastChangeOfName" may be null), or "premium" not a bool.
    static UserStats fromMap(const QVariantMap &data);

    bool operator==(const UserStats &) const = default;

    qint64 nbPoems = 0;
    qint64 nbComments = 0;
    qint64 nbQuestions = 0;

private:
    UserStats() = default;
};
