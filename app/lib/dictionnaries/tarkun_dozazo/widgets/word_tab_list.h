// What the two tabs of the dictionary screen have in common: while a search is shown,
// its result sections (the same in both tabs); otherwise the tab's own dictionary list,
// whole or by letter, which grows by appending the cards of each new page.
#pragma once

#include "lib/dictionnaries/tarkun_dozazo/search_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/search_state.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/sliver_list_section.h"
#include "lib/core/widgets/lazy_list_view.h"
#include "lib/dictionnaries/widgets/scroll_controller.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <any>
#include <functional>
#include <memory>
#include <vector>

class QStackedLayout;
class WordCardFrame;

// The dictionary's paged list: one card per entry, made as it comes near the view,
// and, while more may come, a loading row at the end.
class DictionaryListView : public LazyListView {
    Q_OBJECT
public:
    explicit DictionaryListView(QWidget *parent = nullptr);

    // Which list the cards belong to (the whole list, or a letter's).
    const QString &listKey() const { return m_listKey; }
    // How many leading entries of `ids` are already shown for this list.
    std::size_t shownPrefix(const QString &listKey, const std::vector<const void *> &ids) const;
    // Makes the card of a row, or refills `reuse` (a released card of the list, or null)
    // for it and returns it.
    using CardMaker = std::function<WordCardFrame *(int row, WordCardFrame *reuse)>;
    // Shows the list of `ids`: rows already shown for the same list keep their cards,
    // the others are dropped or appended; `card` makes the card of a row.
    void showRows(const QString &listKey, std::vector<const void *> ids, CardMaker card);
    void setLoadingRow(bool shown);
    // The entries the card maker reads, kept here so that a page adds its own entries
    // to them instead of the whole list being copied again (empty until a list is shown).
    std::any &shownEntries() { return m_entries; }

    int cardCount() const { return rowCount(); }
    // The row's card when it is built now (near the view), else null.
    WordCardFrame *cardAt(int index) const;
    // Null when the list is complete.
    QWidget *loadingRow() const { return trailingWidget(); }

private:
    QString m_listKey;
    std::vector<const void *> m_ids;
    CardMaker m_card;
    std::any m_entries;
    // Entries whose cards are open: a card made again for one opens again.
    QSet<quintptr> m_open;
};

class WordTabList : public QWidget {
    Q_OBJECT
public:
    enum class Shows { Nothing, Spinner, Results, NothingFound, Shimmer, List, Failure };

    ScrollController *scrollController() const { return m_controller; }
    Shows shows() const { return m_shows; }
    // The view shown now (one of the below, a spinner, a shimmer or a failure view).
    QWidget *currentView() const;
    SectionScrollView *resultView() const { return m_results; }
    DictionaryListView *listView() const { return m_list; }

protected:
    WordTabList(ScrollController *controller, QWidget *parent);

    // Looks the holders up above this widget once it is placed under the root; true
    // once connected.
    virtual bool connectHolders() = 0;
    // Shows the tab holder's current state.
    virtual void showHolderState() = 0;
    // The retry of the failure view.
    virtual void retry() = 0;

    void tryConnect();
    bool isConnected() const { return m_search != nullptr; }
    void connectSearch(SearchWordBloc *search);
    bool searchShown() const;

    // Views of the dictionary list's states.
    void showShimmer();
    void showNothingFound();
    void showFailure(const QString &message);
    DictionaryListView *showList();

    bool event(QEvent *event) override;

private:
    void showSearchState(const SearchWordState &state);
    void showResults(const SearchWordSuccess &success);
    void setView(QWidget *view, Shows shows, QAbstractScrollArea *scrolling, bool forSearch);

    ScrollController *m_controller;
    QPointer<SearchWordBloc> m_search;
    QStackedLayout *m_stack;
    QPointer<QWidget> m_view;
    QPointer<SectionScrollView> m_results;
    QPointer<QWidget> m_spinner;
    QPointer<DictionaryListView> m_list;
    Shows m_shows = Shows::Nothing;
};

namespace word_tab {

// Brings the list view to the holder's list: keeps the cards of the entries it already
// shows, adds rows for the new ones (their cards are made as they come near).
template<typename Card, typename Entry>
void showEntries(DictionaryListView *view, const QString &listKey, const std::vector<std::shared_ptr<Entry>> &items,
                 bool hasReachedMax)
{
    std::vector<const void *> ids;
    ids.reserve(items.size());
    for (const auto &item : items)
        ids.push_back(item.get());
    // The entries already shown for this list stay; the others are dropped and the new
    // ones added (a page costs its own rows, however long the list has grown).
    using Entries = std::vector<std::shared_ptr<Entry>>;
    const std::size_t kept = view->shownPrefix(listKey, ids);
    auto *held = std::any_cast<std::shared_ptr<Entries>>(&view->shownEntries());
    std::shared_ptr<Entries> entries = held && *held && kept > 0 && kept <= (*held)->size() ? *held : std::make_shared<Entries>();
    entries->resize(std::min(entries->size(), kept));
    entries->insert(entries->end(), items.begin() + std::ptrdiff_t(entries->size()), items.end());
    view->shownEntries() = entries;
    view->showRows(listKey, std::move(ids), [entries](int row, WordCardFrame *reuse) -> WordCardFrame * {
        if (auto *card = qobject_cast<Card *>(reuse)) {
            card->setEntry((*entries)[std::size_t(row)], std::nullopt);
            return card;
        }
        return new Card((*entries)[std::size_t(row)], std::nullopt, false);
    });
    view->setLoadingRow(!hasReachedMax);
}

} // namespace word_tab
