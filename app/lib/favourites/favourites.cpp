#include "lib/favourites/favourites.h"

#include "lib/core/utils/globals.h"
#include "lib/core/utils/responsive.h"
#include "lib/favourites/expressions.h"
#include "lib/favourites/proverbs.h"
#include "lib/favourites/words.h"
#include "packages/localization/localization.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSet>

namespace favourites {

namespace {

constexpr int kIndicatorHeight = 2;
constexpr int kBadgeGap = 6;
constexpr int kTabHeight = 46;

QFont labelFont(const QWidget *widget)
{
    QFont font = widget->font();
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont badgeFont(const QWidget *widget)
{
    QFont font = widget->font();
    font.setPixelSize(11);
    font.setWeight(QFont::Bold);
    return font;
}

QSize badgeSize(const QFontMetrics &metrics, const QString &text)
{
    const int height = metrics.height() + 2;
    return {std::max(height, metrics.horizontalAdvance(text) + 12), height};
}

} // namespace

FavouritesTab::FavouritesTab(const QString &label, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FavouritesTab::setCount(int count)
{
    if (count == m_count)
        return;
    m_count = count;
    updateGeometry();
    update();
}

QSize FavouritesTab::sizeHint() const
{
    const QFontMetrics label(labelFont(this));
    const QSize badge = badgeSize(QFontMetrics(badgeFont(this)), badgeText());
    return {label.horizontalAdvance(text()) + kBadgeGap + badge.width() + 24, kTabHeight};
}

void FavouritesTab::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = palette().color(QPalette::Highlight);
    QColor text = palette().color(QPalette::WindowText);
    if (!isChecked())
        text.setAlphaF(0.6f);

    const QFont font = labelFont(this);
    const QFontMetrics label(font);
    const QFontMetrics badgeMetrics(badgeFont(this));
    const QSize badge = badgeSize(badgeMetrics, badgeText());
    const int contentWidth = label.horizontalAdvance(this->text()) + kBadgeGap + badge.width();
    const int left = (width() - contentWidth) / 2;
    const int middle = (height() - kIndicatorHeight) / 2;

    painter.setFont(font);
    painter.setPen(text);
    painter.drawText(QRect(left, 0, label.horizontalAdvance(this->text()) + 1, height() - kIndicatorHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, this->text());

    const QRectF badgeRect(left + contentWidth - badge.width(), middle - badge.height() / 2.0, badge.width(), badge.height());
    // The selected tab's badge is filled with the primary colour, the others are faint.
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(0.1f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? primary : fill);
    painter.drawRoundedRect(badgeRect, badgeRect.height() / 2, badgeRect.height() / 2);
    painter.setFont(badgeFont(this));
    painter.setPen(isChecked() ? palette().color(QPalette::HighlightedText) : text);
    painter.drawText(badgeRect, Qt::AlignCenter, badgeText());

    if (isChecked())
        painter.fillRect(QRect(0, height() - kIndicatorHeight, width(), kIndicatorHeight), primary);
}

} // namespace favourites

using favourites::FavouritesTab;
using favourites::SavedTab;

const QStringList &Favourites::tabLabels()
{
    static const QStringList labels{QStringLiteral("Дешнаш"), QStringLiteral("Кицанаш"), QStringLiteral("Аларш")};
    return labels;
}

Favourites::Favourites(QWidget *parent)
    : QWidget(parent)
    , m_body(new QWidget)
    , m_bodyLayout(new QVBoxLayout(m_body))
{
    setObjectName(QStringLiteral("Favourites"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *appBar = new QWidget(this);
    appBar->setObjectName(QStringLiteral("favouritesAppBar"));
    auto *bar = new QVBoxLayout(appBar);
    bar->setContentsMargins(0, 12, 0, 0);
    bar->setSpacing(8);
    auto *title = new QLabel(localization::tr(QStringLiteral("favorites")), appBar);
    title->setObjectName(QStringLiteral("tabPageTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    title->setProperty("textStyle", QStringLiteral("headlineSmall"));
    bar->addWidget(title);

    auto *tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(0);
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    for (int i = 0; i < kTabCount; ++i) {
        auto *tab = new FavouritesTab(tabLabels().at(i), appBar);
        tab->setObjectName(QStringLiteral("favouritesTab%1").arg(i));
        group->addButton(tab, i);
        tabRow->addWidget(tab);
        m_tabs[std::size_t(i)] = tab;
    }
    bar->addLayout(tabRow);
    connect(group, &QButtonGroup::idClicked, this, &Favourites::setCurrentIndex);
    layout->addWidget(appBar);

    m_body->setObjectName(QStringLiteral("favouritesBody"));
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ResponsiveCenter(m_body, kMaxWidth, this), 1);

    setCurrentIndex(0);
}

void Favourites::setCurrentIndex(int index)
{
    if (index < 0 || index >= kTabCount || index == m_index)
        return;
    m_index = index;
    m_tabs[std::size_t(index)]->setChecked(true);
    showView(index);
    Q_EMIT currentIndexChanged(index);
}

void Favourites::showView(int index)
{
    if (m_view) {
        // The view may be the sender of what brought us here: it goes once control
        // returns to the event loop, and drops any load still under way.
        m_bodyLayout->removeWidget(m_view);
        m_view->hide();
        m_view->deleteLater();
    }
    SavedTab *view = nullptr;
    switch (index) {
    case 0: view = new SavedWord(m_body); break;
    case 1: view = new SavedProverbs(m_body); break;
    default: view = new SavedPhrase(m_body); break;
    }
    m_view = view;
    m_bodyLayout->addWidget(view);
    view->show();
    connect(view, &SavedTab::listChanged, this, [this, view] {
        if (view == m_view && view->isComplete())
            m_loadedCounts[std::size_t(m_index)] = view->count();
        updateCounts();
    });
    updateCounts();
}

void Favourites::updateCounts()
{
    for (int i = 0; i < kTabCount; ++i) {
        const bool current = i == m_index && m_view;
        int count = savedIdCount(i);
        if (current && m_view->status() != favourites::SavedStatus::Loading && m_view->isComplete())
            count = m_view->count();
        else if ((!current || m_view->status() == favourites::SavedStatus::Loading) && m_loadedCounts[std::size_t(i)])
            count = *m_loadedCounts[std::size_t(i)];
        m_tabs[std::size_t(i)]->setCount(count);
    }
}

int Favourites::savedIdCount(int index)
{
    static const QList<int> types[kTabCount] = {
        {UserFavourites::TarkunWords, UserFavourites::DunhaverWords, UserFavourites::CustomWords},
        {UserFavourites::Proverbs},
        {UserFavourites::Expressions},
    };
    int count = 0;
    for (int type : types[index]) {
        const QStringList ids = Globals::userFavourites().allIds(type);
        count += int(QSet<QString>(ids.begin(), ids.end()).size());
    }
    return count;
}
