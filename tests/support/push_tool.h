// Runs the push tool beside the program, as a user would, while the event loop keeps
// serving the program's socket.
#pragma once

#include "tests/support/test_support.h"

#include <QDir>
#include <QProcess>
#include <QStringList>

namespace testing_support {

struct PushResult {
    int exitCode = -1;
    QString output;
};

inline QString pushTool()
{
    return outFile(QStringLiteral("lumivar-push"));
}

inline PushResult push(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(pushTool(), arguments);
    if (!process.waitForStarted())
        return {};
    waitUntil([&] { return process.state() == QProcess::NotRunning; }, std::chrono::seconds(20));
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

} // namespace testing_support
