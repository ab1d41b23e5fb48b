#include "host/main_window.h"

#include "engine/view_controller.h"
#include "host/generated_plugin_registrant.h"

void MainWindow::awakeFromNib()
{
    auto *controller = new engine::ViewController(); // default engine and entry point
    const QRect frame = geometry();
    setCentralWidget(controller);
    // The new content must not resize the window: keep the frame it was given.
    setGeometry(frame);
    repaint();
    setMinimumSize(kMinimumContentSize);
    m_viewController = controller;
    RegisterGeneratedPlugins(controller);
}
