// Keeps the device's push-topic subscriptions in line with the user's switches and the
// interface language. No state of its own: the preferences store is its memory. The
// preference writes and topic calls are started one after the other without waiting.
#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace notifications {

// Switch type codes of requestPermission.
inline constexpr int kProverbOfDay = 1;
inline constexpr int kExpressionOfDay = 2;
inline constexpr int kNewPoem = 4;

inline const QString kDailyAlarBase = QStringLiteral("dailyAlar");
inline const QString kDailyKicBase = QStringLiteral("dailyKic");
inline const QString kNewPoemTopic = QStringLiteral("newPoemAddedNotification");

// One topic call of the rule below: subscribe (true) or unsubscribe (false).
struct TopicCall {
    bool subscribe;
    QString topic;
    bool operator==(const TopicCall &) const = default;
};

// The calls of a daily subject for a flag and a language code (compared exactly):
// "fr" and "en" move to the base + "Fr" / + "En" topic, any other code to the base;
// off unsubscribes all three.
QList<TopicCall> dailyTopicCalls(const QString &base, bool enabled, const QString &language);

} // namespace notifications

// Makes sure notifications are permitted (asking when they are not), then starts the
// switch of the type with the flag. A refused permission shows
// "notificationsAccesDeniedGoToSettingAndChange" and changes nothing.
QCoro::Task<> requestPermission(bool enabled, int type);

// Store the switch, then subscribe the topic of the current language ("locale", else the
// interface's) or unsubscribe all three of the subject.
QCoro::Task<> setDailyExpression(bool enabled);
QCoro::Task<> setDailyKic(bool enabled);
// Store the switch, then subscribe or unsubscribe "newPoemAddedNotification".
QCoro::Task<> setNewPoemSubscription(bool enabled);

// The topic rule alone for the given language: nothing stored, no permission asked.
QCoro::Task<> refreshDailyExpression(bool enabled, QString language);
QCoro::Task<> refreshDailyKic(bool enabled, QString language);
