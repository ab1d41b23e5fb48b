// The one worker thread on which a local service does its disk work. Jobs run in the
// order they are given; their results come back as tasks on the caller's thread.
#pragma once

#include <QCoreApplication>
#include <QtGlobal>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <atomic>
#include <chrono>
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

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#ifdef Q_OS_LINUX
#include <sched.h>
#endif

namespace backend {

class Worker {
public:
    // How the worker waits once its queue is empty.
    enum class Idle {
        Sleep,
        // Stays awake a little while for the next job before it sleeps, where the process
        // may run on more than one processor: for callers that send their next job as soon
        // as the previous one answered, whose every wake-up would otherwise cost a trip
        // through the system.
        WatchBriefly,
    };

    explicit Worker(Idle idle = Idle::Sleep)
        : m_watch(idle == Idle::WatchBriefly && severalProcessors())
        , m_thread(QThread::create([this] { serve(); }))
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

    // Whether it stays awake a while after a job (asked for, and more than one processor).
    bool watches() const { return m_watch; }

    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    // Runs the job on the worker; an exception it throws is rethrown to the awaiter.
    template<typename F>
    auto run(F job) -> QCoro::Task<std::invoke_result_t<F>>
    {
        // Named first: a temporary inside a co_await expression is destroyed twice by GCC 12.
        Trip<F> trip(this, std::move(job));
        // The awaiter holds only a pointer: GCC may copy what is awaited.
        typename Trip<F>::Awaiter awaiting{&trip};
        co_await awaiting;
        co_return trip.take();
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
            if (m_watch && m_jobs.empty() && !m_stopping) {
                const quint64 given = m_given.load(std::memory_order_relaxed);
                lock.unlock();
                watchFor(given);
                lock.lock();
            }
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

    // Waits awake, without the lock, until a job is given after `given` jobs or the
    // watch is over.
    void watchFor(quint64 given) const
    {
        const auto end = std::chrono::steady_clock::now() + kWatch;
        for (;;) {
            for (int i = 0; i < 32; ++i) {
                if (m_given.load(std::memory_order_relaxed) != given)
                    return;
#if defined(__x86_64__) || defined(__i386__)
                _mm_pause();
#endif
            }
            if (std::chrono::steady_clock::now() >= end)
                return;
        }
    }

    static bool severalProcessors()
    {
#ifdef Q_OS_LINUX
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof(set), &set) == 0)
            return CPU_COUNT(&set) > 1;
#endif
        return QThread::idealThreadCount() > 1;
    }

    void post(std::function<void()> job)
    {
        bool wake = false;
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
            m_given.fetch_add(1, std::memory_order_relaxed);
            wake = m_sleeping;
            m_sleeping = false;
        }
        if (wake)
            m_ready.notify_one();
    }

    // The event that resumes an awaiter on its own thread.
    class ResumeEvent : public QEvent {
    public:
        explicit ResumeEvent(std::coroutine_handle<> awaiter)
            : QEvent(type())
            , handle(awaiter)
        {
        }
        static QEvent::Type type()
        {
            static const auto registered = QEvent::Type(QEvent::registerEventType());
            return registered;
        }
        std::coroutine_handle<> handle;
    };

    // The awaiting thread's object that takes those events.
    class Resumer : public QObject {
    public:
        bool event(QEvent *event) override
        {
            if (event->type() != ResumeEvent::type())
                return QObject::event(event);
            static_cast<ResumeEvent *>(event)->handle.resume();
            return true;
        }
    };
    static QObject *anchor()
    {
        thread_local QObject *object = new Resumer;
        return object;
    }

    // One job's trip to the worker and back, kept in the awaiting task's frame: the job,
    // its result or failure and the awaiter. The worker is handed a pointer to it (small
    // enough to need no allocation), runs the job, lets go of what the job captured and
    // posts one event that resumes the awaiter on its own thread: cheaper than a queued
    // call, which makes a slot object and a call event per reply. A task's frame
    // outlives its job (tasks finish even when nobody awaits them any more), so the trip
    // is still there when the job ends.
    template<typename F>
    class Trip {
    public:
        using R = std::invoke_result_t<F>;

        Trip(Worker *worker, F job)
            : m_worker(worker)
        {
            m_job.emplace(std::move(job));
        }

        Trip(const Trip &) = delete;
        Trip &operator=(const Trip &) = delete;

        struct Awaiter {
            Trip *trip;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> awaiter) { trip->start(awaiter); }
            void await_resume() const noexcept {}
        };

        R take()
        {
            if (m_error)
                std::rethrow_exception(m_error);
            if constexpr (!std::is_void_v<R>)
                return std::move(*m_result);
        }

    private:
        void start(std::coroutine_handle<> awaiter)
        {
            m_awaiter = awaiter;
            m_target = anchor();
            m_worker->post([this] { carryOut(); });
        }

        // On the worker.
        void carryOut()
        {
            try {
                if constexpr (std::is_void_v<R>)
                    (*m_job)();
                else
                    m_result.emplace((*m_job)());
            } catch (...) {
                m_error = std::current_exception();
            }
            m_job.reset(); // what the job captured is released before its awaiter goes on
            QCoreApplication::postEvent(m_target, new ResumeEvent(m_awaiter));
        }

        struct Nothing {};
        Worker *m_worker;
        std::optional<F> m_job;
        std::optional<std::conditional_t<std::is_void_v<R>, Nothing, R>> m_result;
        std::exception_ptr m_error;
        std::coroutine_handle<> m_awaiter;
        QObject *m_target = nullptr;
    };

    // Long enough for an awaiter on another processor to wake, take its answer and send
    // its next job; short enough to cost little after the last one.
    static constexpr std::chrono::microseconds kWatch{50};

    const bool m_watch;
    std::atomic<quint64> m_given{0};
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_jobs;
    bool m_sleeping = false;
    bool m_stopping = false;
    std::unique_ptr<QThread> m_thread;
};

} // namespace backend
