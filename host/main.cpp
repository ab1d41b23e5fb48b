// Lumivar: starts the application, its main window and the engine that runs App.
#include "host/app_delegate.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumivar"));
    QApplication::setOrganizationName(QStringLiteral("Lumivar"));
    AppDelegate delegate(&application);
    delegate.launch();
    return application.exec();
}
