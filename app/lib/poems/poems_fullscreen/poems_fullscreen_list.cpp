/*
 * Shows the bloc's poem list as pages swiped sideways, one PoemDetails page per poem, with a back
 * bar laid over them. A stacked layout switches between three layers: a blank widget for any state
 * other than success, a centred label for a success with no poems, and the swiper. onState picks
 * the layer and stores the list. The swiper's key and page callbacks both read m_poems by index,
 * so the list is stored before the count is set. Reaching the last page asks the bloc for more,
 * and the bar is raised again after each state change and placement so it stays above the pages.
 */
#include "lib/poems/poems_fullscreen/poems_fullscreen_list.h"

#include "lib/core/utils/globals.h"
#include "lib/core/utils/icons.h"
#include "lib/core/utils/utils.h"
#include "lib/core/utils/text_style.h"
#include "lib/core/widgets/text_block.h"
#include "lib/poems/model/poem.h"
#include "lib/poems/poems_fullscreen/poem_details.h"
#include "lib/poems/poems_cards_screen/widgets/swiper.h"
#include "lib/core/widgets/icon_button.h"
#include "packages/localization/localization.h"
#include "packages/router/root_navigator.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// The page of one poem: its details under the transparent bar (the text scrolls itself).
QWidget *poemPage(const std::shared_ptr<Poem> &poem)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("poemPage"));
    auto *column = new QVBoxLayout(page);
    // The large top margin keeps the details below the back bar, which floats over the page
    // instead of sitting in this layout.
    column->setContentsMargins(24, 64, 24, 40);
    column->setSpacing(0);
    // Stretch 1 lets the details take all the height left; PoemDetails scrolls its own content.
    column->addWidget(new poems::PoemDetails(poem, page), 1);
    return page;
}

} // namespace

PoemsFullScreenList::PoemsFullScreenList(PoemBloc *bloc, int startIndex, PoemFilter filter, QWidget *parent)
    : QWidget(parent)
    , m_bloc(bloc)
    , m_startIndex(startIndex)
    , m_filter(filter)
{
    setObjectName(QStringLiteral("PoemsFullScreenList"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_nothing = new QWidget(this);
    m_stack->addWidget(m_nothing);
    m_empty = new QLabel(this);
    m_empty->setObjectName(QStringLiteral("poemsFullScreenEmpty"));
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_empty);
    m_swiper = new Swiper(Swiper::Look::Pages, this);
    m_swiper->setObjectName(QStringLiteral("poemsPageSwiper"));
    // Both callbacks read m_poems when they are called, so they see the list onState stored last;
    // at() throws for an index past its end.
    m_swiper->setKeyOf([this](int index) { return m_poems.at(std::size_t(index))->id(); });
    m_swiper->setBuilder([this](int index) -> QWidget * { return poemPage(m_poems.at(std::size_t(index))); });
    m_stack->addWidget(m_swiper);
    connect(m_swiper, &Swiper::indexChanged, this, &PoemsFullScreenList::pageChanged);

    // The transparent bar over the pages: the back arrow.
    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("poemsFullScreenBar"));
    auto *row = new QHBoxLayout(m_bar);
    row->setContentsMargins(8, 8, 8, 8);
    auto *back = new RoundIconButton([](QPainter &p, const QColor &c, const QRectF &r) { paintAppIcon(p, AppIcon::BackArrow, r, c); }, 24, 40, m_bar);
    back->setObjectName(QStringLiteral("poemsFullScreenBack"));
    m_back = back;
    row->addWidget(m_back);
    row->addStretch(1);
    connect(m_back, &QAbstractButton::clicked, this, [] {
        if (router::RootNavigator *navigator = Globals::navKey().currentState())
            navigator->pop();
    });
    // The label is styled here and again on every palette change, so its colour follows the theme.
    styleLabel(m_empty, 16, 500, palette().color(QPalette::WindowText), 0.7);

    // Without a bloc the list stays empty and the first layer added, the blank widget, stays
    // shown.
    if (m_bloc) {
        m_bloc->listen(this, [this](const poems::PoemState &state) { onState(state); });
        // The current state is applied at once, so a list loaded before this widget existed shows
        // without waiting for the next state.
        onState(m_bloc->state());
    }
    placeBar();
}

void PoemsFullScreenList::onState(const poems::PoemState &state)
{
    const auto *success = std::get_if<poems::PoemSuccess>(&state);
    // Any state but success clears the pages but not m_startIndex, so a later success returns to
    // the page last shown.
    if (!success) {
        m_poems.clear();
        m_swiper->setCount(0);
        m_stack->setCurrentWidget(m_nothing);
    } else if (success->poems.empty()) {
        m_poems.clear();
        m_swiper->setCount(0);
        m_empty->setText(localization::tr(QStringLiteral("empty")));
        m_stack->setCurrentWidget(m_empty);
    } else {
        // The start index is applied only when the list was empty before. A later list, such as
        // one grown from 10 to 20 poems by a fetch, leaves the swiper's index alone, and the index
        // it reports is stored back.
        const bool first = m_poems.empty();
        m_poems = success->poems;
        m_swiper->setCount(int(m_poems.size()));
        if (first)
            m_swiper->setCurrentIndex(m_startIndex, false);
        m_startIndex = m_swiper->currentIndex();
        m_stack->setCurrentWidget(m_swiper);
        m_swiper->setFocus();
    }
    // Switching layers can put a layer above the bar, so the bar is raised again after each state.
    m_bar->raise();
}

void PoemsFullScreenList::pageChanged(int index)
{
    m_startIndex = index;
    // For example, with 10 poems, index 9 gives 9 + 1 == 10 and fetches. Each return to the last
    // page sends another fetch event.
    if (!m_poems.empty() && index + 1 == int(m_poems.size()))
        fetchNextPoems();
}

void PoemsFullScreenList::fetchNextPoems()
{
    // Without a bloc no request is made.
    if (m_bloc)
        m_bloc->add(fetchEventFor(m_filter));
}

void PoemsFullScreenList::placeBar()
{
    // The bar keeps its hinted size in the top-left corner, so it covers only the back arrow's
    // area, not the whole width.
    m_bar->setGeometry(0, 0, m_bar->sizeHint().width(), m_bar->sizeHint().height());
    m_bar->raise();
}

void PoemsFullScreenList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeBar();
}

void PoemsFullScreenList::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The empty label takes the new WindowText colour.
    if (event->type() == QEvent::PaletteChange)
        styleLabel(m_empty, 16, 500, palette().color(QPalette::WindowText), 0.7);
}
