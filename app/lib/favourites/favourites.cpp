/*
 * Builds the favourites page: an app bar with a centred title and three checkable tabs in an
 * exclusive button group, and below it a body of capped width that holds one saved-entries view. A
 * tab click reaches setCurrentIndex, which checks that tab, replaces the body's view with a newly
 * built one for that index and signals the change. FavouritesTab paints itself: its label, dimmed
 * while unchecked, above a highlight strip while checked.
 */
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

namespace favourites {

namespace {

constexpr int kIndicatorHeight = 2;
constexpr int kTabHeight = 46;

QFont labelFont(const QWidget *widget)
{
    QFont font = widget->font();
    // Both sizeHint and paintEvent take their font from here, so the measured width matches the
    // drawn label.
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    return font;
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

QSize FavouritesTab::sizeHint() const
{
    const QFontMetrics label(labelFont(this));
    // Adds 12 pixels of padding on each side of the label's width. The height is fixed at 46, and
    // the 2-pixel indicator is included in it.
    return {label.horizontalAdvance(text()) + 24, kTabHeight};
}

void FavouritesTab::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = palette().color(QPalette::Highlight);
    QColor text = palette().color(QPalette::WindowText);
    if (!isChecked())
        text.setAlphaF(0.6f);

    painter.setFont(labelFont(this));
    painter.setPen(text);
    // The label is centred in the height above the indicator strip, so the strip never covers it.
    painter.drawText(QRect(0, 0, width(), height() - kIndicatorHeight), Qt::AlignCenter, this->text());

    if (isChecked())
        painter.fillRect(QRect(0, height() - kIndicatorHeight, width(), kIndicatorHeight), primary);
}

} // namespace favourites

using favourites::FavouritesTab;
using favourites::SavedTab;

const QStringList &Favourites::tabLabels()
{
    // Indexed by tab: label i goes to tab i, and showView builds the matching view for each index.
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
    // Plain text, so the localized title is never read as markup.
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    title->setProperty("textStyle", QStringLiteral("headlineSmall"));
    bar->addWidget(title);

    auto *tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(0);
    auto *group = new QButtonGroup(this);
    // The group is exclusive, so checking one tab unchecks the others, and setCurrentIndex only
    // has to check the new one.
    group->setExclusive(true);
    for (int i = 0; i < kTabCount; ++i) {
        auto *tab = new FavouritesTab(tabLabels().at(i), appBar);
        tab->setObjectName(QStringLiteral("favouritesTab%1").arg(i));
        group->addButton(tab, i);
        tabRow->addWidget(tab);
        m_tabs[std::size_t(i)] = tab;
    }
    bar->addLayout(tabRow);
    // idClicked carries the id given in addButton, which is the tab's index.
    connect(group, &QButtonGroup::idClicked, this, &Favourites::setCurrentIndex);
    layout->addWidget(appBar);

    m_body->setObjectName(QStringLiteral("favouritesBody"));
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    // Stretch 1 lets the body take all the height left below the app bar. ResponsiveCenter is
    // given kMaxWidth as its cap.
    layout->addWidget(new ResponsiveCenter(m_body, kMaxWidth, this), 1);

    // m_index starts at -1, so this first call is never skipped and the first tab's view is built
    // at once.
    setCurrentIndex(0);
}

void Favourites::setCurrentIndex(int index)
{
    // Out-of-range indices and the current index do nothing, so choosing the selected tab again
    // does not rebuild its view.
    if (index < 0 || index >= kTabCount || index == m_index)
        return;
    m_index = index;
    // Checking the tab here covers calls that do not come from a click.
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
    // Every index other than 0 and 1 builds the expressions view. After the guard in
    // setCurrentIndex, only 2 reaches this branch.
    default: view = new SavedPhrase(m_body); break;
    }
    m_view = view;
    m_bodyLayout->addWidget(view);
    view->show();
}
