// The second tab of the dictionary screen: the search's sections while a search is
// shown, else the second dictionary's list. The next page is asked for by the screen,
// through the scroll controller's reachedEnd.
#pragma once

#include "lib/dictionnaries/tarkun_dozazo/widgets/word_tab_list.h"

#include "lib/dictionnaries/tarkun_dozazo/dunhaver_bloc.h"

#include <QPointer>

class DunhaverWordList : public WordTabList {
    Q_OBJECT
public:
    explicit DunhaverWordList(ScrollController *controller, QWidget *parent = nullptr);

protected:
    bool connectHolders() override;
    void showHolderState() override;
    void retry() override;

private:
    QPointer<DunhaverWordBloc> m_holder;
};
