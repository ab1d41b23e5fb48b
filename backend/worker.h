// The one worker thread on which a local service does its disk work. Jobs run in the
// order they are given; their results come back as tasks on the caller's thread.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

#include <qcoro/qcorotask.h>

namespace backend {

class Worker {
public:
    Worker()
        : m_thread(QThread::create([this] { serve(); }))
    {
        m_thread->setObjectName(QStringLiteral("backend worker"));
        m_thread->start();
    }
    // Runs what was given before, then ends the thread.
    ~Worker()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_ready.notify_one();
        m_thread->wait();
    }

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
            Resume<decltype(wrapped)> resume{this, std::move(wrapped)};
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
            Resume<decltype(wrapped)> resume{this, std::move(wrapped)};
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
        using R = std::invoke_result_t<F>;
        auto task = std::make_shared<std::packaged_task<R()>>(std::move(job));
        std::future<R> done = task->get_future();
        post([task] { (*task)(); });
        return done.get();
    }

private:
    // The worker's loop: the jobs in their order, one at a time; it sleeps while there is
    // none. A job given while it sleeps wakes it once, after the queue's lock is let go
    // (so the woken thread does not wait on that lock in turn).
    void serve()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            while (m_jobs.empty() && !m_stopping) {
                m_sleeping = true;
                m_ready.wait(lock);
            }
            m_sleeping = false;
            if (m_jobs.empty())
                return;
            std::function<void()> next = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            next();
            next = nullptr; // what the job held goes on the worker, before the next one
            lock.lock();
        }
    }

    void post(std::function<void()> job)
    {
        bool wake = false;
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
            wake = m_sleeping;
            m_sleeping = false;
        }
        if (wake)
            m_ready.notify_one();
    }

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
        Worker *worker;
        J job;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle)
        {
            QObject *target = anchor();
            worker->post([job = std::move(job), handle, target]() mutable {
                {
                    J running = std::move(job);
                    running();
                } // what the job captured is released before its awaiter goes on
                QMetaObject::invokeMethod(target, [handle] { handle.resume(); }, Qt::QueuedConnection);
            });
        }
        void await_resume() const noexcept {}
    };

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_jobs;
    bool m_sleeping = false;
    bool m_stopping = false;
    std::unique_ptr<QThread> m_thread;
};

} // namespace backend
