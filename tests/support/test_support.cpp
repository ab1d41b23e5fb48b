#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QDeadlineTimer>
#include <QDir>
#include <QPixmap>
#include <QThread>

namespace testing_support {

QString dataDirectory()
{
    return qEnvironmentVariable("LUMIVAR_DATA_DIR");
}

bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

void typeText(QWidget *widget, const QString &text)
{
    // A character outside the basic plane comes as one key with both of its halves.
    for (const char32_t c : text.toUcs4()) {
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
    const QString path = QDir(screenshotDirectory()).filePath(name + QStringLiteral(".png"));
    widget->grab().save(path);
    return path;
}

} // namespace testing_support
