// A lock that processes over one data folder take around a read-change-write of a file
// that more than one of them may change (the accounts, the storage's objects, the push
// messaging state): an advisory lock on a small file of its own beside it, which the
// system lets go when its holder ends, however it ends.
#pragma once

#include <QString>

namespace backend {

class FileLock {
public:
    // Waits (up to `waitMs`) until no other holder has the lock file at `path`. A link or
    // another user's file in its place is never used. Whether it was taken: held(), and
    // why not: problem() (each service throws its own error type with it).
    explicit FileLock(const QString &path, int waitMs = 10000);
    ~FileLock();

    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // The lock file of a file that is locked this way: "<file>.lock".
    static QString lockPathOf(const QString &file) { return file + QStringLiteral(".lock"); }

    bool held() const { return m_fd >= 0; }
    const QString &problem() const { return m_problem; }

private:
    int m_fd = -1;
    QString m_problem;
};

} // namespace backend
