#include "lib/dictionnaries/tarkun_dozazo/widgets/word_tab_list.h"

#include "lib/dictionnaries/tarkun_dozazo/search_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/build_abstract_word.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/build_verse.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/nothing_found_widget.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/sliver_list_section.h"
#include "lib/dictionnaries/widgets/list_shimmer.h"
#include "lib/models/custom_word.h"
#include "lib/models/dunhaver_word.h"
#include "lib/models/tarkun_word.h"
#include "packages/loading_indicators/loading_indicators.h"
#include "packages/bloc/bloc_provider.h"
#include "packages/localization/localization.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QColor kOrange(0xFF, 0x98, 0x00);
// The result sections' kind of verse cards (word cards count by their entry's kind).
constexpr int kVerseKind = 10;
// Released cards a dictionary list keeps for the rows that come into view.
constexpr int kListPool = 32;
// Result rows added per event until the view is full.
constexpr int kResultRowsPerEvent = 4;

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

namespace word_tab {

// A card made again for an entry that was open opens again: cards far from the view
// are released, and the user's open card must not close behind their back.
void keepOpenState(WordCardFrame *card, quintptr key, QSet<quintptr> &open, QObject *owner)
{
    // A refilled card follows its new row only.
    QObject::disconnect(card, &WordCardFrame::expandedChanged, owner, nullptr);
    if (open.contains(key))
        card->setExpanded(true);
    QObject::connect(card, &WordCardFrame::expandedChanged, owner, [&open, key](bool expanded) {
        if (expanded)
            open.insert(key);
        else
            open.remove(key);
    });
}

// The sections of a search's results, their cards made by `view` as they come near.
std::vector<Section> resultSections(const SearchWordSuccess &s, SectionScrollView *view)
{
    // Results do not change while shown: an open card is known by its row.
    auto open = std::make_shared<QSet<quintptr>>();
    std::vector<Section> sections;
    const auto words = [&](const WordList &list, QString title) {
        Section section;
        section.title = std::move(title);
        section.count = int(list.size());
        section.kind = [list](int index) { return int(BuildWordWidget::kindOf(*list[std::size_t(index)])); };
        section.entry = [list, query = s.query, open, view, at = int(sections.size())](int index, QWidget *reuse) -> QWidget * {
            const std::shared_ptr<Word> &entry = list[std::size_t(index)];
            auto *card = qobject_cast<BuildWordWidget *>(reuse);
            if (!card || !card->refill(entry, query))
                card = new BuildWordWidget(entry, query);
            word_tab::keepOpenState(card->card(), quintptr(view->entryRow(at, index)), *open, view);
            return card;
        };
        sections.push_back(std::move(section));
    };
    if (!s.words.empty())
        words(s.words, localization::tr(QStringLiteral("words_that_contains"), {s.query}));
    if (!s.wordsInTranslations.empty())
        words(s.wordsInTranslations, localization::tr(QStringLiteral("words_in_translations"), {s.query}));
    if (!s.verses.empty()) {
        Section section;
        section.colour = kOrange;
        section.title = localization::tr(QStringLiteral("verses_that_contains"), {s.query});
        section.tag = QStringLiteral("Quran");
        section.count = int(s.verses.size());
        section.kind = [](int) { return kVerseKind; };
        section.entry = [verses = s.verses, query = s.query](int index, QWidget *reuse) -> QWidget * {
            if (auto *card = qobject_cast<BuildVerseWidget *>(reuse)) {
                card->setVerse(verses[std::size_t(index)], query);
                return card;
            }
            return new BuildVerseWidget(verses[std::size_t(index)], query);
        };
        sections.push_back(std::move(section));
    }
    if (!s.similarWords.empty())
        words(s.similarWords, localization::tr(QStringLiteral("maybe_you_meant")));
    return sections;
}

// Results of one entry of each kind (and a verse), whose widgets the results view makes
// and keeps before the first search.
std::vector<Section> sampleSections(SectionScrollView *view)
{
    SearchWordSuccess s;
    s.query = QStringLiteral("Аа");
    TarkunWord::Fields tarkun;
    tarkun.word = s.query;
    DunhaverWord::Fields dunhaver;
    dunhaver.word = s.query;
    s.words = {std::make_shared<TarkunWord>(tarkun), std::make_shared<DunhaverWord>(dunhaver), std::make_shared<CustomWord>()};
    s.verses = {Verse{s.query, QStringLiteral("1:1")}};
    return resultSections(s, view);
}

} // namespace word_tab

DictionaryListView::DictionaryListView(QWidget *parent)
    : LazyListView(parent)
{
    setObjectName(QStringLiteral("dictionaryList"));
    // It stands on the page's gradient: a scroll moves the pixels where that is flat.
    setOverBackdrop(true);
    // A whole dictionary is too long to Tab through: the list is one stop, its cards are
    // stepped through with the arrows.
    setTabMovesBetweenCards(false);
    // All cards of a list are of one kind: a card scrolled far away is refilled for the
    // row coming into view.
    setKindOf([](int) { return 0; });
    setPoolLimit(kListPool);
    setBuilder([this](int row, QWidget *reuse) -> QWidget * {
        if (!m_card)
            return nullptr;
        WordCardFrame *card = m_card(row, qobject_cast<WordCardFrame *>(reuse));
        word_tab::keepOpenState(card, quintptr(m_ids[std::size_t(row)]), m_open, this);
        return card;
    });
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

void DictionaryListView::showRows(const QString &listKey, std::vector<const void *> ids, CardMaker card)
{
    const std::size_t kept = shownPrefix(listKey, ids);
    const bool sameList = listKey == m_listKey && kept > 0;
    m_card = std::move(card);
    if (!sameList) {
        m_listKey = listKey;
        m_ids = std::move(ids);
        m_open.clear();
        reset(int(m_ids.size()));
        return;
    }
    const int shown = int(m_ids.size());
    m_ids = std::move(ids);
    if (int(kept) < shown)
        removeRows(int(kept), shown - int(kept));
    appendRows(int(m_ids.size()) - int(kept));
}

WordCardFrame *DictionaryListView::cardAt(int index) const
{
    return static_cast<WordCardFrame *>(widgetAt(index));
}

void DictionaryListView::setLoadingRow(bool shown)
{
    if (shown == (trailingWidget() != nullptr))
        return;
    if (!shown) {
        setTrailingWidget(nullptr);
        return;
    }
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("loadingRow"));
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(new FourRotatingDots(30, row), 0, Qt::AlignHCenter);
    setTrailingWidget(row);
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
    // Once the tab is on screen, the results view is made and readied while nothing
    // happens, so that the first search does not pay for the first of everything.
    if (event->type() == QEvent::Show && !m_results) {
        QTimer::singleShot(0, this, [this] {
            if (m_results)
                return;
            m_results = new SectionScrollView(this);
            m_results->hide();
            m_results->prepare(word_tab::sampleSections(m_results), size());
        });
    }
    return QWidget::event(event);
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
        // One spinner view for every search, as the results view.
        if (!m_spinner)
            m_spinner = centred(new ProgressSpinner);
        setView(m_spinner, Shows::Spinner, nullptr, true);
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
    // One view for every search: a new search's rows refill the cards of the last one.
    if (!m_results)
        m_results = new SectionScrollView;
    SectionScrollView *view = m_results;
    std::vector<Section> sections = word_tab::resultSections(s, view);
    setView(view, Shows::Results, view, true);
    // The first cards come now, the others in the next events (each painted as it
    // comes): no event makes or paints a whole screen of cards.
    view->showSections(std::move(sections), kResultRowsPerEvent);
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
        // A new view takes its size now, before its first rows are laid out.
        m_stack->activate();
        m_view = view;
        if (old) {
            m_stack->removeWidget(old);
            old->hide();
            // The dictionary list stays while a search is shown over it, and the
            // results view (with its released cards) and the spinner for the next
            // search.
            if (old == m_results)
                m_results->setSections({});
            else if (old != m_list && old != m_spinner)
                old->deleteLater();
        }
        // A widget shown asks, by a posted event, to be painted whole once more; taken
        // now, that joins the paint the switch itself asks for (else a keystroke's
        // paint of the field, asked for before, paints the new view and the posted
        // requests have it painted whole a second time).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    }
    // A state of the dictionary itself other than its list: the cards go.
    if (!forSearch && m_list && view != m_list) {
        m_list->deleteLater();
        m_list = nullptr;
    }
    m_controller->attach(scrolling);
}
