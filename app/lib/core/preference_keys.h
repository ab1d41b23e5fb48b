// Every key kept in the key-value preferences store, with its type and its default.
#pragma once

#include <QLatin1StringView>
#include <QVariant>

#include <array>

namespace prefkeys {

inline const QString kLocale = QStringLiteral("locale");             // text: "en", "ru", "fr" or "no"
inline const QString kLastVisit = QStringLiteral("lastVisit");       // text: local ISO-8601 without zone
inline const QString kRefreshToken = QStringLiteral("refreshToken"); // text
inline const QString kForumSubscribed = QStringLiteral("forumSubscribed");
inline const QString kLikedPrefix = QStringLiteral("liked_");        // + a post's document id
inline const QString kShowBanner = QStringLiteral("showBanner");
inline const QString kDailyAlar = QStringLiteral("dailyAlar");
inline const QString kDailyKic = QStringLiteral("dailyKic");
inline const QString kNewPoemSub = QStringLiteral("newPoemSub");

inline QString likedKey(const QString &postId) { return kLikedPrefix + postId; }

enum class Type { Text, Bool };

struct Entry {
    const QString &key;
    Type type;
    QVariant defaultValue; // invalid: no default (each reader decides)
};

// The whole table, in order; "liked_" stands for every "liked_<post id>".
inline const std::array<Entry, 9> &all()
{
    static const std::array<Entry, 9> table = {{
        {kLocale, Type::Text, QVariant()},
        {kLastVisit, Type::Text, QVariant()},
        {kRefreshToken, Type::Text, QVariant()},
        {kForumSubscribed, Type::Bool, false},
        {kLikedPrefix, Type::Bool, false},
        {kShowBanner, Type::Bool, true},
        {kDailyAlar, Type::Bool, true},
        {kDailyKic, Type::Bool, true},
        {kNewPoemSub, Type::Bool, true},
    }};
    return table;
}

} // namespace prefkeys
