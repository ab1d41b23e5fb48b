/*
 * Hosts one IndexBar and turns touched letters into the by-letter event of the dictionary's bloc.
 * The host and the bar listen to one drag notifier. The host connects first, so its handler moves
 * the controller and sends the fetch before the bar records the report.
 */
#include "lib/alphabet_list_view/az_listview.h"

#include "lib/alphabet_list_view/index_bar.h"
#include "lib/dictionnaries/orlevant_dozazo/bloc/orlevant_bloc.h"
#include "lib/dictionnaries/proverbs_dozazo/bloc/proverb_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/dunhaver_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/search_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/tarkun_bloc.h"
#include "packages/bloc/bloc_provider.h"

#include <QDebug>
#include <QVBoxLayout>

AzListView::AzListView(QStringList indexBarData, int indexBarWidth, int indexBarItemHeight, Qt::Alignment indexBarAlignment,
                       IndexBarOptions indexBarOptions, DictionaryType dictionaryType, QWidget *parent)
    : QWidget(parent)
    , m_indexBarData(std::move(indexBarData))
    , m_indexBarWidth(indexBarWidth)
    , m_indexBarItemHeight(indexBarItemHeight)
    , m_indexBarAlignment(indexBarAlignment)
    , m_indexBarOptions(std::move(indexBarOptions))
    , m_dictionaryType(dictionaryType)
    , m_dragNotifier(IndexBarDragListener::create(this))
    , m_indexBar(nullptr)
{
    setObjectName(QStringLiteral("azListView"));
    // Heard before the bar hears it: the controller is told while the bar still holds
    // the previous report.
    connect(m_dragNotifier, &IndexBarDragNotifier::dragDetailsChanged, this, &AzListView::onDragDetails);

    // Zero margins and a fixed width equal to the bar's keep the host exactly as wide as the bar,
    // which gets stretch 1 and the given alignment inside the column.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_indexBar = new IndexBar(m_indexBarData, m_indexBarWidth, m_indexBarItemHeight, m_dragNotifier, m_indexBarOptions,
                              &m_controller, this);
    layout->addWidget(m_indexBar, 1, m_indexBarAlignment);
    setFixedWidth(m_indexBarWidth);
}

AzListView::~AzListView()
{
    disconnect(m_dragNotifier, nullptr, this, nullptr);
    // The bar detaches from the controller before the controller goes.
    delete m_indexBar;
    m_indexBar = nullptr;
}

void AzListView::onDragDetails()
{
    const IndexBarDragDetails &details = m_dragNotifier->dragDetails();
    // Only down and update reports name a newly touched letter; end and cancel carry the letter
    // already reported and are ignored.
    if (details.action != IndexBarDragDetails::actionDown && details.action != IndexBarDragDetails::actionUpdate)
        return;
    // The bar has not yet read this report. On the first down after a finished gesture it is not
    // dragging, so it takes the letter as selected; during a drag it ignores the call.
    m_controller.updateTagIndex(details.tag);
    // A bloc lookup that finds no provider throws ProviderNotFound. It is logged here, so the
    // exception never leaves the signal handler and the letter is simply not fetched.
    try {
        fetchLetter(details.tag);
    } catch (const bloc::ProviderNotFound &e) {
        qWarning().noquote() << "letter index:" << e.what();
    }
}

void AzListView::cancelSearchBlocStateIfNeeded()
{
    SearchWordBloc *search = bloc::read<SearchWordBloc>(this);
    // Only a search that has left its initial state gets a CancelSearch, so tapping letters with
    // no search shown adds no events.
    if (!std::holds_alternative<SearchWordInitial>(search->state()))
        search->add(CancelSearch{});
}

void AzListView::fetchLetter(const QString &tag)
{
    // Tarkun takes the letter in lower case and the others take it as shown. Only the two word
    // dictionaries end a search first.
    switch (m_dictionaryType) {
    case DictionaryType::TarkunDozazo:
        cancelSearchBlocStateIfNeeded();
        bloc::read<TarkunWordBloc>(this)->add(tarkun::WordFetchByLetter{tag.toLower()});
        break;
    case DictionaryType::DunhaverDozazo:
        cancelSearchBlocStateIfNeeded();
        bloc::read<DunhaverWordBloc>(this)->add(dunhaver::WordFetchByLetterDunhaver{tag});
        break;
    case DictionaryType::OrlevantDozazo:
        bloc::read<OrlevantBloc>(this)->add(orlevant::PhraseFetchByLetter{tag});
        break;
    case DictionaryType::ProverbsDozazo:
        bloc::read<ProverbBloc>(this)->add(proverbs::ProverbFetchByLetter{tag});
        break;
    }
}
