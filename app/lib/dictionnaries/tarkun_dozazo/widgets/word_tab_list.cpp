#include "lib/dictionnaries/tarkun_dozazo/widgets/word_tab_list.h"

#include "lib/dictionnaries/tarkun_dozazo/search_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/build_abstract_word.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/build_verse.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/nothing_found_widget.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/sliver_list_section.h"
#include "lib/dictionnaries/widgets/list_shimmer.h"
#include "lib/dictionnaries/widgets/loading_indicators.h"
#include "packages/bloc/bloc_provider.h"
#include "packages/localization/localization.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

const QColor kOrange(0xFF, 0x98, 0x00);

QWidget *centred(QWidget *inner)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->addStretch(1);
    layout->addWidget(inner, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return box;
}

} // namespace

DictionaryListView::DictionaryListView(QWidget *parent)
    : QScrollArea(parent)
    , m_content(new QWidget)
    , m_column(new QVBoxLayout(m_content))
{
    setObjectName(QStringLiteral("dictionaryList"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    m_content->setObjectName(QStringLiteral("dictionaryColumn"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addStretch(1);
    setWidget(m_content);
    verticalScrollBar()->setSingleStep(24);
}

DictionaryListView::~DictionaryListView()
{
    delete m_pendingBlock;
}

std::size_t DictionaryListView::shownPrefix(const QString &listKey, const std::vector<const void *> &ids) const
{
    if (listKey != m_listKey)
        return 0;
    std::size_t n = 0;
    while (n < m_ids.size() && n < ids.size() && m_ids[n] == ids[n])
        ++n;
    return n;
}

void DictionaryListView::truncate(std::size_t count)
{
    flush();
    while (m_cards.size() > count) {
        QWidget *card = m_cards.back();
        m_cards.pop_back();
        m_ids.pop_back();
        card->hide();
        card->deleteLater();
    }
    // Blocks left without cards go as well.
    const QSet<QWidget *> kept(m_cards.begin(), m_cards.end());
    for (QWidget *block : m_content->findChildren<QWidget *>(QStringLiteral("cardBlock"), Qt::FindDirectChildrenOnly)) {
        bool empty = true;
        for (QWidget *card : block->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (kept.contains(card))
                empty = false;
        if (empty) {
            m_column->removeWidget(block);
            block->hide();
            block->deleteLater();
        }
    }
}

void DictionaryListView::reset(const QString &listKey)
{
    flush();
    truncate(0);
    m_listKey = listKey;
}

void DictionaryListView::append(QWidget *card, const void *id)
{
    if (!m_pendingBlock) {
        // Not yet in the list: its rows are laid out once, when it joins.
        m_pendingBlock = new QWidget;
        m_pendingBlock->setObjectName(QStringLiteral("cardBlock"));
        m_pendingColumn = new QVBoxLayout(m_pendingBlock);
        m_pendingColumn->setContentsMargins(0, 0, 0, 0);
        m_pendingColumn->setSpacing(0);
    }
    m_pendingColumn->addWidget(card);
    m_cards.push_back(card);
    m_ids.push_back(id);
}

void DictionaryListView::flush()
{
    if (!m_pendingBlock)
        return;
    // After the blocks already shown, before the loading row and the closing stretch.
    int at = m_column->count() - 1;
    if (m_loadingRow)
        at = m_column->indexOf(m_loadingRow);
    m_column->insertWidget(at, m_pendingBlock);
    m_pendingBlock = nullptr;
    m_pendingColumn = nullptr;
}

void DictionaryListView::setLoadingRow(bool shown)
{
    flush();
    if (shown == (m_loadingRow != nullptr))
        return;
    if (shown) {
        m_loadingRow = new QWidget(m_content);
        m_loadingRow->setObjectName(QStringLiteral("loadingRow"));
        auto *row = new QVBoxLayout(m_loadingRow);
        row->setContentsMargins(8, 8, 8, 8);
        row->addWidget(new FourRotatingDots(30, m_loadingRow), 0, Qt::AlignHCenter);
        m_column->insertWidget(m_column->count() - 1, m_loadingRow);
    } else {
        m_column->removeWidget(m_loadingRow);
        m_loadingRow->hide();
        m_loadingRow->deleteLater();
        m_loadingRow = nullptr;
    }
}

WordTabList::WordTabList(ScrollController *controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_stack(new QStackedLayout(this))
{
    m_stack->setContentsMargins(0, 0, 0, 0);
}

QWidget *WordTabList::currentView() const
{
    return m_view;
}

bool WordTabList::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        tryConnect();
    return QWidget::event(event);
}

void WordTabList::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The sections in the primary colour follow a change of theme.
    if (event->type() == QEvent::PaletteChange && m_results) {
        const QColor primary = palette().color(QPalette::Highlight);
        for (Section *section : m_results->sections())
            if (section->colour() != kOrange)
                section->setColour(primary);
    }
}

void WordTabList::tryConnect()
{
    if (isConnected())
        return;
    try {
        if (connectHolders())
            return;
    } catch (const bloc::ProviderNotFound &) {
        // Not under the root yet: tried again once placed.
    }
}

void WordTabList::connectSearch(SearchWordBloc *search)
{
    m_search = search;
    search->listen(this, [this](const SearchWordState &state) { showSearchState(state); });
    showSearchState(search->state());
}

bool WordTabList::searchShown() const
{
    return m_search && !std::holds_alternative<SearchWordInitial>(m_search->state());
}

void WordTabList::showSearchState(const SearchWordState &state)
{
    if (std::holds_alternative<SearchWordLoading>(state)) {
        auto *spinner = new ProgressSpinner;
        setView(centred(spinner), Shows::Spinner, nullptr, true);
    } else if (const auto *success = std::get_if<SearchWordSuccess>(&state)) {
        showResults(*success);
    } else {
        showHolderState();
    }
}

void WordTabList::showResults(const SearchWordSuccess &s)
{
    if (s.words.empty() && s.wordsInTranslations.empty() && s.similarWords.empty()) {
        setView(new NothingFoundWidget, Shows::NothingFound, nullptr, true);
        return;
    }
    const QColor primary = palette().color(QPalette::Highlight);
    auto *view = new SectionScrollView;
    const auto words = [&s](const WordList &list) {
        QList<QWidget *> cards;
        for (const auto &w : list)
            cards.append(new BuildWordWidget(w, s.query));
        return cards;
    };
    if (!s.words.empty())
        view->addSection(new Section(primary, words(s.words), localization::tr(QStringLiteral("words_that_contains"), {s.query})));
    if (!s.wordsInTranslations.empty())
        view->addSection(new Section(primary, words(s.wordsInTranslations),
                                     localization::tr(QStringLiteral("words_in_translations"), {s.query})));
    if (!s.verses.empty()) {
        QList<QWidget *> verses;
        for (const Verse &v : s.verses)
            verses.append(new BuildVerseWidget(v, s.query));
        view->addSection(new Section(kOrange, verses, localization::tr(QStringLiteral("verses_that_contains"), {s.query}),
                                     new _SectionTag(QStringLiteral("Quran"))));
    }
    if (!s.similarWords.empty())
        view->addSection(new Section(primary, words(s.similarWords), localization::tr(QStringLiteral("maybe_you_meant"))));
    m_results = view;
    setView(view, Shows::Results, view, true);
    // Each new result starts at the top.
    m_controller->jumpTo(0);
}

void WordTabList::showShimmer()
{
    if (m_shows == Shows::Shimmer)
        return;
    setView(new ListShimmer(12), Shows::Shimmer, nullptr, false);
}

void WordTabList::showNothingFound()
{
    setView(new NothingFoundWidget, Shows::NothingFound, nullptr, false);
}

void WordTabList::showFailure(const QString &message)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("failureView"));
    auto *layout = new QVBoxLayout(box);
    layout->addStretch(1);
    auto *text = new QLabel(message, box);
    text->setObjectName(QStringLiteral("failureText"));
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addSpacing(16);
    auto *retryButton = new QPushButton(localization::tr(QStringLiteral("scanTryAgain")), box);
    retryButton->setObjectName(QStringLiteral("retryButton"));
    retryButton->setFlat(true);
    retryButton->setProperty("themeRole", QStringLiteral("textButton"));
    retryButton->setCursor(Qt::PointingHandCursor);
    connect(retryButton, &QPushButton::clicked, this, [this] { retry(); });
    layout->addWidget(retryButton, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    setView(box, Shows::Failure, nullptr, false);
}

DictionaryListView *WordTabList::showList()
{
    if (!m_list)
        m_list = new DictionaryListView;
    setView(m_list, Shows::List, m_list, false);
    return m_list;
}

void WordTabList::setView(QWidget *view, Shows shows, QAbstractScrollArea *scrolling, bool forSearch)
{
    QWidget *old = m_view;
    m_shows = shows;
    if (old != view) {
        m_stack->addWidget(view);
        m_stack->setCurrentWidget(view);
        m_view = view;
        if (old) {
            m_stack->removeWidget(old);
            old->hide();
            // The dictionary list stays while a search is shown over it.
            if (old != m_list)
                old->deleteLater();
        }
    }
    // A state of the dictionary itself other than its list: the cards go.
    if (!forSearch && m_list && view != m_list) {
        m_list->deleteLater();
        m_list = nullptr;
    }
    m_controller->attach(scrolling);
}
