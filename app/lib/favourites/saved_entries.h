// The saved entries of one favourites tab: the reads of the saved-item queries per
// favourite type, and the list a tab holds with what it shows (loading, loaded, empty,
// failed). A failing query is caught here so that a tab ends in a visible failure.
#pragma once

#include "lib/core/repositories/supabase_queries.h"
#include "lib/models/abstract_word.h"

#include <QList>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <memory>

class ChangeNotifier;

namespace favourites {

enum class SavedStatus { Loading, Loaded, Empty, Failed };

template<typename T>
struct SavedLoad {
    QList<std::shared_ptr<T>> entries;
    // Queries that failed; the entries are those of the others.
    int failures = 0;
};

// The first dictionary's query, then the second's, then the custom words', each
// started after the previous one ended; a failing query is logged and the next ones
// still run. The entries keep that order and the order the queries gave.
QCoro::Task<SavedLoad<Word>> loadSavedWords(QStringList tarkunIds, QStringList dunhaverIds, QStringList customIds);
QCoro::Task<SavedLoad<Proverb>> loadSavedProverbs(QStringList ids);
QCoro::Task<SavedLoad<Expression>> loadSavedExpressions(QStringList ids);

// An entry's saved flag and the notifier that tells of its changes (the word kinds
// seen through their common type).
bool isSaved(const Word &word);
ChangeNotifier *notifierOf(Word &word);
inline bool isSaved(const Proverb &proverb) { return proverb.isSaved(); }
inline ChangeNotifier *notifierOf(Proverb &proverb) { return &proverb; }
inline bool isSaved(const Expression &expression) { return expression.isSaved(); }
inline ChangeNotifier *notifierOf(Expression &expression) { return &expression; }

// The list of one tab.
template<typename T>
class SavedEntries {
public:
    using Entry = std::shared_ptr<T>;

    SavedStatus status() const
    {
        if (m_loading)
            return SavedStatus::Loading;
        if (!m_entries.isEmpty())
            return SavedStatus::Loaded;
        return m_failures > 0 ? SavedStatus::Failed : SavedStatus::Empty;
    }
    const QList<Entry> &entries() const { return m_entries; }
    // Some of the tab's queries failed: what is listed may not be all.
    bool isIncomplete() const { return m_failures > 0; }

    // A new load begins: the old list goes.
    void start()
    {
        m_loading = true;
        m_entries.clear();
        m_failures = 0;
    }
    void finish(SavedLoad<T> load)
    {
        m_loading = false;
        m_entries = std::move(load.entries);
        m_failures = load.failures;
    }
    // Takes the entry out of the list; false when it is not there.
    bool remove(const T *entry)
    {
        const auto it = std::find_if(m_entries.begin(), m_entries.end(), [entry](const Entry &e) { return e.get() == entry; });
        if (it == m_entries.end())
            return false;
        m_entries.erase(it);
        return true;
    }

private:
    bool m_loading = true;
    QList<Entry> m_entries;
    int m_failures = 0;
};

} // namespace favourites
