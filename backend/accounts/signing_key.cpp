/*
 * Reads the accounts service's signing key and makes it when needed, and builds a matcher that
 * knows the key file by its device and inode and the key by its encodings. loadOrCreateSigningKey
 * reads the file through readKeyFile and writes a new key only when none is usable, publishing it
 * by hard link so that competing processes end up with one key. SecretMatcher reads the same file
 * once, when it is built, and keeps the spellings it then looks for in byte buffers and open
 * files.
 */
#include "backend/accounts/signing_key.h"

#include "backend/damaged_files.h"
#include "engine/data_directory.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace backend::accounts {
namespace {

// 32 bytes make a 44-character base64 line, plus a newline 45 bytes, well under the 1024-byte read
// limit below.
constexpr int kKeyBytes = 32;

// The key of the file, or nothing when it holds none.
QByteArray readKeyFile(const QString &path, struct stat *status = nullptr)
{
    // O_NOFOLLOW makes a symbolic link at the key's path fail to open, so it reads as no key.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat st {};
    QByteArray text;
    // Only a regular file owned by the running user and under 1024 bytes is read, in a single
    // read; anything else leaves the text empty and so gives no key.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() && st.st_size < 1024) {
        char buffer[1024];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            text = QByteArray(buffer, int(n));
    }
    ::close(fd);
    if (status)
        *status = st;
    const QByteArray key = QByteArray::fromBase64(text.trimmed());
    // Fewer than 32 decoded bytes, an empty or non-base64 file among them, count as no key, which
    // the caller treats like a missing file.
    return key.size() >= kKeyBytes ? key : QByteArray();
}

} // namespace

QString accountsDirectoryOf(const QString &dataDirectory)
{
    return QDir(dataDirectory).filePath(QStringLiteral("accounts"));
}

QString signingKeyPath(const QString &accountsDirectory)
{
    return QDir(accountsDirectory).filePath(QStringLiteral("signing.key"));
}

QByteArray loadOrCreateSigningKey(const QString &accountsDirectory)
{
    const QString path = signingKeyPath(accountsDirectory);
    // Another round follows a lost race or a damaged file set aside, where the next read or write
    // usually succeeds; after three rounds it gives up.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (const QByteArray key = readKeyFile(path); !key.isEmpty())
            return key;
        if (!engine::ensurePrivateDirectory(accountsDirectory))
            throw std::runtime_error("cannot create the accounts folder");
        QByteArray key(kKeyBytes, Qt::Uninitialized);
        QRandomGenerator::system()->generate(key.begin(), key.end());
        // Made whole under another name, then linked to its own: the key file never exists
        // half written, and when two processes make one at once only the first link counts.
        const QString made = path + QStringLiteral(".new-") + QString::number(::getpid());
        // The process id keeps two processes' working names apart; a leftover with this pid from
        // an earlier run is unlinked first so that O_EXCL does not fail on it.
        const QByteArray madeName = QFile::encodeName(made);
        ::unlink(madeName.constData());
        const int fd = ::open(madeName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            throw std::runtime_error("cannot write the signing key");
        const QByteArray text = key.toBase64() + '\n';
        const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size() && ::fsync(fd) == 0;
        ::close(fd);
        const bool linked = written && ::link(madeName.constData(), QFile::encodeName(path).constData()) == 0;
        // errno is saved before the unlink below can change it; when the write failed no link was
        // tried, and the check below throws on !written instead.
        const int linkError = errno;
        ::unlink(madeName.constData());
        if (linked)
            return key;
        if (!written || linkError != EEXIST)
            throw std::runtime_error("cannot write the signing key");
        // Another process made one first, or a damaged one is in the way.
        if (readKeyFile(path).isEmpty()) {
            struct stat st {};
            if (::lstat(QFile::encodeName(path).constData(), &st) == 0) {
                // A path that exists but yields no key (another owner, too short, a link) is moved
                // aside so that the next round can link a fresh key there.
                const QString keptAs = setAside(path);
                reportSetAside(kAccountsStore, path, keptAs);
            }
        }
    }
    throw std::runtime_error("cannot make the signing key");
}

SecretMatcher::SecretMatcher(const QString &dataDirectory)
{
    struct stat st {};
    const QByteArray key = readKeyFile(signingKeyPath(accountsDirectoryOf(dataDirectory)), &st);
    if (key.isEmpty())
        return;
    m_haveKeyFile = true;
    m_device = st.st_dev;
    m_inode = st.st_ino;
    const QByteArray base64 = key.toBase64();
    const QByteArray base64Url = key.toBase64(QByteArray::Base64UrlEncoding);
    // Each encoding a copy of the key might take: raw, base64 and base64url each padded and
    // unpadded, base64 with escaped slashes, and hex in both cases.
    m_spellings = {key,
                   base64,
                   key.toBase64(QByteArray::OmitTrailingEquals),
                   base64Url,
                   key.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals),
                   QByteArray(base64).replace('/', QByteArrayLiteral("\\/")), // as some JSON writers escape it
                   key.toHex(),
                   key.toHex().toUpper()};
    for (const QByteArray &s : std::as_const(m_spellings))
        m_longest = std::max(m_longest, s.size());
}

bool SecretMatcher::isKeyFile(const struct stat &file) const
{
    // Device and inode together identify the file itself, so a hard link to it under any name
    // matches.
    return m_haveKeyFile && file.st_dev == m_device && file.st_ino == m_inode;
}

bool SecretMatcher::holdsKey(const QByteArray &bytes) const
{
    for (const QByteArray &s : m_spellings)
        if (bytes.contains(s))
            return true;
    return false;
}

bool SecretMatcher::fileHoldsKey(int fd) const
{
    if (m_spellings.isEmpty())
        return false;
    char buffer[64 * 1024];
    QByteArray window;
    // pread from offset 0 leaves the descriptor's own offset as it was; each 64 KiB piece is
    // searched with the last overlap() bytes kept from before it, so a spelling cut across two
    // pieces is still found. EINTR is retried; any other error, or the end of the file, gives
    // false.
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        window.append(buffer, n);
        if (holdsKey(window))
            return true;
        window = window.right(overlap());
    }
}

} // namespace backend::accounts
