/*
 * A round bell button that shows and changes whether the user gets forum notifications. The value
 * is read from shared preferences when built, flipped at once by a click or an activation key,
 * then settled in updateSubscription: it checks and if needed asks for notification permission,
 * stores the value and subscribes or unsubscribes the messaging topic. subscriptionSettled is
 * emitted when that work ends, whether or not permission was given.
 */
#include "lib/forum/form/subscribe_button.h"

#include "engine/task_helpers.h"
#include "lib/core/preference_keys.h"
#include "lib/core/repositories/notifications_repository.h"
#include "lib/core/utils/preferences_store.h"
#include "lib/core/utils/utils.h"
#include "lib/core/widgets/keyboard_focus.h"
#include "lib/forum/posts/post_widget.h"
#include "packages/firebase_messaging/firebase_messaging.h"
#include "packages/icons/forum_icons.h"
#include "packages/localization/localization.h"
#include "packages/preferences/shared_preferences.h"

#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace {

// May be null; every caller checks.
preferences::SharedPreferences *prefs()
{
    return sharedPreferences();
}

} // namespace

SubscribeButton::SubscribeButton(QWidget *parent)
    : QWidget(parent)
    , m_press(new PressEffect(this))
{
    setObjectName(QStringLiteral("subscribeButton"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Forum notifications"));
    setFixedSize(sizeHint());
    // Without a store or a stored value the bell starts unsubscribed.
    isUserSubscribedToForum();
}

void SubscribeButton::isUserSubscribedToForum()
{
    preferences::SharedPreferences *store = prefs();
    m_subscribed = store ? store->getBool(prefkeys::kForumSubscribed).value_or(false) : false;
    update();
}

QColor SubscribeButton::bellColor() const
{
    // Highlight colour when subscribed, grey otherwise.
    return m_subscribed ? palette().color(QPalette::Highlight) : QColor(Qt::gray);
}

void SubscribeButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Pressed, the bell shrinks a little.
    const double side = 23.0 * (1.0 - 0.15 * m_press->amount());
    paintForumIcon(p, ForumIcon::Bell, bellColor(), QRectF((width() - side) / 2, (height() - side) / 2, side, side));
    // A radius of half the width makes the focus ring round.
    if (hasFocus())
        paintFocusRing(p, this, QRectF(rect()), width() / 2.0);
}

void SubscribeButton::keyPressEvent(QKeyEvent *event)
{
    // A held key toggles once; auto-repeats are ignored.
    if (!isActivationKey(event) || event->isAutoRepeat())
        return QWidget::keyPressEvent(event);
    toggle();
}

// Every press is accepted so the release comes back here; only the left button starts the press
// effect.
void SubscribeButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_press->press();
    event->accept();
}

void SubscribeButton::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    m_press->release();
    // A release outside the button only ends the press effect, so dragging off cancels.
    if (rect().contains(event->position().toPoint()))
        toggle();
}

void SubscribeButton::toggle()
{
    // No vibration on a desktop. The bell turns at once; the permission and the topic follow.
    m_subscribed = !m_subscribed;
    update();
    // The new value is passed, not read again later, so a further toggle starts its own
    // settlement.
    engine::startDetached(updateSubscription(m_subscribed), QStringLiteral("Forum subscription"));
}

QCoro::Task<> SubscribeButton::updateSubscription(bool subscribed)
{
    // Guards the signal against the button being deleted during the waits.
    QPointer<SubscribeButton> self = this;
    QCoro::Task<bool> checking = NotificationApi::areNotificationsEnabled();
    bool allowed = co_await std::move(checking);
    if (!allowed) {
        // Permission is asked for only when it is not already given.
        QCoro::Task<bool> asking = NotificationApi::requestNotificationsPermission();
        allowed = co_await std::move(asking);
    }
    if (!allowed) {
        // Nothing is stored; the bell keeps its look until it is made again.
        Utils::showError(localization::tr(QStringLiteral("notificationsAccesDeniedGoToSettingAndChange")));
        if (self)
            emit self->subscriptionSettled();
        co_return;
    }
    QCoro::Task<> applying = updateNotificationsSubscription(subscribed);
    co_await std::move(applying);
    if (self)
        emit self->subscriptionSettled();
}

QCoro::Task<> SubscribeButton::updateNotificationsSubscription(bool subscribed)
{
    // Without a store nothing is kept, but the topic still changes.
    if (preferences::SharedPreferences *store = prefs()) {
        QCoro::Task<bool> storing = store->setBool(prefkeys::kForumSubscribed, subscribed);
        co_await std::move(storing);
    }
    // The topic call is not waited for; its failure is only logged.
    auto &messaging = firebase_messaging::FirebaseMessaging::instance();
    if (subscribed) {
        // The same kTopic is used for subscribing and unsubscribing.
        engine::startDetached(messaging.subscribeToTopic(kTopic), QStringLiteral("Forum topic"));
        qDebug() << "Subscribed to firebase messaging";
    } else {
        engine::startDetached(messaging.unsubscribeFromTopic(kTopic), QStringLiteral("Forum topic"));
        qDebug() << "Unsubscribed from firebase messaging";
    }
}
