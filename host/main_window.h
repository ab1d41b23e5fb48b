// The main window: installs the engine's view controller when it is loaded.
#pragma once

#include <QMainWindow>

namespace engine { class ViewController; }

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize kMinimumContentSize{900, 600};

    using QMainWindow::QMainWindow;

    // Runs once, when the window has been created with its frame.
    void awakeFromNib();

    engine::ViewController *viewController() const { return m_viewController; }

private:
    engine::ViewController *m_viewController = nullptr;
};
