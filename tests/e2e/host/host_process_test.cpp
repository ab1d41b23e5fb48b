#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

TEST(HostProcess, ClosingTheWindowEndsTheProgram)
{
    QTemporaryDir data;
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LUMIVAR_DATA_DIR"), data.path());
    env.insert(QStringLiteral("LUMIVAR_APP_LIBRARY"), testing_support::testFile(QStringLiteral("libclosing_app.so")));
    host.setProcessEnvironment(env);
    host.start(testing_support::outFile(QStringLiteral("Lumivar")), {});
    ASSERT_TRUE(host.waitForStarted(10000));
    const bool ended = host.waitForFinished(30000);
    // Killed on timeout so no stray host outlives the test.
    if (!ended)
        host.kill();
    ASSERT_TRUE(ended) << "the program kept running after its last window closed";
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 0) << host.readAllStandardError().constData();
    // It saved its window frame on the way out.
    EXPECT_TRUE(QFile::exists(data.filePath(QStringLiteral("window-state.ini"))));
}
