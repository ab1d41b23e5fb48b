// Test programs start a real application object (offscreen) over a fresh data folder.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

int main(int argc, char **argv)
{
    // Standard paths point at test locations, not at the user's own.
    QStandardPaths::setTestModeEnabled(true);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Removed with its contents when main returns, which is after endTestProgram.
    QTemporaryDir data;
    qputenv("LUMIVAR_DATA_DIR", data.path().toUtf8());
    // Made after the variables are set, because the platform is chosen when the application is
    // built.
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("LumivarTests"));
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    testing_support::endTestProgram();
    return status;
}
