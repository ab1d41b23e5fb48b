// The accounts service's signing key lives in a file of its own ("signing.key" in the
// accounts folder), made once and never replaced or written again: no save of another
// file carries it, so no link or backup of one does, and the storage can tell the key
// file by its identity (device and inode) as well as the key by its bytes.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <sys/stat.h>

namespace backend::accounts {

// The accounts folder of a data folder.
QString accountsDirectoryOf(const QString &dataDirectory);
// The key file of an accounts folder.
QString signingKeyPath(const QString &accountsDirectory);

// The key of the file; made (by one process only, the others read it) when there is
// none. A damaged key file is set aside and a new key made. Throws std::runtime_error
// when no key file can be read or made.
QByteArray loadOrCreateSigningKey(const QString &accountsDirectory);

// What a file that must not leave the program is checked against: the key file's
// identity and the key in each spelling it could be copied in.
class SecretMatcher {
public:
    // Over the key file of this data folder; matches nothing while there is none.
    explicit SecretMatcher(const QString &dataDirectory);

    // Whether the file with this status is the key file under another name.
    bool isKeyFile(const struct stat &file) const;
    // Whether the bytes hold the key in any spelling. For a file read in pieces, pass
    // each piece with the last `overlap()` bytes of the pieces before it.
    bool holdsKey(const QByteArray &bytes) const;
    qsizetype overlap() const { return m_longest > 0 ? m_longest - 1 : 0; }
    // Reads the open file from its start to its end and looks for the key.
    bool fileHoldsKey(int fd) const;

private:
    bool m_haveKeyFile = false;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    QList<QByteArray> m_spellings;
    qsizetype m_longest = 0;
};

} // namespace backend::accounts
