/*
 * Builds the administration panel from a header with a back button and titles, two cards counting
 * pending poems and pending cleaning proposals from live Firestore queries, a two-tab bar, and a
 * stacked pair of review pages. The panel owns one TabController that holds the selected index.
 * Clicks and arrow keys on the tab bar, and sideways wheel swipes on the panel, all call
 * animateTo. Its indexChanged signal both repaints the bar and switches the stacked page. Each
 * counter card keeps its own listener registration and repaints with the size of every snapshot.
 */
#include "lib/admin_panel/admin_panel.h"

#include "lib/admin_panel/clean_screen.h"
#include "lib/admin_panel/poem_submission_screen.h"
#include "lib/admin_panel/review_parts.h"
#include "lib/core/utils/globals.h"
#include "lib/core/utils/colors.h"
#include "lib/core/utils/painted_text.h"
#include "packages/router/root_navigator.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <array>

namespace {

// The back arrow in a small rounded square of the card colour at 30%.
class BackSquare : public QAbstractButton {
public:
    explicit BackSquare(QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("adminPanelBack"));
        setAccessibleName(QStringLiteral("Back"));
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath square;
        square.addRoundedRect(QRectF(rect()), 12, 12);
        // While pressed, the square darkens from 30% to 50% of the base colour. The 20 by 20 arrow
        // sits 10 pixels in from every side of the 40 by 40 square, so it is centred.
        p.fillPath(square, withOpacity(palette().color(QPalette::Base), isDown() ? 0.5 : 0.3));
        paintAppIcon(p, AppIcon::BackArrow, QRectF(10, 10, 20, 20), palette().color(QPalette::WindowText));
    }
};

// The two tabs in their rounded box; the selected one on the primary colour at 20%.
class PanelTabBar : public QWidget {
public:
    // The bar keeps the controller without owning it. It repaints on every indexChanged, so the
    // highlight follows changes made anywhere, such as a wheel swipe on the panel, and not only
    // clicks here.
    PanelTabBar(TabController *controller, QWidget *parent)
        : QWidget(parent)
        , m_controller(controller)
    {
        setObjectName(QStringLiteral("adminPanelTabs"));
        setFixedHeight(48);
        // Strong focus lets the bar take keyboard focus, so the arrow keys in keyPressEvent can
        // reach it.
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        connect(controller, &TabController::indexChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    // Splits the width, less a 4-pixel margin on each side, into two equal halves. For example, at
    // width 308 each tab is 150 wide: tab 0 spans x 4 to 154 and tab 1 spans x 154 to 304, both 4
    // pixels in from top and bottom.
    QRectF tabRect(int index) const
    {
        const double w = (width() - 8) / 2.0;
        return QRectF(4 + index * w, 4, w, height() - 8);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A release in the 4-pixel margin hits neither rect and does nothing. A release on the tab
        // already selected reaches animateTo, which ignores it.
        for (int i = 0; i < 2; ++i)
            if (tabRect(i).contains(event->position()))
                m_controller->animateTo(i);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Left and Right pick the first and second tab outright instead of stepping, which comes
        // to the same thing with two tabs. Other keys go to the base class.
        if (event->key() == Qt::Key_Left)
            m_controller->animateTo(0);
        else if (event->key() == Qt::Key_Right)
            m_controller->animateTo(1);
        else
            QWidget::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 14, 14);
        p.fillPath(box, withOpacity(palette().color(QPalette::Base), 0.2));
        const QColor primary = palette().color(QPalette::Highlight);
        const QColor text = palette().color(QPalette::WindowText);
        // The icons and labels are listed in page order (poems, then cleans) to match the indices
        // of the stacked pages.
        const std::array<std::pair<AppIcon, QString>, 2> tabs{{{AppIcon::Book, AdminPanel::kPoemsTab}, {AppIcon::Cleaning, AdminPanel::kCleansTab}}};
        for (int i = 0; i < 2; ++i) {
            const bool selected = m_controller->index() == i;
            const QRectF r = tabRect(i);
            if (selected) {
                QPainterPath mark;
                mark.addRoundedRect(r, 11, 11);
                p.fillPath(mark, withOpacity(primary, 0.2));
            }
            const QColor colour = selected ? primary : withOpacity(text, 0.5);
            QFont f = font();
            f.setPixelSize(14);
            f.setWeight(selected ? QFont::DemiBold : QFont::Medium);
            p.setFont(f);
            const double textWidth = QFontMetricsF(f).horizontalAdvance(tabs[i].second);
            // Centres the icon, the 8-pixel gap and the label as one group whose width is 18 + 8 +
            // textWidth. x is where the 18-pixel icon starts, and the text begins 26 pixels later.
            // For example, with textWidth 40 in a tab centred at 79, x is 79 - 33 = 46.
            const double x = r.center().x() - (18 + 8 + textWidth) / 2;
            paintAppIcon(p, tabs[i].first, QRectF(x, r.center().y() - 9, 18, 18), colour);
            p.setPen(colour);
            // The text rect leaves 2 pixels beyond the measured advance, and the text is
            // left-aligned in it so it starts exactly after the icon.
            p.drawText(QRectF(x + 26, r.top(), textWidth + 2, r.height()), Qt::AlignVCenter | Qt::AlignLeft, tabs[i].second);
        }
        // With keyboard focus, a dotted outline follows the whole rounded box rather than the
        // selected tab.
        if (hasFocus()) {
            p.setPen(QPen(withOpacity(primary, 0.6), 1, Qt::DotLine));
            p.drawPath(box);
        }
    }

private:
    TabController *m_controller;
};

} // namespace

// ---- TabController ----

TabController::TabController(int length, QObject *parent)
    : QObject(parent)
    , m_length(length)
{
}

// Clamps first, so the wheel handler's index ± 1 stays put at either end. For example, with length
// 2, animateTo(2) becomes 1 and, if 1 is already selected, returns without emitting. The index
// changes at once, and indexChanged is emitted only when the index really changes.
void TabController::animateTo(int index)
{
    index = std::clamp(index, 0, m_length - 1);
    if (index == m_index)
        return;
    m_index = index;
    emit indexChanged(index);
}

// ---- _StatCard ----

_StatCard::_StatCard(AppIcon icon, const QString &label, const cloud_firestore::Query &query, const QColor &accent, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_label(label)
    , m_accent(accent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(124);
    setAccessibleName(label);
    // The snapshot and error callbacks check this guarded pointer and do nothing once the card has
    // been destroyed.
    QPointer<_StatCard> self = this;
    const auto show = [self](qsizetype count) {
        if (!self)
            return;
        self->m_count = count;
        // The count is also set as the accessible description, so it is exposed to assistive tools
        // as it changes.
        self->setAccessibleDescription(self->countText());
        self->update();
    };
    // If subscribing throws, only a warning is logged. m_listener then stays empty and the card
    // keeps showing 0.
    try {
        m_listener = query.snapshots([show](const cloud_firestore::QuerySnapshot &snapshot) { show(snapshot.size()); },
                                     // A counter that cannot be read reads 0.
                                     [show](const cloud_firestore::FirebaseException &) { show(0); });
    } catch (const std::exception &e) {
        qWarning().noquote() << "pending counter not listening:" << e.what();
    }
}

// Defined here rather than inline, so the listener registration is destroyed through its
// unique_ptr together with the card.
_StatCard::~_StatCard() = default;

void _StatCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset places the 1-pixel outline on pixel centres inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath card;
    card.addRoundedRect(frame, 16, 16);
    QLinearGradient gradient(frame.topLeft(), frame.bottomRight());
    gradient.setColorAt(0, withOpacity(m_accent, 0.15));
    gradient.setColorAt(1, withOpacity(m_accent, 0.05));
    p.fillPath(card, gradient);
    p.setPen(QPen(withOpacity(m_accent, 0.2), 1));
    p.drawPath(card);

    // A 36-pixel square at (16, 16). Insetting it by 8 on each side gives the icon a 20 by 20 box
    // in its middle.
    const QRectF iconSquare(16, 16, 36, 36);
    QPainterPath square;
    square.addRoundedRect(iconSquare, 10, 10);
    p.fillPath(square, withOpacity(m_accent, 0.15));
    paintAppIcon(p, m_icon, iconSquare.adjusted(8, 8, -8, -8), m_accent);

    const QColor text = palette().color(QPalette::WindowText);
    QFont countFont = font();
    countFont.setPixelSize(28);
    countFont.setBold(true);
    p.setFont(countFont);
    p.setPen(text);
    // The rows stack within the fixed height of 124: the count fills y 56 to 92 and the label
    // fills 92 to 112.
    p.drawText(QRectF(16, 56, width() - 32, 36), Qt::AlignLeft | Qt::AlignVCenter, countText());
    QFont labelFont = font();
    labelFont.setPixelSize(12);
    labelFont.setWeight(QFont::Medium);
    p.setFont(labelFont);
    p.setPen(withOpacity(text, 0.6));
    p.drawText(QRectF(16, 92, width() - 32, 20), Qt::AlignLeft | Qt::AlignVCenter, m_label);
}

// ---- AdminPanel ----

AdminPanel::AdminPanel(QWidget *parent, FirestoreRepository *repository)
    : QWidget(parent)
    , m_tabController(new TabController(2, this))
{
    setObjectName(QStringLiteral("AdminPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 0);
    column->setSpacing(16);

    // The header: back, the title over the subtitle.
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *back = new BackSquare(this);
    // The navigator is looked up at click time, and nothing happens if there is no current one.
    connect(back, &QAbstractButton::clicked, this, [] {
        if (router::RootNavigator *navigator = Globals::navKey().currentState())
            navigator->pop();
    });
    header->addWidget(back, 0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new PaintedText(kTitle, PaintedText::style(22, 700), this);
    title->setObjectName(QStringLiteral("adminPanelTitle"));
    auto *subtitle = new PaintedText(kSubtitle, PaintedText::style(12, 400, 0.5), this);
    subtitle->setObjectName(QStringLiteral("adminPanelSubtitle"));
    titles->addWidget(title);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    column->addLayout(header);

    // The counters: every pending document, no order, no limit.
    auto &firestore = cloud_firestore::FirebaseFirestore::instance();
    auto *counters = new QHBoxLayout;
    counters->setSpacing(12);
    // Each counter uses the same collection and false-flag filter as its page, but with no
    // ordering and no page size, so a snapshot's size is the whole pending count while the page
    // below loads 20 at a time.
    m_poemsCount = new _StatCard(AppIcon::Book, kPendingPoems,
                                 firestore.collection(QStringLiteral("poems")).where(QStringLiteral("isApproved"), false),
                                 QColor::fromRgba(review::kPoemGreen), this);
    m_poemsCount->setObjectName(QStringLiteral("pendingPoemsCount"));
    m_cleansCount = new _StatCard(AppIcon::Cleaning, kPendingCleans,
                                  firestore.collection(QStringLiteral("cleanings")).where(QStringLiteral("isReviewed"), false),
                                  QColor::fromRgba(review::kCleaningBlue), this);
    m_cleansCount->setObjectName(QStringLiteral("pendingCleansCount"));
    counters->addWidget(m_poemsCount, 1);
    counters->addWidget(m_cleansCount, 1);
    column->addLayout(counters);

    column->addWidget(new PanelTabBar(m_tabController, this));

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("adminPanelPages"));
    // The pages must be added in tab order (0 poems, 1 cleans), because indexChanged is passed
    // straight to setCurrentIndex.
    m_poemsPage = new PoemSubmissionsScreen(m_pages, repository);
    m_cleansPage = new CleanScreen(m_pages, repository);
    m_pages->addWidget(m_poemsPage);
    m_pages->addWidget(m_cleansPage);
    column->addWidget(m_pages, 1);
    // No initial emit is needed, because the controller starts at 0 and the stack shows its first
    // page by default.
    connect(m_tabController, &TabController::indexChanged, m_pages, &QStackedWidget::setCurrentIndex);
}

AdminPanel::~AdminPanel() = default;

void AdminPanel::wheelEvent(QWheelEvent *event)
{
    // A sideways swipe on a touch pad turns the page.
    const QPoint delta = event->angleDelta();
    // Only a mostly sideways delta of at least 60 turns the page. For example, (-120, 10) moves to
    // the next tab, (80, 0) moves to the previous one, and both (30, 0) and (100, 150) go to the
    // base class. Each qualifying event moves one tab, and clamping in animateTo stops at the
    // ends.
    if (std::abs(delta.x()) > std::abs(delta.y()) && std::abs(delta.x()) >= 60) {
        m_tabController->animateTo(m_tabController->index() + (delta.x() < 0 ? 1 : -1));
        event->accept();
        return;
    }
    QWidget::wheelEvent(event);
}
