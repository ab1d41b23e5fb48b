#include "backend/worker.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QThread>

#include <memory>
#include <utility>

using testing_support::run;

namespace {

QCoro::Task<int> countOnWorker(backend::Worker *worker, std::shared_ptr<int> shared, QThread **ranOn)
{
    auto job = [shared, ranOn] {
        *ranOn = QThread::currentThread();
        return *shared + 1;
    };
    co_return co_await worker->run(std::move(job));
}

QCoro::Task<> failOnWorker(backend::Worker *worker)
{
    auto job = [] { throw std::runtime_error("disk full"); };
    co_await worker->run(std::move(job));
}

// Tells on which thread it was released, and whether its awaiter had gone on by then.
struct Witness {
    QThread **releasedOn;
    const bool *resumed;
    bool *resumedFirst;
    ~Witness()
    {
        if (releasedOn) {
            *releasedOn = QThread::currentThread();
            *resumedFirst = *resumed;
        }
    }
    Witness(QThread **on, const bool *r, bool *first)
        : releasedOn(on)
        , resumed(r)
        , resumedFirst(first)
    {
    }
    Witness(Witness &&other) noexcept
        : releasedOn(std::exchange(other.releasedOn, nullptr))
        , resumed(other.resumed)
        , resumedFirst(other.resumedFirst)
    {
    }
};

QCoro::Task<std::unique_ptr<int>> releaseOnWorker(backend::Worker *worker, Witness witness, bool *resumed)
{
    auto job = [witness = std::move(witness)] { return std::make_unique<int>(7); };
    std::unique_ptr<int> result = co_await worker->run(std::move(job));
    *resumed = true;
    co_return result;
}

} // namespace

TEST(Worker, ReleasesWhatTheJobHeldOnTheWorkerBeforeItsAwaiterGoesOn)
{
    backend::Worker worker;
    QThread *releasedOn = nullptr;
    bool resumed = false, resumedFirst = true;
    const std::unique_ptr<int> result = run(releaseOnWorker(&worker, Witness(&releasedOn, &resumed, &resumedFirst), &resumed));
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, 7); // a result that can only be moved comes through
    EXPECT_TRUE(resumed);
    ASSERT_NE(releasedOn, nullptr);
    EXPECT_NE(releasedOn, QThread::currentThread());
    EXPECT_FALSE(resumedFirst);
}

TEST(Worker, RunsOffTheCallerThreadAndReleasesWhatTheJobHeldOnce)
{
    backend::Worker worker;
    auto shared = std::make_shared<int>(41);
    QThread *ranOn = nullptr;
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(run(countOnWorker(&worker, shared, &ranOn)), 42);
    EXPECT_NE(ranOn, QThread::currentThread());
    // Every copy the jobs captured is gone, and none was released twice.
    EXPECT_EQ(shared.use_count(), 1);
}

TEST(Worker, AJobsFailureReachesTheAwaiterAsItself)
{
    backend::Worker worker;
    try {
        run(failOnWorker(&worker));
        FAIL() << "expected the job's exception";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "disk full");
    }
}
