// The set-expressions screen: the paged list of the dictionary with the letter index
// beside it. The list itself lives in the root OrlevantBloc for the whole run.
#pragma once

#include "lib/dictionnaries/orlevant_dozazo/bloc/orlevant_bloc.h"
#include "lib/dictionnaries/orlevant_dozazo/widgets/entry_list.h"
#include "lib/dictionnaries/orlevant_dozazo/widgets/expression_widget.h"

#include <QWidget>

class QHBoxLayout;
class QScrollArea;

// Rebuilt on every state of the holder.
class ExpressionsList : public entry_list::EntryListView<OrlevantBloc, ExpressionWidget> {
public:
    ExpressionsList(OrlevantBloc *holder, QScrollArea *scrollController, QWidget *parent = nullptr);
};

class OrlevantPage : public entry_parts::GradientBackground {
    Q_OBJECT
public:
    explicit OrlevantPage(QWidget *parent = nullptr);

    ExpressionsList *list() const { return m_list; }
    QWidget *letterIndex() const { return m_letters; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Looks the holder up (the page is below the root by now) and asks for a page.
    void initState();
    void _onScroll();

    OrlevantBloc *m_bloc = nullptr;
    QScrollArea *m_scrollController;
    QHBoxLayout *m_row;
    ExpressionsList *m_list = nullptr;
    QWidget *m_letters = nullptr;
    bool m_started = false;
};
