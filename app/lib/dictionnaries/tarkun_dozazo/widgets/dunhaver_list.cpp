/*
 * Fills the second tab from the second dictionary's bloc while no search is shown. The constructor
 * tries to connect, and connectHolders listens to the dictionary bloc and hands the search bloc to
 * the base. Each state then picks one view: the shimmer at first, nothing-found for an empty list,
 * the entries of a page or of a letter, or the failure's message.
 */
#include "lib/dictionnaries/tarkun_dozazo/widgets/dunhaver_list.h"

#include "lib/dictionnaries/tarkun_dozazo/search_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/dunhaver_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/build_dunhaver_word.h"
#include "packages/bloc/bloc_provider.h"

DunhaverWordList::DunhaverWordList(ScrollController *controller, QWidget *parent)
    : WordTabList(controller, parent)
{
    setObjectName(QStringLiteral("dunhaverWordList"));
    tryConnect();
}

bool DunhaverWordList::connectHolders()
{
    // Both looked up before anything is connected: a missing one leaves this unconnected.
    DunhaverWordBloc *holder = bloc::read<DunhaverWordBloc>(this);
    SearchWordBloc *search = bloc::read<SearchWordBloc>(this);
    m_holder = holder;
    m_holder->listen(this, [this](const dunhaver::WordState &) {
        // While a search is shown, its sections keep the tab, so the dictionary's new state is
        // drawn only otherwise.
        if (!searchShown())
            showHolderState();
    });
    connectSearch(search);
    return true;
}

void DunhaverWordList::showHolderState()
{
    if (!m_holder)
        return;
    const dunhaver::WordState &state = m_holder->state();
    if (std::holds_alternative<dunhaver::DunhaverWordInitial>(state)) {
        showShimmer();
    } else if (const auto *s = std::get_if<dunhaver::WordSuccess>(&state)) {
        if (s->items.empty())
            return showNothingFound();
        word_tab::showEntries<BuildDunhaverWordWidget>(showList(), QString(), s->items, s->hasReachedMax);
    } else if (const auto *s = std::get_if<dunhaver::WordByLetterSuccess>(&state)) {
        if (s->items.empty())
            return showNothingFound();
        DictionaryListView *list = showList();
        // A letter's list of at most 100 words starts at the top, and only when the controller has
        // an attached view.
        if (s->items.size() <= 100 && scrollController()->hasClients())
            scrollController()->jumpTo(0);
        word_tab::showEntries<BuildDunhaverWordWidget>(list, QStringLiteral("letter:") + s->letter, s->items, s->hasReachedMax);
    } else if (const auto *f = std::get_if<dunhaver::WordFailure>(&state)) {
        showFailure(f->message());
    }
}

void DunhaverWordList::retry()
{
    if (!m_holder)
        return;
    // The reset is queued first and the first fetch after it, in that order.
    m_holder->add(dunhaver::ReinitializeBloc{});
    m_holder->add(dunhaver::WordFetch{});
}
