#include "lib/dictionnaries/orlevant_dozazo/screens/orlevant_screen.h"

#include "lib/core/utils/globals.h"
#include "lib/dictionnaries/widgets/alphabitical_list.h"
#include "lib/dictionnaries/orlevant_dozazo/widgets/orlevant_appbar.h"
#include "packages/bloc/bloc_provider.h"
#include "packages/router/root_navigator.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

ExpressionsList::ExpressionsList(OrlevantBloc *holder, QScrollArea *scrollController, QWidget *parent)
    : EntryListView(holder, scrollController, [holder] {
        holder->add(orlevant::ReinitializeBloc{});
        holder->add(orlevant::PhraseFetch{});
    }, parent)
{
    setObjectName(QStringLiteral("expressionsList"));
}

OrlevantPage::OrlevantPage(QWidget *parent)
    : GradientBackground(parent)
    , m_scrollController(new QScrollArea(this))
    , m_row(new QHBoxLayout)
{
    setObjectName(QStringLiteral("OrlevantPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new ExpressionsAppBar([] {
        if (router::RootNavigator *navigator = Globals::navKey().currentState())
            navigator->pop();
    }, this));
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    layout->addLayout(m_row, 1);
    m_scrollController->hide();
}

void OrlevantPage::showEvent(QShowEvent *event)
{
    GradientBackground::showEvent(event);
    if (!m_started)
        initState();
}

void OrlevantPage::initState()
{
    // Shown outside the root (no holder above yet): wait for the next show.
    if (!bloc::BlocProvider::nearest(this, [](bloc::BlocProvider *p) { return p->registry().provides<OrlevantBloc>(); }))
        return;
    m_started = true;
    m_bloc = bloc::read<OrlevantBloc>(this);
    new entry_list::EndOfScrollWatcher(m_scrollController, [this] { _onScroll(); });
    m_list = new ExpressionsList(m_bloc, m_scrollController, this);
    m_letters = new BuildAzList(DictionaryType::OrlevantDozazo, this);
    m_row->addWidget(m_list, 1);
    m_row->addWidget(m_letters, 0, Qt::AlignRight | Qt::AlignVCenter);
    m_bloc->add(orlevant::PhraseFetch{});
}

void OrlevantPage::_onScroll()
{
    if (m_bloc)
        m_bloc->add(orlevant::PhraseFetch{});
}
