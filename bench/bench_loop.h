// What the screen benchmark programs share to drive the UI thread's loop.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>

#include <functional>

namespace bench_support {

// Runs the loop until the condition holds; false when the time ran out first.
inline bool spinUntil(const std::function<bool()> &condition, int milliseconds = 30000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return true;
}

// Lets every pending event and layout run (with deferred deletes).
inline void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace bench_support
