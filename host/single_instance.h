// One running program per data folder: the first start holds a lock file in the data
// folder while it runs (taken over when its holder died); a later start hands the
// running program its request over the push socket and ends.
#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

class SingleInstance {
public:
    explicit SingleInstance(QString dataDirectory);

    enum class Start { First, AlreadyRunning, Failed };
    // Takes the data folder's lock; AlreadyRunning when a live program holds it.
    Start acquire();
    // Why acquire() failed.
    QString problem() const { return m_problem; }

    // For a start that found the program running: gives it the push message waiting in
    // the data folder, or else asks it to come to the front. What to tell the user.
    QString handOver();

private:
    QString m_dataDirectory;
    std::unique_ptr<QLockFile> m_lock;
    QString m_problem;
};
