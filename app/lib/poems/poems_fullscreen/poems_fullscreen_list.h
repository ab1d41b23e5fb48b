// The full-screen sequence of poems: one page per poem of the holder's list, swiped
// sideways, starting at the poem that was tapped. It keeps the page shown when a new
// page of poems arrives and asks for the next page when the last poem is reached.
#pragma once

#include "lib/poems/bloc/poem_bloc.h"
#include "lib/poems/poems_cards_screen/poem_filter.h"

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QStackedLayout;
class Swiper;

class PoemsFullScreenList : public QWidget {
    Q_OBJECT
public:
    PoemsFullScreenList(PoemBloc *bloc, int startIndex, PoemFilter filter, QWidget *parent = nullptr);

    // The page shown (follows the swipes).
    int startIndex() const { return m_startIndex; }
    PoemFilter filter() const { return m_filter; }
    Swiper *swiper() const { return m_swiper; }
    QAbstractButton *backButton() const { return m_back; }
    QLabel *emptyText() const { return m_empty; }
    const poems::PoemList &poems() const { return m_poems; }
    // The next page in the order the sequence was opened with.
    void fetchNextPoems();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void onState(const poems::PoemState &state);
    void pageChanged(int index);
    void placeBar();

    PoemBloc *m_bloc;
    int m_startIndex;
    PoemFilter m_filter;
    poems::PoemList m_poems;
    QStackedLayout *m_stack;
    QWidget *m_nothing;
    QLabel *m_empty;
    Swiper *m_swiper;
    QWidget *m_bar;
    QAbstractButton *m_back;
};
