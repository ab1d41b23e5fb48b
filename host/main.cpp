// Lumivar: starts the application, its main window and the engine that runs App. One
// program runs per data folder: a second start hands the running one its request.
#include "host/app_delegate.h"
#include "host/single_instance.h"

#include "engine/data_directory.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumivar"));
    QApplication::setOrganizationName(QStringLiteral("Lumivar"));
    SingleInstance instance(engine::dataDirectory());
    switch (instance.acquire()) {
    case SingleInstance::Start::First:
        break;
    case SingleInstance::Start::AlreadyRunning:
        QTextStream(stdout) << instance.handOver() << Qt::endl;
        return 0;
    case SingleInstance::Start::Failed:
        QTextStream(stderr) << "Lumivar: " << instance.problem() << Qt::endl;
        return 1;
    }
    AppDelegate delegate(&application);
    delegate.launch();
    return application.exec();
}
