// The process-wide engine: the messenger, the view controller, the assets folder,
// and the loader that finds App, resolves its entry point and runs it.
#pragma once

#include "engine/messenger.h"

#include <QPointer>
#include <QString>

namespace engine {

class ViewController;

// The one symbol App exports; called with no arguments.
inline constexpr const char *kAppEntrySymbol = "lumivar_app_main";

class Engine : public QObject {
    Q_OBJECT
public:
    static Engine *instance();

    BinaryMessenger *messenger() const { return m_messenger; }

    ViewController *viewController() const { return m_viewController; }
    void setViewController(ViewController *controller);

    // "LUMIVAR_ASSETS_DIR" when set, else the "assets" folder beside the program.
    QString assetsDirectory() const;
    QString assetPath(const QString &relative) const;

    // "LUMIVAR_APP_LIBRARY" when set, else the App library beside the program.
    QString appLibraryPath() const;

    // Loads App and runs its entry point once; false (and an error shown in the view
    // controller) when the library or its symbol cannot be found.
    bool run();
    bool hasRun() const { return m_ran; }
    QString lastError() const { return m_error; }

private:
    explicit Engine(QObject *parent = nullptr);
    void showError(const QString &message);

    BinaryMessenger *m_messenger;
    ViewController *m_viewController = nullptr; // cleared by the controller when it goes
    bool m_ran = false;
    QString m_error;
};

} // namespace engine
