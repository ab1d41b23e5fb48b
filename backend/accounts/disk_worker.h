// A single worker thread for a service's disk work. Each job's result comes back to
// the awaiting coroutine through one queued call on the owner's thread, so a
// coroutine is resumed exactly once (a QFuture watcher may report "finished" twice
// when the job ends while the watcher is being attached).
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <coroutine>
#include <exception>
#include <functional>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

#include <qcoro/qcorotask.h>

namespace backend {

class DiskWorker : public QObject {
public:
    DiskWorker()
    {
        m_pool.setMaxThreadCount(1);
        m_pool.setExpiryTimeout(-1);
    }
    ~DiskWorker() override { m_pool.waitForDone(); }

    // Runs the job on the worker thread; an exception it throws is rethrown to the awaiter.
    // Not itself a coroutine: the job is wrapped before any coroutine frame sees it.
    template<typename F>
    auto run(F job) -> QCoro::Task<std::invoke_result_t<F>>
    {
        using R = std::invoke_result_t<F>;
        auto error = std::make_shared<std::exception_ptr>();
        if constexpr (std::is_void_v<R>) {
            std::function<void()> work = [job = std::move(job), error]() mutable {
                try {
                    job();
                } catch (...) {
                    *error = std::current_exception();
                }
            };
            return finishVoid(std::move(work), std::move(error));
        } else {
            auto result = std::make_shared<std::optional<R>>();
            std::function<void()> work = [job = std::move(job), error, result]() mutable {
                try {
                    result->emplace(job());
                } catch (...) {
                    *error = std::current_exception();
                }
            };
            return finish<R>(std::move(work), std::move(error), std::move(result));
        }
    }

    // Runs the job and waits on the calling thread; for tools and tests only.
    template<typename F>
    void runBlocking(F job)
    {
        std::exception_ptr error;
        bool done = false;
        std::mutex mutex;
        std::condition_variable cv;
        m_pool.start([&] {
            try {
                job();
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard lock(mutex);
            done = true;
            cv.notify_one();
        });
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return done; });
        if (error)
            std::rethrow_exception(error);
    }

private:
    QCoro::Task<> finishVoid(std::function<void()> work, std::shared_ptr<std::exception_ptr> error)
    {
        Awaiter awaiter(this, std::move(work));
        co_await awaiter;
        if (*error)
            std::rethrow_exception(*error);
    }

    template<typename R>
    QCoro::Task<R> finish(std::function<void()> work, std::shared_ptr<std::exception_ptr> error, std::shared_ptr<std::optional<R>> result)
    {
        Awaiter awaiter(this, std::move(work));
        co_await awaiter;
        if (*error)
            std::rethrow_exception(*error);
        co_return std::move(**result);
    }

    class Awaiter {
    public:
        Awaiter(DiskWorker *worker, std::function<void()> work)
            : m_worker(worker)
            , m_work(std::move(work))
        {
        }
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle)
        {
            QPointer<QObject> context = m_worker;
            std::function<void()> work = std::move(m_work);
            m_worker->m_pool.start([work, context, handle] {
                work();
                // Dropped when the owner is gone: its coroutines then never resume.
                if (context)
                    QMetaObject::invokeMethod(context.data(), [handle] { handle.resume(); }, Qt::QueuedConnection);
            });
        }
        void await_resume() const noexcept {}

    private:
        DiskWorker *m_worker;
        std::function<void()> m_work;
    };

    QThreadPool m_pool;
};

} // namespace backend
