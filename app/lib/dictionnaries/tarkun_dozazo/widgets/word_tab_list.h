// What the two tabs of the dictionary screen have in common: while a search is shown,
// its result sections (the same in both tabs); otherwise the tab's own dictionary list,
// whole or by letter, which grows by appending the cards of each new page.
#pragma once

#include "lib/dictionnaries/tarkun_dozazo/search_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/search_state.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/sliver_list_section.h"
#include "lib/dictionnaries/widgets/scroll_controller.h"

#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <memory>
#include <vector>

class QStackedLayout;
class QVBoxLayout;

// The dictionary's paged list: one card per entry and, while more may come, a loading
// row at the end.
class DictionaryListView : public QScrollArea {
    Q_OBJECT
public:
    explicit DictionaryListView(QWidget *parent = nullptr);
    ~DictionaryListView() override;

    // Which list the cards belong to (the whole list, or a letter's).
    const QString &listKey() const { return m_listKey; }
    // How many leading entries of `ids` are already shown for this list; the cards
    // after them must be dropped before appending.
    std::size_t shownPrefix(const QString &listKey, const std::vector<const void *> &ids) const;
    void truncate(std::size_t count);
    void reset(const QString &listKey);
    // Appended cards are gathered in a block that joins the list in one step (at the
    // next call of any other method): showing a hundred rows one by one would lay the
    // whole list out a hundred times.
    void append(QWidget *card, const void *id);
    void setLoadingRow(bool shown);

    int cardCount() const { return int(m_cards.size()); }
    QWidget *cardAt(int index) const { return m_cards.at(std::size_t(index)); }
    // Null when the list is complete.
    QWidget *loadingRow() const { return m_loadingRow; }

private:
    void flush();

    QWidget *m_content;
    QVBoxLayout *m_column;
    QWidget *m_pendingBlock = nullptr;
    QVBoxLayout *m_pendingColumn = nullptr;
    QString m_listKey;
    std::vector<QWidget *> m_cards;
    std::vector<const void *> m_ids;
    QWidget *m_loadingRow = nullptr;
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
    void changeEvent(QEvent *event) override;

private:
    void showSearchState(const SearchWordState &state);
    void showResults(const SearchWordSuccess &success);
    void setView(QWidget *view, Shows shows, QAbstractScrollArea *scrolling, bool forSearch);

    ScrollController *m_controller;
    QPointer<SearchWordBloc> m_search;
    QStackedLayout *m_stack;
    QPointer<QWidget> m_view;
    QPointer<SectionScrollView> m_results;
    QPointer<DictionaryListView> m_list;
    Shows m_shows = Shows::Nothing;
};

namespace word_tab {

// Brings the list view to the holder's list: keeps the cards of the entries it already
// shows, appends those of the new ones.
template<typename Card, typename Entry>
void showEntries(DictionaryListView *view, const QString &listKey, const std::vector<std::shared_ptr<Entry>> &items,
                 bool hasReachedMax)
{
    std::vector<const void *> ids;
    ids.reserve(items.size());
    for (const auto &item : items)
        ids.push_back(item.get());
    const std::size_t kept = view->shownPrefix(listKey, ids);
    if (kept == 0 && view->listKey() != listKey)
        view->reset(listKey);
    view->truncate(kept);
    view->setUpdatesEnabled(false);
    for (std::size_t i = kept; i < items.size(); ++i)
        view->append(new Card(items[i], std::nullopt, false), ids[i]);
    view->setLoadingRow(!hasReachedMax);
    view->setUpdatesEnabled(true);
}

} // namespace word_tab
