// The proverbs screen: the paged list of the collection with the letter index beside
// it. The list itself lives in the root ProverbBloc for the whole run.
#pragma once

#include "lib/dictionnaries/orlevant_dozazo/widgets/entry_list.h"
#include "lib/dictionnaries/orlevant_dozazo/widgets/entry_page.h"
#include "lib/dictionnaries/proverbs_dozazo/bloc/proverb_bloc.h"
#include "lib/dictionnaries/proverbs_dozazo/proverb_appbar.h"
#include "lib/dictionnaries/proverbs_dozazo/proverb_widget.h"

#include <QWidget>

class LazyListView;

// Rebuilt on every state of the holder.
class ProverbList : public entry_list::EntryListView<ProverbBloc, ProverbWidget> {
public:
    ProverbList(ProverbBloc *holder, LazyListView *scrollController, QWidget *parent = nullptr);
};

using ProverbPageBase = entry_list::EntryPage<ProverbBloc, ProverbList, ProverbsAppBar, proverbs::ProverbFetch>;

class ProverbPage : public ProverbPageBase {
    Q_OBJECT
public:
    explicit ProverbPage(QWidget *parent = nullptr);
};
