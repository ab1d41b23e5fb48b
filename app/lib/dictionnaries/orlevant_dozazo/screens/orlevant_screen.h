// The set-expressions screen: the paged list of the dictionary with the letter index
// beside it. The list itself lives in the root OrlevantBloc for the whole run.
#pragma once

#include "lib/dictionnaries/orlevant_dozazo/bloc/orlevant_bloc.h"
#include "lib/dictionnaries/orlevant_dozazo/widgets/entry_list.h"
#include "lib/dictionnaries/orlevant_dozazo/widgets/entry_page.h"
#include "lib/dictionnaries/orlevant_dozazo/widgets/expression_widget.h"
#include "lib/dictionnaries/orlevant_dozazo/widgets/orlevant_appbar.h"

#include <QWidget>

class LazyListView;

// Rebuilt on every state of the holder.
class ExpressionsList : public entry_list::EntryListView<OrlevantBloc, ExpressionWidget> {
public:
    ExpressionsList(OrlevantBloc *holder, LazyListView *scrollController, QWidget *parent = nullptr);
};

using OrlevantPageBase = entry_list::EntryPage<OrlevantBloc, ExpressionsList, ExpressionsAppBar, orlevant::PhraseFetch>;

class OrlevantPage : public OrlevantPageBase {
    Q_OBJECT
public:
    explicit OrlevantPage(QWidget *parent = nullptr);
};
