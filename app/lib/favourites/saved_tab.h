// What the three favourites tabs share: the view of their state. While loading a
// centred progress indicator; with entries a scrolling list of cards (and, when some of
// the tab's queries failed, a line saying so with a retry above them); with none the
// "noFavourites" text; when the load failed "failedToLoad" with a retry. The list is
// the lazy list: a card is made when its row comes near the view.
#pragma once

#include "engine/task_helpers.h"
#include "lib/favourites/saved_entries.h"
#include "lib/models/change_notifier.h"
#include "packages/loading_indicators/loading_indicators.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <functional>

class LazyListView;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace favourites {

// The waiting indicator of a tab whose list is being read.
using CircularProgressIndicator = ::ProgressSpinner;

class SavedTab : public QWidget {
    Q_OBJECT
public:
    SavedStatus status() const { return m_status; }
    // The cards made now (those near the view), in list order.
    QList<QWidget *> cards() const;
    // How many entries the list holds.
    int count() const;
    LazyListView *listView() const { return m_listView; }
    // Whether the list holds everything saved under the tab's types (no query failed).
    bool isComplete() const { return m_complete; }

signals:
    // After each load and each entry that left the list.
    void listChanged();

protected:
    explicit SavedTab(QWidget *parent = nullptr);

    // Starts the tab's load; the retry buttons call it again.
    virtual void reload() = 0;

    // The gap between cards (the word cards bring their own margin).
    void setCardSpacing(int spacing);
    void showLoading();
    // A finished load of `count` entries; `card` makes the card of a row as it comes near.
    void showLoaded(SavedStatus status, int count, std::function<QWidget *(int row)> card, bool complete);
    // Takes a row out of the list after its entry left it; status is the list's now.
    void removeRow(int row, SavedStatus status);

private:
    void showStatus(SavedStatus status);

    SavedStatus m_status = SavedStatus::Loading;
    bool m_complete = true;
    QStackedWidget *m_pages;
    QWidget *m_loadingPage;
    QWidget *m_listPage;
    LazyListView *m_listView;
    QWidget *m_incompleteNotice;
    std::function<QWidget *(int)> m_card;
    int m_spacing = 0;
    QLabel *m_emptyPage;
    QWidget *m_failedPage;
};

// A tab over the list of entries of type T: loads it with read(), shows a card per
// entry and lets an entry go from the list when its saved flag turns false.
template<typename T>
class SavedTabOf : public SavedTab {
public:
    const SavedEntries<T> &list() const { return m_list; }

protected:
    using SavedTab::SavedTab;

    // Reads the favourites held in memory once, before it first waits, then runs the
    // tab's queries.
    virtual QCoro::Task<SavedLoad<T>> read() = 0;
    virtual QWidget *cardFor(const std::shared_ptr<T> &entry) = 0;

    void reload() override { engine::startDetached(load(), QStringLiteral("loading saved entries")); }

    // The entry told of a change: when it is no longer saved it leaves the list. It is
    // never put back.
    void follow(T *entry)
    {
        if (isSaved(*entry))
            return;
        const auto &entries = m_list.entries();
        const auto it = std::find_if(entries.begin(), entries.end(), [entry](const auto &e) { return e.get() == entry; });
        if (it == entries.end())
            return;
        const int row = int(std::distance(entries.begin(), it));
        m_list.remove(entry);
        removeRow(row, m_list.status());
    }

private:
    QCoro::Task<> load()
    {
        QPointer<SavedTab> self(this);
        const int generation = ++m_generation;
        m_list.start();
        showLoading();
        SavedLoad<T> result = co_await read();
        // A tab that went, or began another load meanwhile, drops this one.
        if (!self || generation != m_generation)
            co_return;
        m_list.finish(std::move(result));
        for (const std::shared_ptr<T> &entry : m_list.entries()) {
            T *raw = entry.get();
            QObject::connect(notifierOf(*raw), &ChangeNotifier::changed, this, [this, raw] { onEntryChanged(raw); });
        }
        showLoaded(m_list.status(), int(m_list.entries().size()), [this](int row) { return cardFor(m_list.entries().at(row)); },
                   !m_list.isIncomplete());
    }

    virtual void onEntryChanged(T *entry) { follow(entry); }

    SavedEntries<T> m_list;
    int m_generation = 0;
};

} // namespace favourites
