// The program's delegate: creates the main window with its restored frame, saves the
// frame for the next start, and ends the program when the last window closes.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

class QApplication;
#include "host/main_window.h"

class AppDelegate : public QObject {
    Q_OBJECT
public:
    static constexpr QRect kDefaultFrame{120, 80, 1200, 800};

    explicit AppDelegate(QApplication *application);

    static bool applicationShouldTerminateAfterLastWindowClosed() { return true; }
    static bool applicationSupportsSecureRestorableState() { return true; }

    // Creates the window with its restored (or default) frame and shows it.
    MainWindow *launch();
    MainWindow *mainWindow() const { return m_window; }

    // Where the window's frame is kept between runs.
    static QString stateFile();

    // Shows, raises and activates the window (a second start asked for it) and says so on
    // the standard output.
    void bringToFront();

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QRect restoredFrame() const;
    void saveFrame() const;

    QPointer<MainWindow> m_window;
};
