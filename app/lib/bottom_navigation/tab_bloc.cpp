#include "lib/bottom_navigation/tab_bloc.h"

#include <stdexcept>

const std::vector<TabPage> &pages()
{
    static const std::vector<TabPage> list{TabPage::HomePage, TabPage::ForumScreen, TabPage::Favourites,
                                           TabPage::SettingScreen};
    return list;
}

TabBloc::TabBloc(QObject *parent)
    : Bloc(TabState{0, pages().front()}, parent)
{
    on<SetTab>([this](SetTab event) { return onSetTab(event); });
}

QCoro::Task<> TabBloc::onSetTab(SetTab event)
{
    // Only the rail's four destinations send this; anything else is a programming fault.
    if (event.index < 0 || event.index >= int(pages().size()))
        throw std::out_of_range("SetTab: no tab at index " + std::to_string(event.index));
    emitState(TabState{event.index, pages()[std::size_t(event.index)]});
    co_return;
}
