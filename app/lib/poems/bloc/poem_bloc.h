// The application-wide list of approved poems, paged 14 at a time newest first, oldest
// first or most liked first, each marked with whether the signed-in user likes it.
// Events are taken one at a time in the order they arrive, so two fetches never gather
// the same page twice.
#pragma once

#include "lib/poems/bloc/poem_event.h"
#include "lib/poems/bloc/poem_state.h"
#include "packages/bloc/bloc.h"
#include "packages/cloud_firestore/cloud_firestore.h"

#include <deque>
#include <memory>

class PoemBloc : public bloc::Bloc<poems::PoemEvent, poems::PoemState> {
public:
    static constexpr int kPageSize = 14;

    explicit PoemBloc(cloud_firestore::FirebaseFirestore &firestore = cloud_firestore::FirebaseFirestore::instance());
    ~PoemBloc() override;

    // Events waiting for their turn (not counting the one being handled).
    int queuedEvents() const { return int(m_queue.size()); }

private:
    // Queues the event; the first event of an idle holder handles the queue to its end.
    QCoro::Task<> enqueue(poems::PoemEvent event);
    QCoro::Task<> handle(poems::PoemEvent event);
    QCoro::Task<> _fetchPoems(QString field, bool descending);
    void resetVariables();
    static void _checkUserLikes(const poems::PoemList &poems);

    cloud_firestore::CollectionReference m_poemsCollection;
    poems::PoemList m_poems;
    std::deque<poems::PoemEvent> m_queue;
    bool m_draining = false;
    std::shared_ptr<bool> m_alive;
};
