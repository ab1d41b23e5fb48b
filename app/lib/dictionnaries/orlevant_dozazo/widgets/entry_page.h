// The page of a dictionary list holder, shared by the set-expression and proverb
// screens: the bar (back, title, information), the paged list and the letter index
// beside it. The list itself lives in the root holder for the whole run; the page asks
// it for the next page when it is first shown and whenever the list is scrolled to its end.
#pragma once

#include "lib/core/utils/globals.h"
#include "lib/dictionnaries/orlevant_dozazo/widgets/entry_list.h"
#include "lib/dictionnaries/orlevant_dozazo/widgets/entry_parts.h"
#include "lib/dictionnaries/widgets/alphabitical_list.h"
#include "lib/models/dictionary_type.h"
#include "packages/bloc/bloc_provider.h"
#include "packages/router/root_navigator.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

namespace entry_list {

// Holder: the root list holder; List: its list view (built over the holder and the
// page's lazy list); AppBar: built from the back action; FetchEvent: the holder's
// full-list fetch of the next page.
template<typename Holder, typename List, typename AppBar, typename FetchEvent>
class EntryPage : public entry_parts::GradientBackground {
public:
    List *list() const { return m_list; }
    QWidget *letterIndex() const { return m_letters; }

protected:
    EntryPage(const QString &objectName, DictionaryType letters, QWidget *parent)
        : GradientBackground(parent)
        , m_letterType(letters)
        , m_scrollController(new LazyListView(this))
        , m_row(new QHBoxLayout)
    {
        setObjectName(objectName);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(new AppBar([] {
            if (router::RootNavigator *navigator = Globals::navKey().currentState())
                navigator->pop();
        }, this));
        m_row->setContentsMargins(0, 0, 0, 0);
        m_row->setSpacing(0);
        layout->addLayout(m_row, 1);
        m_scrollController->hide();
    }

    void showEvent(QShowEvent *event) override
    {
        GradientBackground::showEvent(event);
        if (!m_started)
            initState();
    }

private:
    // Looks the holder up (the page is below the root by now) and asks for a page.
    void initState()
    {
        // Shown outside the root (no holder above yet): wait for the next show.
        if (!bloc::BlocProvider::nearest(this, [](bloc::BlocProvider *p) { return p->registry().provides<Holder>(); }))
            return;
        m_started = true;
        m_bloc = bloc::read<Holder>(this);
        QObject::connect(m_scrollController, &LazyListView::reachedEnd, this, [this] { _onScroll(); });
        m_list = new List(m_bloc, m_scrollController, this);
        m_letters = new BuildAzList(m_letterType, this);
        m_row->addWidget(m_list, 1);
        m_row->addWidget(m_letters, 0, Qt::AlignRight | Qt::AlignVCenter);
        m_bloc->add(FetchEvent{});
    }

    void _onScroll()
    {
        if (m_bloc)
            m_bloc->add(FetchEvent{});
    }

    DictionaryType m_letterType;
    Holder *m_bloc = nullptr;
    LazyListView *m_scrollController;
    QHBoxLayout *m_row;
    List *m_list = nullptr;
    QWidget *m_letters = nullptr;
    bool m_started = false;
};

} // namespace entry_list
