// One program per data folder, with real program processes: a second start hands the
// running one its request and ends with status 0; the push and import tools work beside
// a running program; a program killed outright leaves its lock to the next start, and
// everything it had acknowledged, in stores that pass their integrity check.
#include "backend/accounts/account_service.h"
#include "backend/accounts/backend_settings.h"
#include "backend/accounts/signing_key.h"
#include "backend/documents/document_store.h"
#include "backend/messaging/push_channel.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

using testing_support::run;

namespace {

// A program process over a data folder, with what it said so far.
class Program {
public:
    Program(const QString &data, bool writes = false)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LUMIVAR_DATA_DIR"), data);
        env.insert(QStringLiteral("LUMIVAR_APP_LIBRARY"), testing_support::testFile(QStringLiteral("librunning_app.so")));
        if (writes)
            env.insert(QStringLiteral("LUMIVAR_E2E_WRITES"), QStringLiteral("1"));
        process.setProcessEnvironment(env);
        process.start(testing_support::outFile(QStringLiteral("Lumivar")), {});
        EXPECT_TRUE(process.waitForStarted(10000));
    }
    // Kills a process that is still running when the object goes, so a failed assertion leaves
    // none behind.
    ~Program()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }

    // What it wrote on its standard output until now.
    QString output()
    {
        // readAllStandardOutput drains what it reads, so the text is kept in said and each call
        // returns everything so far.
        said += QString::fromUtf8(process.readAllStandardOutput());
        return said;
    }
    // Waits until its output holds `text`.
    bool waitFor(const QString &text, int ms = 30000)
    {
        const QDeadlineTimer deadline(ms);
        // Polls in 100 ms reads. When the deadline passes or the process has ended, the output is
        // read once more, so lines written just before exit still count.
        while (!output().contains(text)) {
            if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
                return output().contains(text);
            process.waitForReadyRead(100);
        }
        return true;
    }

    QProcess process;
    QString said;
};

// code stays -1 when the tool timed out or didn't end normally.
struct Finished {
    int code = -1;
    QString out;
    QString err;
};

Finished runTool(const QString &program, const QStringList &arguments, const QString &data)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LUMIVAR_DATA_DIR"), data);
    env.insert(QStringLiteral("LUMIVAR_APP_LIBRARY"), testing_support::testFile(QStringLiteral("librunning_app.so")));
    tool.setProcessEnvironment(env);
    tool.start(program, arguments);
    // A tool still running after 60 s is killed and reported as the default Finished, with code
    // -1.
    if (!tool.waitForFinished(60000)) {
        tool.kill();
        tool.waitForFinished();
        return {};
    }
    return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1, QString::fromUtf8(tool.readAllStandardOutput()),
            QString::fromUtf8(tool.readAllStandardError())};
}

// The program that holds the data folder's lock, by the lock file's own record.
qint64 lockHolder(const QString &data)
{
    QLockFile lock(backend::messaging::programLockPath(data));
    qint64 pid = 0;
    QString host;
    QString application;
    // getLockInfo only reads the lock file's record, so this never takes the lock; 0 means no
    // readable record.
    return lock.getLockInfo(&pid, &host, &application) ? pid : 0;
}

bool waitUntilListening(const QString &data)
{
    const QDeadlineTimer deadline(30000);
    // The push socket's file appears once the program listens; it is polled every 50 ms for up to
    // 30 s.
    while (!QFile::exists(backend::messaging::pushSocketPath(data))) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

QString integrityOf(const QString &file)
{
    sqlite3 *db = nullptr;
    QString result = QStringLiteral("cannot open");
    // Opened read-only, so the check can't change the store. The result is "ok" for a sound
    // database, otherwise the first line of its report, or "cannot open".
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *check = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK && sqlite3_step(check) == SQLITE_ROW)
            result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)));
        sqlite3_finalize(check);
    }
    // Closed even when opening failed, as sqlite3_open_v2 may still hand back a handle, and
    // sqlite3_close accepts null.
    sqlite3_close(db);
    return result;
}

qint64 countOf(const QString &file, const char *sql)
{
    sqlite3 *db = nullptr;
    // -1 when the file can't be opened or the query yields no row.
    qint64 count = -1;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
}

TEST(OneProgramPerDataFolder, ASecondStartEndsAtOnceWithStatusZeroAndBringsTheFirstToTheFront)
{
    QTemporaryDir data;
    Program first(data.path());
    ASSERT_TRUE(first.waitFor(QStringLiteral("running"))) << first.output().toStdString();
    // Waiting for the socket makes sure the first program already listens when the second one
    // starts.
    ASSERT_TRUE(waitUntilListening(data.path()));

    Program second(data.path());
    // The second start must end by itself within 20 s; otherwise the Program destructor kills it.
    ASSERT_TRUE(second.process.waitForFinished(20000)) << "the second start kept running";
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 0) << second.process.readAllStandardError().constData();
    const QString said = second.output();
    EXPECT_TRUE(said.contains(QStringLiteral("already runs"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("brought to the front"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("running\n"))) << "the second start ran an App of its own";

    // The first one heard it, and its window is the active one.
    EXPECT_TRUE(first.waitFor(QStringLiteral("brought to the front by another start (window active)"))) << first.output().toStdString();
    EXPECT_EQ(first.process.state(), QProcess::Running);
    // The second start left the lock with the first process.
    EXPECT_EQ(lockHolder(data.path()), first.process.processId());
}

TEST(OneProgramPerDataFolder, AStartHandsTheRunningProgramThePushMessageWaitingForIt)
{
    QTemporaryDir data;
    Program first(data.path());
    ASSERT_TRUE(first.waitFor(QStringLiteral("running")));
    ASSERT_TRUE(waitUntilListening(data.path()));
    // A message left to launch the next start, as the push tool leaves it when nobody listens.
    const QString pending = backend::messaging::pendingLaunchMessagePath(data.path());
    // The file is written by hand before the second start, in the shape of a message left for the
    // next start.
    QDir().mkpath(QFileInfo(pending).absolutePath());
    QFile file(pending);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"data":{"type":"1"}})");
    file.close();

    Program second(data.path());
    ASSERT_TRUE(second.process.waitForFinished(20000));
    EXPECT_EQ(second.process.exitCode(), 0);
    EXPECT_TRUE(second.output().contains(QStringLiteral("handed the waiting push message"))) << second.output().toStdString();
    EXPECT_FALSE(QFile::exists(pending)) << "handed over once, not left for the next start as well";
}

TEST(OneProgramPerDataFolder, ThePushAndImportToolsWorkBesideARunningProgram)
{
    QTemporaryDir data;
    Program program(data.path());
    // At once when the program holds the data folder, before it listens: the tool waits for it.
    const QDeadlineTimer deadline(30000);
    // Polls every 5 ms so the tools run as soon as the program holds the lock, possibly before it
    // listens.
    while (lockHolder(data.path()) != program.process.processId() && !deadline.hasExpired())
        QThread::msleep(5);
    ASSERT_EQ(lockHolder(data.path()), program.process.processId()) << "the program holds no lock of the data folder";
    // The push tool with --open must deliver to the running program and leave no message waiting
    // for a later start.
    const Finished pushed = runTool(testing_support::outFile(QStringLiteral("lumivar-push")), {QStringLiteral("--open"), QStringLiteral("type=1")}, data.path());
    EXPECT_EQ(pushed.code, 0) << pushed.err.toStdString();
    EXPECT_TRUE(pushed.out.contains(QStringLiteral("delivered as opened"))) << pushed.out.toStdString();
    EXPECT_FALSE(QFile::exists(backend::messaging::pendingLaunchMessagePath(data.path()))) << "left for a next start instead";

    const QString csv = QDir(data.path()).filePath(QStringLiteral("custom_words.csv"));
    QFile rows(csv);
    ASSERT_TRUE(rows.open(QIODevice::WriteOnly));
    // Two rows whose ids, 990001 and 990002, the queries below count on their own.
    rows.write("id,word,translation\n990001,ваша,брат\n990002,нана,мать\n");
    rows.close();
    // The import tool runs while the program is up and must report both rows imported.
    const Finished imported = runTool(testing_support::outFile(QStringLiteral("lumivar-import")), {csv}, data.path());
    EXPECT_EQ(imported.code, 0) << imported.err.toStdString();
    EXPECT_TRUE(imported.out.contains(QStringLiteral("2 rows imported"))) << imported.out.toStdString();
    EXPECT_EQ(program.process.state(), QProcess::Running);
    // The program's own opening of the dictionary must still succeed after the import.
    EXPECT_TRUE(program.waitFor(QStringLiteral("dictionary open"))) << program.output().toStdString();
    const QString dictionary = QDir(data.path()).filePath(QStringLiteral("dictionary.sqlite"));
    // Written by both the program and the import tool, the dictionary must still pass SQLite's
    // integrity check.
    EXPECT_EQ(integrityOf(dictionary), QStringLiteral("ok"));
    // The imported rows and the sample dictionary the program filled it with, once each.
    EXPECT_EQ(countOf(dictionary, "SELECT count(*) FROM custom_words WHERE id IN (990001, 990002)"), 2);
    // Counts ids that occur more than once; 0 means no row was imported twice.
    EXPECT_EQ(countOf(dictionary, "SELECT count(*) FROM (SELECT id FROM custom_words GROUP BY id HAVING count(*) > 1)"), 0);
    EXPECT_GT(countOf(dictionary, "SELECT count(*) FROM custom_words"), 2) << "the program's sample dictionary is missing";
}

TEST(OneProgramPerDataFolder, AKilledProgramLeavesItsLockAndEveryAcknowledgedWriteToTheNextStart)
{
    QTemporaryDir data;
    int acknowledged = 0;
    {
        Program writer(data.path(), true);
        // Waits for 25 acknowledged writes, for up to 60 s, before killing the writer with
        // SIGKILL, which gives it no chance to clean up.
        ASSERT_TRUE(writer.waitFor(QStringLiteral("acknowledged 25"), 60000)) << writer.output().toStdString();
        ::kill(pid_t(writer.process.processId()), SIGKILL);
        writer.process.waitForFinished(10000);
        // The highest acknowledged number counts, read from everything the writer printed before
        // the kill.
        const QRegularExpression ack(QStringLiteral("acknowledged (\\d+)"));
        for (auto it = ack.globalMatch(writer.output()); it.hasNext();)
            acknowledged = std::max(acknowledged, it.next().captured(1).toInt());
    }
    ASSERT_GE(acknowledged, 25);
    // A SIGKILL leaves the lock file on disk, so the next start must take over a lock whose holder
    // is gone.
    ASSERT_TRUE(QFile::exists(backend::messaging::programLockPath(data.path()))) << "the killed program's lock is gone: nothing to take over";

    // The next start takes the lock over: it runs its App, holds the lock, and a start
    // after it finds it running.
    Program next(data.path());
    ASSERT_TRUE(next.waitFor(QStringLiteral("running"))) << next.output().toStdString();
    // The next start holds the lock under its own process id.
    EXPECT_EQ(lockHolder(data.path()), next.process.processId());
    ASSERT_TRUE(waitUntilListening(data.path()));
    // A third start through runTool must find the new holder running and end with status 0.
    const Finished third = runTool(testing_support::outFile(QStringLiteral("Lumivar")), {}, data.path());
    EXPECT_EQ(third.code, 0);
    EXPECT_TRUE(third.out.contains(QStringLiteral("already runs"))) << third.out.toStdString();

    for (const QString &store : {QStringLiteral("documents.sqlite"), QStringLiteral("dictionary.sqlite")}) {
        const QString file = QDir(data.path()).filePath(store);
        // A store file that doesn't exist is skipped rather than failed.
        if (QFile::exists(file)) {
            EXPECT_EQ(integrityOf(file), QStringLiteral("ok")) << store.toStdString();
        }
    }
    // A fresh service and store in this test process read what the killed writer left. Every write
    // numbered 1 up to the highest acknowledged one must be there.
    backend::accounts::AccountService accounts(backend::accounts::accountsDirectoryOf(data.path()), backend::backendSettingsPath(data.path()));
    QSet<QString> emails;
    for (const auto &account : run(accounts.localAccounts()))
        emails.insert(account.email);
    backend::documents::DocumentStore documents(QDir(data.path()).filePath(QStringLiteral("documents.sqlite")));
    for (int n = 1; n <= acknowledged; ++n) {
        EXPECT_TRUE(emails.contains(QStringLiteral("writer%1@x.org").arg(n))) << "account " << n;
        EXPECT_TRUE(run(documents.get(QStringLiteral("e2eWrites/doc%1").arg(n), backend::documents::Caller::server())).exists) << "document " << n;
    }
}

} // namespace
