// The one worker thread on which a local service does its disk work. Jobs run in the
// order they are given; their results come back as tasks on the caller's thread.
#pragma once

#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

#include <qcoro/qcorotask.h>

namespace backend {

class Worker {
public:
    Worker()
    {
        m_pool.setMaxThreadCount(1);
        m_pool.setExpiryTimeout(-1); // the thread (and what it opened) stays for the whole run
    }
    ~Worker() { m_pool.waitForDone(); }

    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    // Runs the job on the worker; an exception it throws is rethrown to the awaiter.
    template<typename F>
    auto run(F job) -> QCoro::Task<std::invoke_result_t<F>>
    {
        using R = std::invoke_result_t<F>;
        auto error = std::make_shared<std::exception_ptr>();
        if constexpr (std::is_void_v<R>) {
            // Named first: a temporary inside a co_await expression is destroyed twice by GCC 12.
            auto wrapped = [job = std::move(job), error]() mutable {
                try {
                    job();
                } catch (...) {
                    *error = std::current_exception();
                }
            };
            Resume<decltype(wrapped)> resume{&m_pool, std::move(wrapped)};
            co_await resume;
            if (*error)
                std::rethrow_exception(*error);
        } else {
            auto result = std::make_shared<std::optional<R>>();
            auto wrapped = [job = std::move(job), error, result]() mutable {
                try {
                    result->emplace(job());
                } catch (...) {
                    *error = std::current_exception();
                }
            };
            Resume<decltype(wrapped)> resume{&m_pool, std::move(wrapped)};
            co_await resume;
            if (*error)
                std::rethrow_exception(*error);
            co_return std::move(**result);
        }
    }

    // Waits on the calling thread; for tools and tests only.
    template<typename F>
    auto runBlocking(F job) -> std::invoke_result_t<F>
    {
        auto future = QtConcurrent::run(&m_pool, std::move(job));
        if constexpr (std::is_void_v<std::invoke_result_t<F>>)
            future.waitForFinished();
        else
            return future.result();
    }

private:
    // The awaiting thread's object through which a finished job resumes its awaiter.
    static QObject *anchor()
    {
        thread_local QObject *object = new QObject;
        return object;
    }

    // Starts the job on the worker and resumes the awaiter on its own thread with one
    // queued call once the job is done: cheaper than a future and its watcher, which
    // cost several events per request. A task's frame outlives its job (tasks finish
    // even when nobody awaits them any more), so the handle is still valid then.
    template<typename J>
    struct Resume {
        QThreadPool *pool;
        J job;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle)
        {
            QObject *target = anchor();
            pool->start([job = std::move(job), handle, target]() mutable {
                job();
                QMetaObject::invokeMethod(target, [handle] { handle.resume(); }, Qt::QueuedConnection);
            });
        }
        void await_resume() const noexcept {}
    };

    QThreadPool m_pool;
};

} // namespace backend
