#include "lib/dictionnaries/proverbs_dozazo/proverb_screen.h"

#include "lib/core/utils/globals.h"
#include "lib/dictionnaries/widgets/alphabitical_list.h"
#include "lib/dictionnaries/proverbs_dozazo/proverb_appbar.h"
#include "packages/bloc/bloc_provider.h"
#include "packages/router/root_navigator.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

ProverbList::ProverbList(ProverbBloc *holder, QScrollArea *scrollController, QWidget *parent)
    : EntryListView(holder, scrollController, [holder] {
        holder->add(proverbs::ReinitializeBloc{});
        holder->add(proverbs::ProverbFetch{});
    }, parent)
{
    setObjectName(QStringLiteral("proverbList"));
}

ProverbPage::ProverbPage(QWidget *parent)
    : GradientBackground(parent)
    , m_scrollController(new QScrollArea(this))
    , m_row(new QHBoxLayout)
{
    setObjectName(QStringLiteral("ProverbPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new ProverbsAppBar([] {
        if (router::RootNavigator *navigator = Globals::navKey().currentState())
            navigator->pop();
    }, this));
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    layout->addLayout(m_row, 1);
    m_scrollController->hide();
}

void ProverbPage::showEvent(QShowEvent *event)
{
    GradientBackground::showEvent(event);
    if (!m_started)
        initState();
}

void ProverbPage::initState()
{
    // Shown outside the root (no holder above yet): wait for the next show.
    if (!bloc::BlocProvider::nearest(this, [](bloc::BlocProvider *p) { return p->registry().provides<ProverbBloc>(); }))
        return;
    m_started = true;
    _proverbBloc = bloc::read<ProverbBloc>(this);
    new entry_list::EndOfScrollWatcher(m_scrollController, [this] { _onScroll(); });
    m_list = new ProverbList(_proverbBloc, m_scrollController, this);
    m_letters = new BuildAzList(DictionaryType::ProverbsDozazo, this);
    m_row->addWidget(m_list, 1);
    m_row->addWidget(m_letters, 0, Qt::AlignRight | Qt::AlignVCenter);
    _proverbBloc->add(proverbs::ProverbFetch{});
}

void ProverbPage::_onScroll()
{
    if (_proverbBloc)
        _proverbBloc->add(proverbs::ProverbFetch{});
}
