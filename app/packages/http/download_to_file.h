// The one-shot GET whose body is written to a file. http(s) addresses are fetched with
// one request; the embedded storage's own download addresses through the storage
// plug-in's "downloadToFile"; any other address is never fetched. The file appears only
// complete: the body of a 2xx answer is written under a temporary name beside it and
// renamed once it has all arrived, and after any failure nothing is left at the path.
#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <stdexcept>

namespace engine { class BinaryMessenger; }

namespace http {

class DownloadException : public std::runtime_error {
public:
    enum class Kind {
        UnsupportedAddress, // neither http(s) nor the storage's own address
        Status,             // an answer other than 2xx
        Incomplete,         // the body ended before its announced length, or grew too large
        Network,            // no answer, a broken connection, a time-out
        Write,              // the file could not be written
        Refused,            // the storage refused (no such object, wrong token)
    };
    DownloadException(Kind kind, const QString &message, int status = 0);
    Kind kind() const { return m_kind; }
    int status() const { return m_status; }

private:
    Kind m_kind;
    int m_status;
};

struct DownloadSettings {
    std::chrono::milliseconds timeout{30000};
    qint64 maxBytes = 64LL * 1024 * 1024;
    // The messenger of the storage plug-in (the engine's when null).
    engine::BinaryMessenger *messenger = nullptr;
};

// The scheme of the embedded storage's download addresses.
inline constexpr const char *kStorageScheme = "lumivar-storage";

// A download address of the embedded storage: lumivar-storage://<our bucket>/o/...
bool isStorageAddress(const QString &url);
// http(s) with a host, or the storage's own address.
bool isFetchableAddress(const QString &url);
// The bucket the storage addresses must name (the built-in options' storageBucket).
void setStorageBucket(const QString &bucket);

// Fetches the address into the file; gives the number of bytes written. Throws
// DownloadException.
QCoro::Task<qint64> getToFile(QString url, QString filePath, DownloadSettings settings = {});

} // namespace http
