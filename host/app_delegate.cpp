#include "host/app_delegate.h"

#include "backend/messaging/messaging_service.h"
#include "engine/data_directory.h"
#include "host/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QScreen>
#include <QSettings>
#include <QTextStream>
#include <QTimer>

AppDelegate::AppDelegate(QApplication *application)
    : QObject(application)
{
    application->setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
}

QString AppDelegate::stateFile()
{
    return QDir(engine::dataDirectory()).filePath(QStringLiteral("window-state.ini"));
}

QRect AppDelegate::restoredFrame() const
{
    if (!applicationSupportsSecureRestorableState())
        return kDefaultFrame;
    QSettings settings(stateFile(), QSettings::IniFormat);
    const QRect saved = settings.value(QStringLiteral("mainWindow/frame")).toRect();
    if (!saved.isValid() || saved.width() < MainWindow::kMinimumContentSize.width() ||
        saved.height() < MainWindow::kMinimumContentSize.height())
        return kDefaultFrame;
    // A frame from a screen that is no longer there falls back to the default.
    for (QScreen *screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(saved))
            return saved;
    return kDefaultFrame;
}

void AppDelegate::saveFrame() const
{
    if (!m_window)
        return;
    QSettings settings(stateFile(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("mainWindow/frame"), m_window->geometry());
}

MainWindow *AppDelegate::launch()
{
    m_window = new MainWindow();
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    m_window->setWindowTitle(QStringLiteral("Lumivar"));
    m_window->setGeometry(restoredFrame());
    m_window->installEventFilter(this);
    m_window->awakeFromNib();
    m_window->show();
    connect(&backend::messaging::MessagingService::shared(), &backend::messaging::MessagingService::activationRequested, this,
            &AppDelegate::bringToFront, Qt::UniqueConnection);
    return m_window;
}

void AppDelegate::bringToFront()
{
    if (!m_window)
        return;
    m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    // Said once the window system has had its turn, with what it made of it.
    QTimer::singleShot(200, this, [this] {
        QTextStream(stdout) << "Lumivar: brought to the front by another start (window "
                            << (m_window && m_window->isActiveWindow() ? "active" : "not active") << ")" << Qt::endl;
    });
}

bool AppDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: the window is compared only while it is whole (it closes before it
    // is destroyed), never while its destructor is running and it is a QWidget no more.
    if (event->type() == QEvent::Close && watched == m_window)
        saveFrame();
    return QObject::eventFilter(watched, event);
}
