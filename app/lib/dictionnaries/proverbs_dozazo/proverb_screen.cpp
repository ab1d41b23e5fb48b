/*
 * Wires the proverbs list and page to their holder; refreshing the list resets the holder, then
 * fetches again.
 */
#include "lib/dictionnaries/proverbs_dozazo/proverb_screen.h"

ProverbList::ProverbList(ProverbBloc *holder, LazyListView *scrollController, QWidget *parent)
    : EntryListView(holder, scrollController, [holder] {
        // After the reset the state is Initial, so the fetch reads the first page instead of
        // extending the old list.
        holder->add(proverbs::ReinitializeBloc{});
        holder->add(proverbs::ProverbFetch{});
    }, parent)
{
    setObjectName(QStringLiteral("proverbList"));
}

ProverbPage::ProverbPage(QWidget *parent)
    : ProverbPageBase(QStringLiteral("ProverbPage"), DictionaryType::ProverbsDozazo, parent)
{
}
