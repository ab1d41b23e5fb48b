/*
 * Manages the push-notification switches: each switch is stored in shared preferences and turned
 * into Firebase Messaging topic subscriptions. A daily base has three topics, the base itself,
 * base plus "En" and base plus "Fr", and dailyTopicCalls subscribes to at most one of them by
 * language while unsubscribing the others. requestPermission makes sure notifications are
 * permitted before dispatching on the switch type, and the refresh functions reapply the language
 * rule without storing anything. Preference writes and topic calls are started detached, so none
 * of these coroutines waits for them.
 */
#include "lib/settings/controller/notifications_controller.h"

#include "engine/task_helpers.h"
#include "lib/core/preference_keys.h"
#include "lib/core/repositories/notifications_repository.h"
#include "lib/core/utils/globals.h"
#include "lib/core/utils/preferences_store.h"
#include "lib/core/utils/utils.h"
#include "packages/firebase_messaging/firebase_messaging.h"
#include "packages/localization/localization.h"
#include "packages/preferences/shared_preferences.h"

using firebase_messaging::FirebaseMessaging;

namespace notifications {

// For base "X": disabled unsubscribes X, XEn and XFr; "fr" unsubscribes X and XEn and subscribes
// XFr; "en" subscribes XEn; any other language, such as "de", subscribes the bare X. The
// unsubscriptions come first in each list, so they are started before the subscription.
QList<TopicCall> dailyTopicCalls(const QString &base, bool enabled, const QString &language)
{
    const QString en = base + QStringLiteral("En");
    const QString fr = base + QStringLiteral("Fr");
    if (!enabled)
        return {{false, base}, {false, en}, {false, fr}};
    if (language == QLatin1String("fr"))
        return {{false, base}, {false, en}, {true, fr}};
    if (language == QLatin1String("en"))
        return {{false, base}, {false, fr}, {true, en}};
    return {{false, en}, {false, fr}, {true, base}};
}

} // namespace notifications

namespace {

using notifications::TopicCall;

preferences::SharedPreferences *preferencesStore()
{
    return sharedPreferences();
}

void storeSwitch(const QString &key, bool enabled)
{
    // Without a preference store the switch is simply not saved.
    if (preferences::SharedPreferences *store = preferencesStore())
        engine::startDetached(store->setBool(key, enabled), QStringLiteral("push switch"));
}

void startTopicCall(const TopicCall &call)
{
    FirebaseMessaging &messaging = FirebaseMessaging::instance();
    // Each call is started detached; its success or failure is not reported back here.
    if (call.subscribe)
        engine::startDetached(messaging.subscribeToTopic(call.topic), QStringLiteral("topic subscription"));
    else
        engine::startDetached(messaging.unsubscribeFromTopic(call.topic), QStringLiteral("topic subscription"));
}

void applyTopicRule(const QString &base, bool enabled, const QString &language)
{
    for (const TopicCall &call : notifications::dailyTopicCalls(base, enabled, language))
        startTopicCall(call);
}

// The stored "locale"; when empty, the interface's language, read only once the root is
// built (nothing when it is not).
std::optional<QString> currentLanguage()
{
    QString stored;
    if (preferences::SharedPreferences *store = preferencesStore())
        stored = store->getString(prefkeys::kLocale).value_or(QString());
    // A missing or empty stored locale falls through to the interface's language.
    if (!stored.isEmpty())
        return stored;
    // Before the root widget exists the interface language is not read, and nullopt is returned.
    if (!Globals::scaffoldMessengerKey().currentObject())
        return std::nullopt;
    return localization::Localization::languageCode(localization::Localization::instance()->currentLocale());
}

QCoro::Task<> setDaily(QString base, bool enabled)
{
    // The switch is stored under the base name itself; when no language is known only the switch
    // is stored and the topics are left as they are.
    storeSwitch(base, enabled);
    const std::optional<QString> language = currentLanguage();
    if (language)
        applyTopicRule(base, enabled, *language);
    co_return;
}

} // namespace

QCoro::Task<> requestPermission(bool enabled, int type)
{
    bool permitted = co_await NotificationApi::areNotificationsEnabled();
    if (!permitted) {
        permitted = co_await NotificationApi::requestNotificationsPermission();
        // When permission is still refused, an error is shown and neither the switch nor the
        // topics change.
        if (!permitted) {
            Utils::showError(localization::tr(QStringLiteral("notificationsAccesDeniedGoToSettingAndChange")));
            co_return;
        }
    }
    switch (type) {
    case notifications::kProverbOfDay:
        engine::startDetached(setDailyKic(enabled), QStringLiteral("proverb of the day switch"));
        break;
    case notifications::kExpressionOfDay:
        engine::startDetached(setDailyExpression(enabled), QStringLiteral("expression of the day switch"));
        break;
    case notifications::kNewPoem:
        engine::startDetached(setNewPoemSubscription(enabled), QStringLiteral("new poem switch"));
        break;
    // An unknown type is permitted but changes nothing.
    default:
        break;
    }
}

QCoro::Task<> setDailyExpression(bool enabled)
{
    QCoro::Task<> task = setDaily(notifications::kDailyAlarBase, enabled);
    co_await std::move(task);
}

QCoro::Task<> setDailyKic(bool enabled)
{
    QCoro::Task<> task = setDaily(notifications::kDailyKicBase, enabled);
    co_await std::move(task);
}

QCoro::Task<> setNewPoemSubscription(bool enabled)
{
    storeSwitch(prefkeys::kNewPoemSub, enabled);
    // The new-poem topic is a single topic, subscribed or unsubscribed whatever the language.
    const TopicCall call{enabled, notifications::kNewPoemTopic};
    startTopicCall(call);
    co_return;
}

QCoro::Task<> refreshDailyExpression(bool enabled, QString language)
{
    // Unlike setDaily, the refresh stores no switch and takes the language from its caller.
    applyTopicRule(notifications::kDailyAlarBase, enabled, language);
    co_return;
}

QCoro::Task<> refreshDailyKic(bool enabled, QString language)
{
    applyTopicRule(notifications::kDailyKicBase, enabled, language);
    co_return;
}
