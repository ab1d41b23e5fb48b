/*
 * Numbers each detached task from a process-wide counter and keeps the running numbers in a
 * mutex-guarded ordered set. Callers can count them, or wait until every task started before a
 * given point has finished.
 */
#include "engine/task_helpers.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>

#include <qcoro/qcorotimer.h>

#include <set>

namespace engine {
namespace {

struct DetachedTasks {
    QMutex mutex;
    quint64 next = 1;
    std::set<quint64> running;
};

DetachedTasks &detachedTasks()
{
    static DetachedTasks tasks;
    return tasks;
}

// True when a task numbered below `before` still runs.
bool runsBefore(quint64 before)
{
    DetachedTasks &tasks = detachedTasks();
    QMutexLocker lock(&tasks.mutex);
    // The set is ordered, so its first element is the oldest running task. If tasks 3 and 7 run
    // and before is 8, this is true; a task numbered 9 never counts.
    return !tasks.running.empty() && *tasks.running.begin() < before;
}

} // namespace

namespace detail {

quint64 detachedTaskStarted()
{
    DetachedTasks &tasks = detachedTasks();
    QMutexLocker lock(&tasks.mutex);
    const quint64 number = tasks.next++;
    tasks.running.insert(number);
    return number;
}

void detachedTaskFinished(quint64 number)
{
    DetachedTasks &tasks = detachedTasks();
    QMutexLocker lock(&tasks.mutex);
    tasks.running.erase(number);
}

} // namespace detail

int runningDetachedTasks()
{
    DetachedTasks &tasks = detachedTasks();
    QMutexLocker lock(&tasks.mutex);
    return int(tasks.running.size());
}

QCoro::Task<bool> detachedTasksSettled(std::chrono::milliseconds limit)
{
    quint64 before = 0;
    {
        DetachedTasks &tasks = detachedTasks();
        QMutexLocker lock(&tasks.mutex);
        before = tasks.next;
    }
    const QDeadlineTimer deadline(limit);
    while (runsBefore(before)) {
        if (deadline.hasExpired())
            co_return false;
        // Polls every 10 ms, and the deadline is checked only between polls, so the wait can run
        // past the limit by about one poll.
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    }
    co_return true;
}

} // namespace engine
