// Starting a task nobody waits for: its failure is logged, never lost or fatal.
#pragma once

#include <QDebug>
#include <QEventLoop>
#include <QString>
#include <chrono>
#include <exception>
#include <optional>
#include <type_traits>

#include <qcoro/qcorotask.h>

namespace engine {

namespace detail {
// The bookkeeping of the detached tasks still running (any thread): each gets the next
// number when it starts.
quint64 detachedTaskStarted();
void detachedTaskFinished(quint64 number);

template<typename T>
QCoro::Task<> runDetached(QCoro::Task<T> task, QString what, quint64 number)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        qWarning().noquote() << what << "failed:" << e.what();
    } catch (...) {
        qWarning().noquote() << what << "failed";
    }
    detachedTaskFinished(number);
}

template<typename T>
QCoro::Task<> captureResult(QCoro::Task<T> task, std::optional<T> *result, std::exception_ptr *error, bool *done, QEventLoop *loop)
{
    try {
        result->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}

inline QCoro::Task<> captureResult(QCoro::Task<> task, std::exception_ptr *error, bool *done, QEventLoop *loop)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}

} // namespace detail

template<typename T>
void startDetached(QCoro::Task<T> &&task, const QString &what)
{
    detail::runDetached(std::move(task), what, detail::detachedTaskStarted());
}

// The detached tasks running now.
int runningDetachedTasks();

// Waits on the event loop until every detached task started before this call has
// ended (unawaited writes, before the application closes), but no longer than the
// limit; true when they all ended in time. Tasks started later are not waited for.
QCoro::Task<bool> detachedTasksSettled(std::chrono::milliseconds limit);

// Runs a task to its end in a nested event loop and gives its result, rethrowing its
// failure. For tools and tests: App itself never blocks on a task.
template<typename T>
T waitFor(QCoro::Task<T> &&task)
{
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    if constexpr (std::is_void_v<T>) {
        auto runner = detail::captureResult(std::move(task), &error, &done, &loop);
        if (!done)
            loop.exec();
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result;
        auto runner = detail::captureResult(std::move(task), &result, &error, &done, &loop);
        if (!done)
            loop.exec();
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}

} // namespace engine
