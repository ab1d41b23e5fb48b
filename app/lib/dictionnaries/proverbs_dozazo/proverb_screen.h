// The proverbs screen: the paged list of the collection with the letter index beside
// it. The list itself lives in the root ProverbBloc for the whole run.
#pragma once

#include "lib/dictionnaries/orlevant_dozazo/widgets/entry_list.h"
#include "lib/dictionnaries/proverbs_dozazo/bloc/proverb_bloc.h"
#include "lib/dictionnaries/proverbs_dozazo/proverb_widget.h"

#include <QWidget>

class QHBoxLayout;
class QScrollArea;

// Rebuilt on every state of the holder.
class ProverbList : public entry_list::EntryListView<ProverbBloc, ProverbWidget> {
public:
    ProverbList(ProverbBloc *holder, QScrollArea *scrollController, QWidget *parent = nullptr);
};

class ProverbPage : public entry_parts::GradientBackground {
    Q_OBJECT
public:
    explicit ProverbPage(QWidget *parent = nullptr);

    ProverbList *list() const { return m_list; }
    QWidget *letterIndex() const { return m_letters; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Looks the holder up (the page is below the root by now) and asks for a page.
    void initState();
    void _onScroll();

    ProverbBloc *_proverbBloc = nullptr;
    QScrollArea *m_scrollController;
    QHBoxLayout *m_row;
    ProverbList *m_list = nullptr;
    QWidget *m_letters = nullptr;
    bool m_started = false;
};
