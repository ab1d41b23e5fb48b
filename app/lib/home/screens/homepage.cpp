/*
 * Builds the home page inside a scroll area: a centred column holding the daily slot, three
 * category cards side by side, three category rows, and the banner slot. The banner slot is
 * rebuilt each time m_showBanner changes. Its first value comes from the stored preference, and
 * the toy banner's hide callback can set it to false. The constructor also starts a detached
 * setupInteractedMessage, which handles the launching message and then subscribes to opened
 * messages. Because it is detached, it uses a QPointer to check that the page still exists after
 * each await.
 */
#include "lib/home/screens/homepage.h"

#include "engine/task_helpers.h"
#include "lib/core/preference_keys.h"
#include "lib/core/utils/globals.h"
#include "lib/core/utils/preferences_store.h"
#include "lib/core/utils/responsive.h"
#include "lib/home/banner_carousel.h"
#include "lib/home/push_navigation.h"
#include "lib/home/toy_banner.h"
#include "lib/home/tv_banner.h"
#include "lib/home/widgets/category_widget.h"
#include "lib/home/widgets/daily_widget.h"
#include "lib/home/widgets/home_card.h"
#include "packages/preferences/shared_preferences.h"
#include "packages/router/root_navigator.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

void pushPath(const QString &path)
{
    // With no navigator yet, the path is dropped without a trace.
    if (router::RootNavigator *navigator = Globals::navKey().currentState())
        navigator->push(path);
}

// "showBanner", true when absent (or when no store is registered yet).
bool storedShowBanner()
{
    preferences::SharedPreferences *store = sharedPreferences();
    return store ? store->getBool(prefkeys::kShowBanner).value_or(true) : true;
}

struct Category {
    const char16_t *title;
    const char *path;
};

// Fixed Chechen titles, in display order.
constexpr Category kCards[] = {{u"Дошам", "/dictionary"}, {u"Аларш", "/expressions"}, {u"Кицанаш", "/proverbs"}};
constexpr Category kRows[] = {{u"Байташ", "/poems"}, {u"Гочдан", "/texttranslator"}, {u"Мотт цӀанбеш", "/cleanings"}};

} // namespace

HomePage::HomePage(QWidget *parent)
    : GradientBackground(parent)
{
    setObjectName(QStringLiteral("HomePage"));
    // Setting the value before the connect keeps a change signal from reaching buildBannerSlot
    // while m_bannerSlot is still null.
    m_showBanner.setValue(storedShowBanner());
    _buildDesktopLayout();
    connect(&m_showBanner, &BoolNotifier::valueChanged, this, [this] { buildBannerSlot(); });
    engine::startDetached(setupInteractedMessage(this), QStringLiteral("home page messages"));
}

HomePage::~HomePage() = default;

void HomePage::_buildDesktopLayout()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("homeScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Not a stop of its own: Tab goes through the page's cards, and the page scrolls to
    // the one that takes the focus.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    home::useSlimScrollBar(m_scroll);
    outer->addWidget(m_scroll);

    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("homeList"));
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 16, 0, 16);
    listLayout->setSpacing(0);

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("homeContent"));
    auto *column = new QVBoxLayout(m_content);
    // 16 left and right; the entries keep a little room of their own for their shadow.
    column->setContentsMargins(16 - home::kShadowMargin / 2, 0, 16 - home::kShadowMargin / 2, 0);
    column->setSpacing(0);

    m_dailySlot = new QWidget(m_content);
    m_dailySlot->setObjectName(QStringLiteral("dailySlot"));
    auto *dailyLayout = new QVBoxLayout(m_dailySlot);
    dailyLayout->setContentsMargins(0, 0, 0, 0);
    m_daily = new DailyWidget(m_dailySlot);
    dailyLayout->addWidget(m_daily);
    column->addWidget(m_dailySlot);
    // Two neighbouring entries each add half a shadow margin, so the visible gap comes to 16; the
    // same rule gives the gaps of 12 below.
    column->addSpacing(16 - home::kShadowMargin);

    auto *cards = new QHBoxLayout;
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(12 - home::kShadowMargin);
    for (const Category &c : kCards) {
        const QString path = QLatin1String(c.path);
        // Each card's lambda holds its own copy of the path.
        auto *card = new CatigoryW(QString::fromUtf16(c.title), [path] { pushPath(path); }, m_content);
        cards->addWidget(card, 1);
        m_categories << card;
    }
    column->addLayout(cards);
    for (const Category &c : kRows) {
        column->addSpacing(12 - home::kShadowMargin);
        const QString path = QLatin1String(c.path);
        auto *row = new CatigoryZ(QString::fromUtf16(c.title), [path] { pushPath(path); }, m_content);
        column->addWidget(row);
        m_categories << row;
    }
    column->addSpacing(16 - home::kShadowMargin);

    m_bannerSlot = new QWidget(m_content);
    m_bannerSlot->setObjectName(QStringLiteral("bannerSlot"));
    auto *bannerLayout = new QVBoxLayout(m_bannerSlot);
    bannerLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_bannerSlot);
    buildBannerSlot();

    // ResponsiveCenter caps the column at kMaxContentWidth, and the stretch keeps the content at
    // the top when the page is taller than the column.
    listLayout->addWidget(new ResponsiveCenter(m_content, kMaxContentWidth, list));
    listLayout->addStretch(1);
    m_scroll->setWidget(list);
}

void HomePage::buildBannerSlot()
{
    QLayout *layout = m_bannerSlot->layout();
    // Empties the slot. Old widgets are hidden at once, and their deletion is deferred to the
    // event loop.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    // Visible: the carousel of both banners; hidden: the video banner alone.
    if (m_showBanner.value()) {
        // The toy banner's callback runs after an awaited confirmation, so it checks that the page
        // still exists.
        QPointer<HomePage> self = this;
        auto *toy = new ToyBanner([self](bool visible) {
            if (self)
                self->m_showBanner.setValue(visible);
        });
        // The video banner is page 0 and the toy banner page 1.
        layout->addWidget(new BannerCarousel({new TvBanner, toy}, m_bannerSlot));
    } else {
        // Hidden means a single TvBanner with no carousel and no dots.
        layout->addWidget(new TvBanner(m_bannerSlot));
    }
}

QCoro::Task<> HomePage::setupInteractedMessage(QPointer<HomePage> page)
{
    // A second call does nothing while a setup is awaiting or once the page is subscribed.
    if (!page || page->m_subscription || page->m_settingUp)
        co_return;
    page->m_settingUp = true;
    std::optional<firebase_messaging::RemoteMessage> initial;
    try {
        QCoro::Task<std::optional<firebase_messaging::RemoteMessage>> asking = firebase_messaging::FirebaseMessaging::instance().getInitialMessage();
        // The page can be destroyed during this await, hence the checks on page after it.
        initial = co_await std::move(asking);
    } catch (const firebase_messaging::FirebaseMessagingException &error) {
        // The page works without push navigation until it is made again.
        qInfo().noquote() << "no launching message:" << error.what();
        if (page) {
            // Clearing the flag lets a later call try again, and the signal still reports the end.
            page->m_settingUp = false;
            Q_EMIT page->messageSetupFinished();
        }
        co_return;
    }
    if (!page)
        co_return;
    page->m_settingUp = false;
    if (initial)
        page->_handleMessage(*initial);
    // Checked again before the page is touched further.
    if (!page)
        co_return;
    // The subscription is owned by the page. The callback holds a QPointer, so a message arriving
    // after the page is gone does nothing.
    QPointer<HomePage> guard = page;
    page->m_subscription = firebase_messaging::FirebaseMessaging::instance().onMessageOpenedApp(
        [guard](const firebase_messaging::RemoteMessage &message) {
            if (guard)
                guard->_handleMessage(message);
        });
    Q_EMIT page->messageSetupFinished();
}

void HomePage::_handleMessage(const firebase_messaging::RemoteMessage &message)
{
    // Messages with no matching path push nothing.
    if (const std::optional<QString> path = home::pathForOpenedMessage(message.data))
        pushPath(*path);
}
