#include "backend/worker.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QThread>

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

} // namespace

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
