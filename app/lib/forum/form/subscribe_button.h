// The forum's bell: subscribes this device to the forum's push topic "chechen", after
// checking (or asking for) the notification permission. The choice is kept under the
// preference "forumSubscribed".
#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

class PressEffect;

class SubscribeButton : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTopic = QStringLiteral("chechen");

    explicit SubscribeButton(QWidget *parent = nullptr);

    bool isSubscribed() const { return m_subscribed; }
    // The bell's colour now: the primary colour when subscribed, grey otherwise.
    QColor bellColor() const;

    void isUserSubscribedToForum();
    QCoro::Task<> updateSubscription(bool subscribed);
    QCoro::Task<> updateNotificationsSubscription(bool subscribed);

    QSize sizeHint() const override { return {36, 36}; }

signals:
    // A change of the permission or the subscription has run to its end (tests).
    void subscriptionSettled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // A press of the bell, by the mouse or by Enter or Space.
    void toggle();

    bool m_subscribed = false;
    PressEffect *m_press;
};
