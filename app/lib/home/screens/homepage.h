// The home page: the daily cards, the six category entries that open the features by
// path and the banner slot, over the dictionary pages' gradient, capped at 1000 wide.
// It also turns a push message whose notification the user opened into navigation:
// the launching message once, then the stream of opened messages while it is shown.
#pragma once

#include "lib/core/utils/bool_notifier.h"
#include "lib/core/widgets/gradient_background.h"
#include "packages/firebase_messaging/firebase_messaging.h"

#include <QPointer>
#include <QScrollArea>

#include <memory>

namespace home { class CategoryEntry; }
class DailyWidget;

class HomePage : public GradientBackground {
    Q_OBJECT
public:
    static constexpr int kMaxContentWidth = 1000;

    explicit HomePage(QWidget *parent = nullptr);
    ~HomePage() override;

    // The category entries in display order (three cards, then three rows).
    QList<home::CategoryEntry *> categories() const { return m_categories; }
    QScrollArea *scrollArea() const { return m_scroll; }
    QWidget *content() const { return m_content; }
    QWidget *dailySlot() const { return m_dailySlot; }
    DailyWidget *daily() const { return m_daily; }
    QWidget *bannerSlot() const { return m_bannerSlot; }
    BoolNotifier &bannerVisibility() { return m_showBanner; }
    // True once the opened-message stream is listened to.
    bool isListening() const { return m_subscription != nullptr; }

    // Asks for the launching message (handled when there is one), then listens to the
    // opened messages. Does nothing once listening.
    static QCoro::Task<> setupInteractedMessage(QPointer<HomePage> page);
    // Pushes the path the message leads to; nothing for any other message.
    void _handleMessage(const firebase_messaging::RemoteMessage &message);

signals:
    // setupInteractedMessage came to its end (listening, or stopped by a failure).
    void messageSetupFinished();

private:
    void _buildDesktopLayout();
    void buildBannerSlot();

    BoolNotifier m_showBanner{false};
    std::unique_ptr<engine::EventSubscription> m_subscription;
    bool m_settingUp = false;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_dailySlot = nullptr;
    DailyWidget *m_daily = nullptr;
    QWidget *m_bannerSlot = nullptr;
    QList<home::CategoryEntry *> m_categories;
};
