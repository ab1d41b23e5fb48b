// Bloc<Event, State>: a Cubit fed by events. Every event is handed to its handler the
// moment it arrives; handlers are coroutines and may run concurrently, each emitting
// as it goes, so a later event never waits for an earlier one to finish.
//
//   class SearchWordBloc : public bloc::Bloc<SearchWordEvent, SearchWordState> {
//   public:
//       SearchWordBloc() : Bloc(SearchWordState{}) {
//           on<SearchWord>([this](SearchWord e) { return onSearch(std::move(e)); });
//       }
//   private:
//       QCoro::Task<> onSearch(SearchWord e); // a member coroutine, not a lambda one
//   };
//
// Event may be a std::variant of event types (on<E> picks one alternative) or a
// single type (on<Event>). A holder that may be destroyed while a handler waits (one
// that is not a root holder) lets its handlers check a QPointer to itself after each
// co_await; emitting after close() does nothing.
#pragma once

#include "packages/bloc/cubit.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <type_traits>
#include <variant>
#include <vector>

namespace bloc {

namespace detail {
template<typename T>
struct IsVariant : std::false_type {};
template<typename... Ts>
struct IsVariant<std::variant<Ts...>> : std::true_type {};
} // namespace detail

template<typename Event, typename State>
class Bloc : public Cubit<State> {
public:
    using EventType = Event;

    explicit Bloc(State initial, QObject *parent = nullptr)
        : Cubit<State>(std::move(initial), parent)
        , m_alive(std::make_shared<bool>(true))
    {
    }

    ~Bloc() override { *m_alive = false; }

    // Starts the event's handler at once. An event without a handler is a programming
    // fault of the subclass and is reported through onError.
    void add(Event event)
    {
        if (this->isClosed())
            return;
        for (const auto &handler : m_handlers) {
            if (handler.accepts(event)) {
                ++m_running;
                track(handler.run(std::move(event)), m_alive);
                return;
            }
        }
        this->onError(std::make_exception_ptr(std::logic_error("no handler registered for this event")));
    }

    // Handlers still running (for tests and for closing screens).
    int runningHandlers() const { return m_running; }

protected:
    template<typename E>
    void on(std::function<QCoro::Task<>(E)> handler)
    {
        Handler h;
        if constexpr (detail::IsVariant<Event>::value) {
            h.accepts = [](const Event &e) { return std::holds_alternative<E>(e); };
            h.run = [handler](Event e) { return handler(std::get<E>(std::move(e))); };
        } else {
            static_assert(std::is_same_v<E, Event>, "on<E>: E must be the event type or one of its alternatives");
            h.accepts = [](const Event &) { return true; };
            h.run = handler;
        }
        m_handlers.push_back(std::move(h));
    }

    template<typename E, typename F>
    void on(F &&handler)
    {
        on<E>(std::function<QCoro::Task<>(E)>(std::forward<F>(handler)));
    }

private:
    struct Handler {
        std::function<bool(const Event &)> accepts;
        std::function<QCoro::Task<>(Event)> run;
    };

    // Awaits one handler and reports its failure; the bloc may be gone by then.
    QCoro::Task<> track(QCoro::Task<> task, std::shared_ptr<bool> alive)
    {
        std::exception_ptr error;
        try {
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        if (!*alive)
            co_return;
        --m_running;
        if (error)
            this->onError(error);
    }

    std::vector<Handler> m_handlers;
    std::shared_ptr<bool> m_alive;
    int m_running = 0;
};

} // namespace bloc
