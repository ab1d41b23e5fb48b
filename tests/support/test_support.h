// Shared by the test programs: a fresh data folder, running tasks, screenshots.
#pragma once

#include <QString>
#include <QWidget>

#include "engine/task_helpers.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

namespace engine {
class BasicPluginRegistry;
class BinaryMessenger;
} // namespace engine

namespace testing_support {

// The data folder of this test program: fresh and temporary, set as LUMIVAR_DATA_DIR.
QString dataDirectory();

// Where the build put things: the program with App, the tools and the assets beside
// it; the test programs with their helpers; the screenshots. Known at run time, not
// from macros on every test's command line, so that a test object compiled in one
// checkout is the same in another and ccache gives it back.
QString outDirectory();
QString testDirectory();
QString screenshotDirectory();
// The file of that name in the program's folder, or in the test programs'.
QString outFile(const QString &name);
QString testFile(const QString &name);

// A plug-in registry that lasts as long as the test program: what is registered through
// it keeps answering on the messenger (the engine's when none is given) from one test to
// the next. The program deletes it, with its plug-ins, after its last test.
engine::BasicPluginRegistry *programRegistry(engine::BinaryMessenger *messenger = nullptr, QWidget *view = nullptr);

// The end of a test program, after its last test and while its application object is
// still there: the tasks that tests started and left are let end as they would in the
// running program (a late answer, the release of a closed page's camera), then the
// program's registries and the objects waiting for deletion are deleted. Nothing is left
// behind that the leak checker would take for lost.
void endTestProgram();

// Runs the event loop until the condition holds or the time-out passes.
bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Saves a grab of the widget as <name>.png in the screenshot folder; the saved path.
QString saveScreenshot(QWidget *widget, const QString &name);

// Types text the way a keyboard does, one key event with its text per character (the
// characters need not be Latin, which QTest::keyClicks requires).
void typeText(QWidget *widget, const QString &text);

// Runs a task to its end on the event loop and gives its result (or rethrows).
template<typename T>
T run(QCoro::Task<T> &&task)
{
    return engine::waitFor(std::move(task));
}

} // namespace testing_support
