/*
 * Implements the process-wide engine, created on first use and parented to the application object,
 * which owns the messenger and finds assets and the App library from environment settings or
 * folders beside the executable. run loads that library, resolves its exported entry symbol and
 * calls it. Each failure goes through showError, which records the message for lastError, logs it
 * and, when a view controller is set, replaces the root view with a label showing it.
 */
#include "engine/engine.h"

#include "engine/view_controller.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLibrary>

namespace engine {

Engine *Engine::instance()
{
    // When no application object exists yet at the first call, the engine has no parent.
    static Engine *engine = new Engine(QCoreApplication::instance());
    return engine;
}

Engine::Engine(QObject *parent)
    : QObject(parent)
    , m_messenger(new BinaryMessenger(this))
{
}

void Engine::setViewController(ViewController *controller)
{
    m_viewController = controller;
}

QString Engine::assetsDirectory() const
{
    const QString fromEnv = qEnvironmentVariable("LUMIVAR_ASSETS_DIR");
    if (!fromEnv.isEmpty())
        return QDir::cleanPath(fromEnv);
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("assets"));
}

QString Engine::assetPath(const QString &relative) const
{
    return QDir(assetsDirectory()).filePath(relative);
}

QString Engine::appLibraryPath() const
{
    const QString fromEnv = qEnvironmentVariable("LUMIVAR_APP_LIBRARY");
    if (!fromEnv.isEmpty())
        return fromEnv;
#if defined(Q_OS_MACOS)
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../Frameworks/App.framework/App"));
#else
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libApp.so"));
#endif
}

void Engine::showError(const QString &message)
{
    m_error = message;
    qWarning("engine: %s", qPrintable(message));
    if (m_viewController) {
        auto *label = new QLabel(message);
        // Plain text keeps markup in the message, such as a library error string, from being
        // rendered.
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        m_viewController->setRootView(label);
    }
}

bool Engine::run()
{
    // Failed attempts leave m_ran false, so run can be called again after the library is put in
    // place.
    if (m_ran)
        return true;
    const QString path = appLibraryPath();
    if (!QFileInfo::exists(path)) {
        showError(QStringLiteral("The application library was not found at %1.").arg(path));
        return false;
    }
    // Destroying this QLibrary object does not unload the library, so the entry point stays
    // callable after return.
    QLibrary library(path);
    if (!library.load()) {
        showError(QStringLiteral("The application library could not be loaded: %1").arg(library.errorString()));
        return false;
    }
    using Entry = void (*)();
    auto entry = reinterpret_cast<Entry>(library.resolve(kAppEntrySymbol));
    if (!entry) {
        showError(QStringLiteral("The application library has no entry point %1.").arg(QLatin1String(kAppEntrySymbol)));
        return false;
    }
    // Set before the entry runs, so a nested call to run from inside it returns true at once.
    m_ran = true;
    m_error.clear();
    entry();
    return true;
}

} // namespace engine
