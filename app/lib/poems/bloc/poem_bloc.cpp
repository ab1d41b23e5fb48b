/*
 * Loads approved poems page by page from the poems collection and emits the growing list as a
 * success state. Every event goes through enqueue, which handles them one at a time; handle turns
 * each into a reset or a fetch ordered by date descending, by date ascending or by likes. A shared
 * alive flag, cleared by the destructor, lets a coroutine still suspended on a read stop without
 * touching the destroyed holder.
 */
#include "lib/poems/bloc/poem_bloc.h"

using namespace poems;
using cloud_firestore::QuerySnapshot;

PoemBloc::PoemBloc(cloud_firestore::FirebaseFirestore &firestore)
    : Bloc(PoemInitial{})
    , m_poemsCollection(firestore.collection(QStringLiteral("poems")))
    , m_alive(std::make_shared<bool>(true))
{
    // The handlers only queue events, so a fetch that arrives while another awaits its page waits
    // its turn instead of reading the same page again.
    on<PoemFetch>([this](PoemFetch e) { return enqueue(e); });
    on<PoemFetchByAscendingDate>([this](PoemFetchByAscendingDate e) { return enqueue(e); });
    on<PoemFetchByLikes>([this](PoemFetchByLikes e) { return enqueue(e); });
    on<ReinitializeBloc>([this](ReinitializeBloc e) { return enqueue(e); });
}

PoemBloc::~PoemBloc()
{
    *m_alive = false;
}

QCoro::Task<> PoemBloc::enqueue(PoemEvent event)
{
    m_queue.push_back(std::move(event));
    // Another call is already draining the queue and will reach this event.
    if (m_draining)
        co_return;
    m_draining = true;
    // A local copy keeps the flag readable after the holder is destroyed while this loop is
    // suspended.
    const std::shared_ptr<bool> alive = m_alive;
    while (*alive && !m_queue.empty()) {
        PoemEvent next = std::move(m_queue.front());
        m_queue.pop_front();
        try {
            QCoro::Task<> handling = handle(std::move(next));
            co_await std::move(handling);
        } catch (...) {
            // The state stays as it was; the failure goes to the holder's error report.
            if (*alive)
                onError(std::current_exception());
        }
    }
    // After destruction m_draining is no longer the holder's to set, so it is reset only while
    // alive.
    if (*alive)
        m_draining = false;
}

QCoro::Task<> PoemBloc::handle(PoemEvent event)
{
    // A reset reads nothing; the loading state it emits carries no cursor, so the next fetch
    // starts from the first page.
    if (std::holds_alternative<ReinitializeBloc>(event)) {
        resetVariables();
        emitState(PoemLoading{});
        co_return;
    }
    QString field = QStringLiteral("date");
    bool descending = true;
    if (std::holds_alternative<PoemFetchByAscendingDate>(event)) {
        descending = false;
    } else if (std::holds_alternative<PoemFetchByLikes>(event)) {
        field = QStringLiteral("likes");
    }
    QCoro::Task<> fetching = _fetchPoems(std::move(field), descending);
    co_await std::move(fetching);
}

void PoemBloc::resetVariables()
{
    // Earlier states keep their own lists; the new empty list shares nothing with them.
    m_poems = PoemList();
}

void PoemBloc::_checkUserLikes(const PoemList &poems)
{
    for (const auto &poem : poems)
        poem->setHaveILikedThisPoem(Poem::isInFavourites(poem->id()));
}

QCoro::Task<> PoemBloc::_fetchPoems(QString field, bool descending)
{
    const PoemState current = state();
    const auto *success = std::get_if<PoemSuccess>(&current);
    // After a short page the end is known, so further fetches do nothing until a reset.
    if (success && !success->hasMore)
        co_return;

    // Pages follow the sort value and then the document id, so poems sharing a value are
    // never skipped or repeated at a page's edge.
    cloud_firestore::Query query = m_poemsCollection.where(QStringLiteral("isApproved"), true)
                                       .orderBy(field, descending)
                                       .limit(kPageSize);
    if (success && success->lastDoc)
        query = query.startAfterDocument(*success->lastDoc);

    const std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<QuerySnapshot> reading = query.get();
    const QuerySnapshot page = co_await std::move(reading);
    // The holder may have been destroyed during the read; nothing of it is touched then.
    if (!*alive)
        co_return;

    PoemList fetched;
    for (const auto &document : page.docs())
        fetched.push_back(Poem::fromMap(document.data(), document.reference()));
    _checkUserLikes(fetched);

    // The page joins the gathered list without copying it; the lists of the states
    // emitted before keep only their own poems.
    m_poems.append(fetched);

    PoemSuccess next;
    next.poems = m_poems;
    // A full page of 14 means more may follow; if that page was the last, one more read returns
    // empty and sets hasMore to false.
    next.hasMore = int(fetched.size()) == kPageSize;
    // An empty page keeps the previous cursor, so the state still points at the last poem read.
    if (!page.isEmpty())
        next.lastDoc = page.docs().last();
    else if (success)
        next.lastDoc = success->lastDoc;
    emitState(std::move(next));
}
