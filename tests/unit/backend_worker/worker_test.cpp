#include "backend/worker.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QThread>

#include <memory>
#include <utility>
#include <vector>

#include <sched.h>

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

// Jobs awaited one after another, each given after a pause on the caller's side: at once,
// while the worker may still be awake, and long after it went to sleep.
QCoro::Task<std::vector<int>> chainOnWorker(backend::Worker *worker, std::vector<unsigned long> pausesUs)
{
    std::vector<int> answers;
    for (std::size_t i = 0; i < pausesUs.size(); ++i) {
        QThread::usleep(pausesUs[i]);
        auto job = [i] { return int(i); };
        QCoro::Task<int> trip = worker->run(std::move(job));
        answers.push_back(co_await std::move(trip));
    }
    co_return answers;
}

} // namespace

// Every behaviour holds whether the worker sleeps at once when its queue is empty or
// stays awake a while for the next job first.
class Worker : public ::testing::TestWithParam<backend::Worker::Idle> {};

TEST_P(Worker, ReleasesWhatTheJobHeldOnTheWorkerBeforeItsAwaiterGoesOn)
{
    backend::Worker worker(GetParam());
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

TEST_P(Worker, RunsOffTheCallerThreadAndReleasesWhatTheJobHeldOnce)
{
    backend::Worker worker(GetParam());
    auto shared = std::make_shared<int>(41);
    QThread *ranOn = nullptr;
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(run(countOnWorker(&worker, shared, &ranOn)), 42);
    EXPECT_NE(ranOn, QThread::currentThread());
    // Every copy the jobs captured is gone, and none was released twice.
    EXPECT_EQ(shared.use_count(), 1);
}

TEST_P(Worker, AJobsFailureReachesTheAwaiterAsItself)
{
    backend::Worker worker(GetParam());
    try {
        run(failOnWorker(&worker));
        FAIL() << "expected the job's exception";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "disk full");
    }
}

TEST_P(Worker, AJobGivenAtAnyMomentAfterTheLastOneRuns)
{
    backend::Worker worker(GetParam());
    const std::vector<unsigned long> pauses = {0, 0, 5, 20, 40, 60, 100, 500, 3000, 0, 20000, 1};
    const std::vector<int> answers = run(chainOnWorker(&worker, pauses));
    std::vector<int> expected(pauses.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        expected[i] = int(i);
    EXPECT_EQ(answers, expected);
}

TEST_P(Worker, JobsGivenTogetherRunInTheirOrder)
{
    backend::Worker worker(GetParam());
    std::vector<int> ran; // touched on the worker only, read after the last job
    std::vector<QCoro::Task<int>> tasks;
    for (int i = 0; i < 200; ++i) {
        auto job = [i, &ran] {
            ran.push_back(i);
            return i;
        };
        tasks.push_back(worker.run(std::move(job)));
        if (i % 50 == 0)
            QThread::usleep(30);
    }
    for (auto &task : tasks)
        run(std::move(task));
    ASSERT_EQ(ran.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(ran[std::size_t(i)], i);
}

TEST_P(Worker, EndsWhileAwakeOrAsleep)
{
    for (const unsigned long pauseUs : {0ul, 10ul, 1000ul}) {
        auto worker = std::make_unique<backend::Worker>(GetParam());
        auto job = [] { return 1; };
        EXPECT_EQ(run(worker->run(std::move(job))), 1);
        QThread::usleep(pauseUs);
        worker.reset(); // must return: the worker thread ends whatever it was doing
        SUCCEED();
    }
}

INSTANTIATE_TEST_SUITE_P(IdleWays, Worker,
                         ::testing::Values(backend::Worker::Idle::Sleep, backend::Worker::Idle::WatchBriefly),
                         [](const auto &info) {
                             return std::string(info.param == backend::Worker::Idle::Sleep ? "Sleeps" : "WatchesBriefly");
                         });

// Staying awake helps only where the awaiter runs on another processor: a worker started
// on a single processor sleeps at once, whatever was asked.
TEST(WorkerIdle, WatchesOnlyWithMoreThanOneProcessor)
{
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof(all), &all), 0);
    if (CPU_COUNT(&all) < 2)
        GTEST_SKIP() << "one processor only";

    EXPECT_FALSE(backend::Worker().watches());
    EXPECT_TRUE(backend::Worker(backend::Worker::Idle::WatchBriefly).watches());

    int first = 0;
    while (!CPU_ISSET(first, &all))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    const bool watchesOnOne = backend::Worker(backend::Worker::Idle::WatchBriefly).watches();
    ASSERT_EQ(sched_setaffinity(0, sizeof(all), &all), 0);
    EXPECT_FALSE(watchesOnOne);
}
