/*
 * Ties the tab to the holder of the dictionary's words and to the search, and shows the holder's
 * state while no search is shown: a shimmer while it starts, the entries once loaded, a
 * nothing-found view for an empty result, or the failure text with a retry.
 */
#include "lib/dictionnaries/tarkun_dozazo/widgets/tarkun_list.h"

#include "lib/dictionnaries/tarkun_dozazo/search_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/tarkun_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/build_tarkun_word.h"
#include "packages/bloc/bloc_provider.h"

TarkunWordList::TarkunWordList(ScrollController *controller, QWidget *parent)
    : WordTabList(controller, parent)
{
    setObjectName(QStringLiteral("tarkunWordList"));
    tryConnect();
}

bool TarkunWordList::connectHolders()
{
    // Both looked up before anything is connected: a missing one leaves this unconnected.
    TarkunWordBloc *holder = bloc::read<TarkunWordBloc>(this);
    SearchWordBloc *search = bloc::read<SearchWordBloc>(this);
    m_holder = holder;
    // Holder changes are drawn only while the search is in its initial state; otherwise the
    // search's view stays.
    m_holder->listen(this, [this](const tarkun::WordState &) {
        if (!searchShown())
            showHolderState();
    });
    // This also draws the search's current state at once, which falls back to the holder's state
    // when the search is neither loading nor done.
    connectSearch(search);
    return true;
}

void TarkunWordList::showHolderState()
{
    if (!m_holder)
        return;
    const tarkun::WordState &state = m_holder->state();
    if (std::holds_alternative<tarkun::WordInitial>(state)) {
        showShimmer();
    } else if (const auto *s = std::get_if<tarkun::WordSuccess>(&state)) {
        if (s->items.empty())
            return showNothingFound();
        word_tab::showEntries<BuildTarkunWordWidget>(showList(), QString(), s->items, s->hasReachedMax);
    } else if (const auto *s = std::get_if<tarkun::WordByLetterSuccess>(&state)) {
        if (s->items.empty())
            return showNothingFound();
        DictionaryListView *list = showList();
        // A by-letter list of at most 100 entries starts at the top, while a longer one keeps its
        // place. The hasClients check skips the jump when no view is attached.
        if (s->items.size() <= 100 && scrollController()->hasClients())
            scrollController()->jumpTo(0);
        // Rows already shown under the same key, with the same leading entries, are kept and only
        // the rest added, so a change of letter rebuilds the list.
        word_tab::showEntries<BuildTarkunWordWidget>(list, QStringLiteral("letter:") + s->letter, s->items, s->hasReachedMax);
    } else if (const auto *f = std::get_if<tarkun::WordFailure>(&state)) {
        showFailure(f->message());
    }
}

void TarkunWordList::retry()
{
    if (!m_holder)
        return;
    // The reset is queued before the fetch, so the fetch starts from a fresh state.
    m_holder->add(tarkun::ReinitializeBloc{});
    m_holder->add(tarkun::WordFetch{});
}
