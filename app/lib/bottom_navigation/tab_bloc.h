// The tab shell's state holder: which of the four tab pages is selected.
#pragma once

#include "packages/bloc/bloc.h"

#include <QString>

#include <variant>
#include <vector>

// The four pages of the shell. The shell makes a new widget of the page each time it
// is shown (tab_pages.h).
enum class TabPage { HomePage, ForumScreen, Favourites, SettingScreen };

// The pages in rail order, made once at first use.
const std::vector<TabPage> &pages();

struct SetTab {
    int index = 0; // 0 to 3
    bool operator==(const SetTab &) const = default;
};

using TabEvent = std::variant<SetTab>;

struct TabState {
    int index = 0;
    TabPage page = TabPage::HomePage;
    bool operator==(const TabState &) const = default;
};

class TabBloc : public bloc::Bloc<TabEvent, TabState> {
    Q_OBJECT
public:
    explicit TabBloc(QObject *parent = nullptr);

private:
    QCoro::Task<> onSetTab(SetTab event);
};
