/*
 * Builds the word look-up sheet and its tab bar. BottomSheetWord sends the normalised word to the
 * search bloc and rebuilds its content on each state. While loading it shows a spinner; on
 * success, a title and _WordSheetTabs over a QStackedWidget of four pages; on any other state,
 * nothing. The tab bar's currentChanged drives the stack, and horizontal wheel travel over the
 * sheet or its lists turns tabs. openWordSheet wraps a new sheet in a DraggableSheet on the root
 * navigator.
 */
#include "lib/text_translator/bottom_sheet.h"

#include "lib/core/utils/globals.h"
#include "lib/core/utils/utils.h"
#include "lib/core/widgets/draggable_sheet.h"
#include "lib/core/widgets/keyboard_focus.h"
#include "lib/core/widgets/lazy_list_view.h"
#include "lib/dictionnaries/tarkun_dozazo/search_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/build_abstract_word.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/build_verse.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/nothing_found_widget.h"
#include "packages/bloc/bloc_provider.h"
#include "packages/loading_indicators/loading_indicators.h"
#include "packages/router/root_navigator.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace {

constexpr int kTabHeight = 40;
constexpr int kBadgeFont = 6;
constexpr int kBadgePadding = 5;
// Horizontal wheel travel needed to turn one tab; 120 is one standard notch of angleDelta, which
// counts in eighths of a degree.
constexpr int kWheelStep = 120;

QColor secondaryColour(const QWidget *widget)
{
    return widget->palette().color(QPalette::LinkVisited);
}

// A list page: one card per entry, made as it comes near.
LazyListView *entryList(int count, std::function<QWidget *(int)> card)
{
    auto *list = new LazyListView;
    list->setFrameShape(QFrame::NoFrame);
    // The builder ignores its parent argument; rows are made only when the list reaches them, and
    // reset(count) sets how many there are.
    list->setBuilder([card = std::move(card)](int row, QWidget *) { return card(row); });
    list->reset(count);
    return list;
}

QWidget *nothingFoundPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addStretch(1);
    layout->addWidget(new NothingFoundWidget, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return page;
}

} // namespace

// ---- the tab bar ---------------------------------------------------------------------

_WordSheetTabs::_WordSheetTabs(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("wordSheetTabs"));
    // Strong focus lets the bar take keyboard focus, so the arrow keys and the focus ring work.
    setFocusPolicy(Qt::StrongFocus);
    m_badgesIn.setDuration(300);
    m_badgesIn.setStartValue(0.0);
    m_badgesIn.setEndValue(1.0);
    m_badgesIn.setEasingCurve(QEasingCurve::OutCubic);
    // Each animation step only repaints; paintEvent reads the current value itself.
    connect(&m_badgesIn, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

QSize _WordSheetTabs::sizeHint() const
{
    return {400, kTabHeight};
}

void _WordSheetTabs::setCounts(const std::array<int, 4> &counts)
{
    // True only before the badge animation has ever run: while it runs its state is Running, and
    // once it ends the value stays at 1, so later counts change the numbers without sliding again.
    const bool first = m_badgesIn.state() == QAbstractAnimation::Stopped && m_badgesIn.currentValue().toDouble() < 1.0;
    m_counts = counts;
    if (first)
        m_badgesIn.start();
    update();
}

void _WordSheetTabs::setCurrent(int index)
{
    // Clamped to the four tabs, so moving past either end stays on the end tab; choosing the
    // current tab again emits nothing.
    index = std::clamp(index, 0, 3);
    if (index == m_current)
        return;
    m_current = index;
    update();
    emit currentChanged(index);
}

QRect _WordSheetTabs::tabRect(int index) const
{
    // Integer quarters, with the remainder going to the last tab: width 402 gives three tabs of
    // 100 and a last one of 102.
    const int w = width() / 4;
    return QRect(index * w, 0, index == 3 ? width() - 3 * w : w, height());
}

void _WordSheetTabs::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor selected = secondaryColour(this);
    QColor unselected = palette().color(QPalette::WindowText);
    unselected.setAlphaF(0.7f);
    QFont label = font();
    label.setPixelSize(13);
    label.setWeight(QFont::Medium);
    QFont badge = font();
    badge.setPixelSize(kBadgeFont);
    badge.setBold(true);
    const QFontMetrics labelMetrics(label);
    const QFontMetrics badgeMetrics(badge);
    // Without a valid animation value the badges are drawn fully in place.
    const double slide = m_badgesIn.currentValue().isValid() ? m_badgesIn.currentValue().toDouble() : 1.0;
    for (int i = 0; i < 4; ++i) {
        const QRect tab = tabRect(i);
        const QString count = QString::number(m_counts[std::size_t(i)]);
        // A round badge: the larger of text height and count width, plus 5 px on each side.
        const int badgeSide = std::max(badgeMetrics.height(), badgeMetrics.horizontalAdvance(count)) + 2 * kBadgePadding;
        // The label gets what is left after the badge and 8 px, never below zero, and is elided to
        // fit; a 100 px tab with a 20 px badge leaves 72 px.
        const int room = std::max(0, tab.width() - badgeSide - 8);
        const QString text = labelMetrics.elidedText(kLabels[std::size_t(i)], Qt::ElideRight, room);
        const int textWidth = labelMetrics.horizontalAdvance(text);
        // Label and badge together are centred in the tab.
        const int left = tab.left() + (tab.width() - textWidth - badgeSide) / 2;
        const QRect textRect(left, tab.top(), textWidth, tab.height());
        // The focus first: the badge and the line under the label lie over it.
        if (i == m_current && hasFocus())
            paintFocusRing(p, this, QRectF(tab), 6);
        p.setFont(label);
        p.setPen(i == m_current ? selected : unselected);
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text);
        // The badge at the label's top end, sliding down into place the first time.
        const QRectF badgeRect(textRect.right() + 2, tab.center().y() - labelMetrics.height() / 2.0 - badgeSide / 2.0 - (1 - slide) * 8, badgeSide,
                               badgeSide);
        p.setPen(Qt::NoPen);
        QColor fill = selected;
        // Fill and count text fade in together with the slide.
        fill.setAlphaF(float(slide));
        p.setBrush(fill);
        p.drawEllipse(badgeRect);
        p.setFont(badge);
        p.setPen(QColor(255, 255, 255, int(255 * slide)));
        p.drawText(badgeRect, Qt::AlignCenter, count);
        if (i == m_current) {
            p.setPen(Qt::NoPen);
            p.setBrush(selected);
            // The indicator sits on the tab's bottom and spans label and badge, 2 px wider on each
            // side.
            p.drawRoundedRect(QRectF(textRect.left() - 2, tab.bottom() - 2, textWidth + badgeSide + 4, 3), 1.5, 1.5);
        }
    }
}

void _WordSheetTabs::mousePressEvent(QMouseEvent *event)
{
    // Tab rectangles do not overlap, so at most one matches the press.
    for (int i = 0; i < 4; ++i)
        if (tabRect(i).contains(event->position().toPoint()))
            setCurrent(i);
}

void _WordSheetTabs::keyPressEvent(QKeyEvent *event)
{
    // Other keys go to QWidget, which passes them on to the parents.
    if (event->key() == Qt::Key_Right)
        setCurrent(m_current + 1);
    else if (event->key() == Qt::Key_Left)
        setCurrent(m_current - 1);
    else
        QWidget::keyPressEvent(event);
}

// ---- the sheet -----------------------------------------------------------------------

BottomSheetWord::BottomSheetWord(QString word, SearchWordBloc *search, QWidget *parent)
    : QWidget(parent)
    , m_word(std::move(word))
    , m_search(search)
{
    setObjectName(QStringLiteral("bottomSheetWord"));
    // Always as high as the sheet gives: the tab pages scroll, never the sheet itself.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout imposes no size on the widget, so the sheet's height decides it.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    const QString query = normalise(m_word);
    // An empty success yields four nothing-found pages with zero counts; this branch also covers a
    // sheet opened without a search bloc.
    if (query.isEmpty() || !m_search) {
        // Nothing is left to look for (punctuation alone): no search is sent.
        SearchWordSuccess nothing;
        nothing.query = m_word;
        showState(nothing);
        return;
    }
    // Listens with this widget as context, then shows the state the bloc holds right after
    // sending, without waiting for a change.
    m_search->listen(this, [this](const SearchWordState &state) { showState(state); });
    m_search->add(SearchWord{query});
    showState(m_search->state());
}

QString BottomSheetWord::normalise(const QString &word)
{
    return Utils::searchQuery(word);
}

void BottomSheetWord::clearContent()
{
    if (m_content) {
        layout()->removeWidget(m_content);
        // Hidden at once so it stops showing, and deleted later by the event loop rather than
        // inside this call.
        m_content->hide();
        m_content->deleteLater();
    }
    // The title, tabs and pages are children of the content, so their pointers are cleared with
    // it.
    m_content = nullptr;
    m_title = nullptr;
    m_tabs = nullptr;
    m_pages = nullptr;
}

void BottomSheetWord::showState(const SearchWordState &state)
{
    if (std::holds_alternative<SearchWordLoading>(state)) {
        clearContent();
        m_content = new QWidget;
        auto *box = new QVBoxLayout(m_content);
        box->addWidget(new ProgressSpinner, 0, Qt::AlignCenter);
        layout()->addWidget(m_content);
        m_shows = Shows::Spinner;
        return;
    }
    if (const auto *success = std::get_if<SearchWordSuccess>(&state)) {
        showResult(*success);
        return;
    }
    // Any other state, such as an error, leaves the sheet empty.
    clearContent();
    m_shows = Shows::Nothing;
}

void BottomSheetWord::showResult(const SearchWordSuccess &s)
{
    // The chosen tab is read before the old tabs go, so a new result keeps the user on the same
    // tab.
    const int tab = m_tabs ? m_tabs->current() : 0;
    clearContent();
    m_content = new QWidget;
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("wordSheetTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setText(m_word);
    m_title->setAlignment(Qt::AlignCenter);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(18);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    column->addWidget(m_title);
    column->addSpacing(10);
    m_tabs = new _WordSheetTabs;
    column->addWidget(m_tabs);
    column->addSpacing(10);
    m_pages = new QStackedWidget;
    column->addWidget(m_pages, 1);

    const QString word = m_word;
    const auto words = [&](const WordList &list) -> QWidget * {
        if (list.empty())
            return nothingFoundPage();
        // The list is copied into the builder because rows are built later, when s may be gone.
        return entryList(int(list.size()), [list, word](int row) { return new BuildWordWidget(list[std::size_t(row)], word); });
    };
    // Pages go in the order of kLabels (exact, translation matches, verses, similar); the counts
    // below follow the same order.
    m_pages->addWidget(words(s.words));
    m_pages->addWidget(words(s.wordsInTranslations));
    if (s.verses.empty())
        m_pages->addWidget(nothingFoundPage());
    else
        m_pages->addWidget(entryList(int(s.verses.size()), [verses = s.verses, word](int row) { return new BuildVerseWidget(verses[std::size_t(row)], word); }));
    m_pages->addWidget(words(s.similarWords));
    // Only list pages get the filter, so a sideways wheel over a list reaches wheelEvent;
    // nothing-found pages fail the cast.
    for (int i = 0; i < 4; ++i)
        if (auto *list = qobject_cast<LazyListView *>(m_pages->widget(i)))
            list->viewport()->installEventFilter(this);

    m_tabs->setCounts({int(s.words.size()), int(s.wordsInTranslations.size()), int(s.verses.size()), int(s.similarWords.size())});
    // Connected before setCurrent, so restoring a tab other than 0 also switches the stack; for 0,
    // setCurrent emits nothing, hence the explicit index after.
    connect(m_tabs, &_WordSheetTabs::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
    m_tabs->setCurrent(tab);
    m_pages->setCurrentIndex(m_tabs->current());
    layout()->addWidget(m_content);
    m_shows = Shows::Result;
}

QWidget *BottomSheetWord::page(int index) const
{
    // Null until a result is shown; list() is also null for a nothing-found page.
    return m_pages ? m_pages->widget(index) : nullptr;
}

LazyListView *BottomSheetWord::list(int index) const
{
    return qobject_cast<LazyListView *>(page(index));
}

int BottomSheetWord::currentTab() const
{
    // -1 when no result is shown.
    return m_tabs ? m_tabs->current() : -1;
}

void BottomSheetWord::setCurrentTab(int index)
{
    if (m_tabs)
        m_tabs->setCurrent(index);
}

// A sideways swipe (a horizontal scroll of the touchpad) turns the pages.
void BottomSheetWord::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    // A mostly vertical wheel, or one before any result, scrolls as usual.
    if (!m_tabs || std::abs(delta.x()) <= std::abs(delta.y())) {
        QWidget::wheelEvent(event);
        return;
    }
    // Travel adds up across events: deltas of -40, -50 and -40 reach -130 and move to the next
    // tab, while positive travel moves back. The sum then restarts at zero, and at either end the
    // clamp keeps the tab.
    m_wheelTravel += delta.x();
    if (std::abs(m_wheelTravel) >= kWheelStep) {
        setCurrentTab(currentTab() + (m_wheelTravel < 0 ? 1 : -1));
        m_wheelTravel = 0;
    }
    event->accept();
}

bool BottomSheetWord::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        // A sideways wheel on a list viewport is handled here and consumed; a vertical one goes on
        // to the list.
        if (std::abs(wheel->angleDelta().x()) > std::abs(wheel->angleDelta().y())) {
            wheelEvent(wheel);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool openWordSheet(const QString &word, std::function<void()> onClosed)
{
    router::RootNavigator *navigator = Globals::navKey().currentState();
    // Without a navigator nothing opens and the caller gets false.
    if (!navigator)
        return false;
    SearchWordBloc *search = nullptr;
    try {
        // A missing provider leaves search null, and the sheet then shows the nothing-found pages
        // without searching.
        search = bloc::read<SearchWordBloc>(navigator);
    } catch (const bloc::ProviderNotFound &e) {
        qWarning().noquote() << "word sheet without a word search:" << e.what();
    }
    // A standard sheet takes at most 9/16 of the height; this one stands at 0.7 of that
    // and does not grow, and dragged down it closes.
    DraggableSheet::Options options;
    options.room = 9.0 / 16.0;
    options.initial = options.minimum = options.maximum = 0.7;
    options.topRadius = 15;
    auto *sheet = new DraggableSheet(options, new BottomSheetWord(word, search));
    sheet->setAutoFillBackground(false);
    router::Route *route = navigator->showBottomSheet(sheet, QStringLiteral("bottomSheetWord"));
    if (onClosed)
        QObject::connect(route, &router::Route::finished, route, [onClosed = std::move(onClosed)](const QVariant &) { onClosed(); });
    return true;
}

void cancelWordSearch(const QWidget *from)
{
    try {
        // With no word search above the widget there is nothing to cancel, and the missing
        // provider is ignored.
        bloc::read<SearchWordBloc>(from)->add(CancelSearch{});
    } catch (const bloc::ProviderNotFound &) {
    }
}
