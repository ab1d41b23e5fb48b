/*
 * Binds the shared entry list and page to the expressions holder.
 */
#include "lib/dictionnaries/orlevant_dozazo/screens/orlevant_screen.h"

ExpressionsList::ExpressionsList(OrlevantBloc *holder, LazyListView *scrollController, QWidget *parent)
    : EntryListView(holder, scrollController, [holder] {
        holder->add(orlevant::ReinitializeBloc{});
        holder->add(orlevant::PhraseFetch{});
    }, parent)
{
    setObjectName(QStringLiteral("expressionsList"));
}

OrlevantPage::OrlevantPage(QWidget *parent)
    : OrlevantPageBase(QStringLiteral("OrlevantPage"), DictionaryType::OrlevantDozazo, parent)
{
}
