// The document store's worker thread. Like backend::Worker, but every closure that a
// coroutine hands on is a named local: GCC 12 destroys a lambda temporary inside a
// co_await expression twice, which releases its captures (shared pointers) too early.
#pragma once

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <optional>
#include <type_traits>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

namespace backend::documents {

class DocumentWorker {
public:
    DocumentWorker()
    {
        m_pool.setMaxThreadCount(1);
        m_pool.setExpiryTimeout(-1); // one thread for the whole run: it owns the connection
    }
    ~DocumentWorker() { m_pool.waitForDone(); }
    DocumentWorker(const DocumentWorker &) = delete;
    DocumentWorker &operator=(const DocumentWorker &) = delete;

    template<typename R>
    struct Outcome {
        std::optional<R> value;
        std::exception_ptr error;
    };

    // Starts the job on the worker thread; its result or exception comes in the outcome.
    template<typename F>
    auto start(F job) -> QFuture<Outcome<std::invoke_result_t<F>>>
    {
        using R = std::invoke_result_t<F>;
        auto wrapped = [job = std::move(job)]() mutable {
            Outcome<R> outcome;
            try {
                outcome.value.emplace(job());
            } catch (...) {
                outcome.error = std::current_exception();
            }
            return outcome;
        };
        return QtConcurrent::run(&m_pool, std::move(wrapped));
    }

    // Awaits a started job on the caller's thread and gives its result (or rethrows).
    template<typename R>
    static QCoro::Task<R> result(QFuture<Outcome<R>> future)
    {
        Outcome<R> outcome = co_await future;
        if (outcome.error)
            std::rethrow_exception(outcome.error);
        co_return std::move(*outcome.value);
    }

    // Not a coroutine: it only starts the job and hands back the awaiting task.
    template<typename F>
    auto run(F job) -> QCoro::Task<std::invoke_result_t<F>>
    {
        return result(start(std::move(job)));
    }

private:
    QThreadPool m_pool;
};

} // namespace backend::documents
