/*
 * Holds an exclusive flock on its own small file, opened without following links and only if it is
 * a regular file of this user. The descriptor stays open while the lock is held, and the
 * destructor unlocks and closes it.
 */
#include "backend/file_lock.h"

#include <QFile>
#include <QThread>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace backend {

FileLock::FileLock(const QString &path, int waitMs)
{
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_problem = QStringLiteral("Cannot open the lock file %1.").arg(path);
        return;
    }
    // Polls without blocking every 5 ms. A 10000 ms wait gives up to 2001 tries, and any error but
    // EWOULDBLOCK or EINTR gives up at once.
    for (int waited = 0;; waited += 5) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
            return;
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        if (waited >= waitMs)
            break;
        QThread::msleep(5);
    }
    ::close(m_fd);
    m_fd = -1;
    m_problem = QStringLiteral("Another program holds %1: try again.").arg(path);
}

FileLock::~FileLock()
{
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
}

} // namespace backend
