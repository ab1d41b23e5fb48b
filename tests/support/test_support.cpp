/*
 * Implements the shared test helpers: plug-in registries that live until the test program ends,
 * the program's ending, a polling wait on the event loop, key-by-key typing, file paths and
 * screenshots. The ending waits for detached tasks to settle, then deletes the registries and any
 * objects queued for deletion. programRegistry and endTestProgram share one list of registries, so
 * endTestProgram has to come after the last test.
 */
#include "tests/support/test_support.h"

#include "engine/engine.h"
#include "engine/plugin_registry.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QDeadlineTimer>
#include <QDir>
#include <QPixmap>
#include <QThread>

#include <memory>
#include <vector>

namespace testing_support {
namespace {

// Built on first use and kept until endTestProgram empties it.
std::vector<std::unique_ptr<engine::BasicPluginRegistry>> &programRegistries()
{
    static std::vector<std::unique_ptr<engine::BasicPluginRegistry>> registries;
    return registries;
}

// Long enough for a task left waiting on a slow answer under the sanitizer build.
constexpr std::chrono::seconds kLeftTasksLimit(30);

} // namespace

engine::BasicPluginRegistry *programRegistry(engine::BinaryMessenger *messenger, QWidget *view)
{
    auto &registries = programRegistries();
    // Without a messenger, the registry answers on the engine's own.
    registries.push_back(std::make_unique<engine::BasicPluginRegistry>(messenger ? messenger : engine::Engine::instance()->messenger(), view));
    // The registry keeps its address while the vector grows, because the vector holds only
    // pointers to it.
    return registries.back().get();
}

void endTestProgram()
{
    // Waits up to 30 s; tasks still running after that are only reported, and the ending goes on.
    if (!engine::waitFor(engine::detachedTasksSettled(kLeftTasksLimit)))
        qWarning("the test program ends with %d unawaited tasks still running", engine::runningDetachedTasks());
    // In the reverse order of their making.
    auto &registries = programRegistries();
    // Popping from the back deletes the newest registry first, together with its plug-ins.
    while (!registries.empty())
        registries.pop_back();
    // No event loop runs after this, so objects handed to deleteLater are deleted here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString dataDirectory()
{
    return qEnvironmentVariable("LUMIVAR_DATA_DIR");
}

bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    // The condition is checked first, so one that already holds returns at once without running
    // any events.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Runs up to 20 ms of events, then pauses 2 ms, until the condition holds or the deadline
        // passes.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

void typeText(QWidget *widget, const QString &text)
{
    // A character outside the basic plane comes as one key with both of its halves.
    for (const char32_t c : text.toUcs4()) {
        // Each code point becomes one or two UTF-16 units carried by a single key event.
        const QString typed = QString::fromUcs4(&c, 1);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, typed);
        QCoreApplication::sendEvent(widget, &release);
    }
}

QString outFile(const QString &name)
{
    return QDir(outDirectory()).filePath(name);
}

QString testFile(const QString &name)
{
    return QDir(testDirectory()).filePath(name);
}

QString saveScreenshot(QWidget *widget, const QString &name)
{
    // For example, "account_chooser" gives account_chooser.png in the screenshot folder.
    const QString path = QDir(screenshotDirectory()).filePath(name + QStringLiteral(".png"));
    widget->grab().save(path);
    return path;
}

} // namespace testing_support
