/*
 * Downloads an address into a file by one of two routes that getToFile picks. Storage addresses
 * naming the configured bucket go to the storage plug-in; http(s) addresses are fetched by
 * fetchHttp on a per-thread QNetworkAccessManager. The bucket comes from setStorageBucket, or else
 * is read once from the bundled options file. fetchHttp streams the body into a QSaveFile,
 * counting bytes against the size limit, and commits only after the status, error and announced
 * length all check out. Every failure is reported as a DownloadException with a Kind.
 */
#include "packages/http/download_to_file.h"

#include "engine/engine.h"
#include "packages/firebase_core/firebase.h"
#include "packages/firebase_storage/firebase_storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSaveFile>
#include <QThreadStorage>
#include <QUrl>

#include <qcoro/qcoronetworkreply.h>

#include <optional>

namespace http {

namespace {

// Unset until setStorageBucket or the first read. An empty string held here means there is no
// bucket, so no address counts as a storage address.
std::optional<QString> &bucketSetting()
{
    static std::optional<QString> bucket;
    return bucket;
}

QString storageBucket()
{
    std::optional<QString> &bucket = bucketSetting();
    // The file is read at most once. On failure an empty bucket is stored, so the read is not
    // retried and the warning appears once.
    if (!bucket) {
        try {
            bucket = firebase_core::FirebaseOptions::fromFile(engine::Engine::instance()->assetPath(QStringLiteral("firebase_options.json"))).storageBucket;
        } catch (const std::exception &e) {
            qWarning().noquote() << "no storage addresses are fetched:" << e.what();
            bucket = QString();
        }
    }
    return *bucket;
}

QNetworkAccessManager &network()
{
    // Each thread gets its own manager, created the first time that thread downloads.
    static QThreadStorage<QNetworkAccessManager *> managers;
    if (!managers.hasLocalData())
        managers.setLocalData(new QNetworkAccessManager);
    return *managers.localData();
}

DownloadException failure(DownloadException::Kind kind, const QString &message, int status = 0)
{
    return DownloadException(kind, message, status);
}

QCoro::Task<qint64> fetchHttp(QUrl url, QString filePath, DownloadSettings settings)
{
    QSaveFile file(filePath);
    // The parent directory is created first. If that fails, or the save file cannot be opened,
    // this is a Write failure and no request is sent.
    if (!QDir().mkpath(QFileInfo(filePath).absolutePath()) || !file.open(QIODevice::WriteOnly))
        throw failure(DownloadException::Kind::Write, QStringLiteral("Cannot write %1").arg(filePath));
    QNetworkRequest request(url);
    // Redirects may not leave http(s) nor go from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // The transfer time-out aborts the request when no data moves for that long. The wait below
    // allows one second more.
    request.setTransferTimeout(int(settings.timeout.count()));
    // The QPointer lets the code see whether the reply was destroyed during the wait.
    QPointer<QNetworkReply> reply = network().get(request);
    qint64 written = 0;
    bool tooLarge = false;
    bool writeFailed = false;
    // Each chunk is read even when it is ignored, so the reply's buffer drains. Once the body is
    // too large or a write has failed, later data is thrown away.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&, reply] {
        const QByteArray chunk = reply->readAll();
        if (tooLarge || writeFailed)
            return;
        // With maxBytes 100, written 90 and a chunk of 20, the total 110 exceeds the limit: the
        // transfer is aborted and the chunk is not written.
        if (written + chunk.size() > settings.maxBytes) {
            tooLarge = true;
            reply->abort();
            return;
        }
        if (file.write(chunk) != chunk.size())
            writeFailed = true;
        written += chunk.size();
    });
    // Waits at most the time-out plus one second, and ends sooner when the reply finishes.
    co_await qCoro(reply.data()).waitForFinished(settings.timeout + std::chrono::seconds(1));
    const auto done = [&] {
        if (reply)
            reply->deleteLater();
    };
    if (!reply)
        throw failure(DownloadException::Kind::Network, QStringLiteral("The download went away."));
    // Data left since the last readyRead is read here and checked against the same limits.
    const QByteArray rest = reply->readAll();
    if (!tooLarge && !writeFailed && !rest.isEmpty()) {
        if (written + rest.size() > settings.maxBytes)
            tooLarge = true;
        else if (file.write(rest) != rest.size())
            writeFailed = true;
        written += rest.size();
    }
    // The status is 0 when no HTTP answer arrived at all.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    // Everything needed is copied out before done() hands the reply to deleteLater.
    const bool finished = reply->isFinished();
    done();
    // Nothing is kept unless the whole body of a successful answer came: until commit()
    // the body lies under the save file's temporary name, dropped when it is cancelled.
    const auto drop = [&](DownloadException::Kind kind, const QString &why, int code = 0) {
        file.cancelWriting();
        return failure(kind, why, code);
    };
    // Size and write failures are checked first. The status comes before the network error,
    // because a 4xx or 5xx answer also sets the reply's error, and it should be reported as Status
    // with its code.
    if (tooLarge)
        throw drop(DownloadException::Kind::Incomplete, QStringLiteral("The recording is larger than %1 bytes.").arg(settings.maxBytes));
    if (writeFailed)
        throw drop(DownloadException::Kind::Write, QStringLiteral("Cannot write %1").arg(filePath));
    if (status != 0 && (status < 200 || status > 299))
        throw drop(DownloadException::Kind::Status, QStringLiteral("The server answered %1.").arg(status), status);
    // An unfinished reply means the wait ran out.
    if (!finished || error != QNetworkReply::NoError)
        throw drop(DownloadException::Kind::Network, errorText);
    if (status == 0)
        throw drop(DownloadException::Kind::Network, QStringLiteral("No answer."));
    // Checked only when the server announced a length, so an answer without Content-Length is
    // taken at whatever length arrived. With 1000 announced and 800 written, the message is "800
    // of 1000 bytes arrived."
    if (announced.isValid() && announced.toLongLong() != written)
        throw drop(DownloadException::Kind::Incomplete, QStringLiteral("%1 of %2 bytes arrived.").arg(written).arg(announced.toLongLong()));
    // commit moves the temporary file into place. If that fails, no data is left under either
    // name.
    if (!file.commit())
        throw failure(DownloadException::Kind::Write, QStringLiteral("Cannot write %1").arg(filePath));
    co_return written;
}

} // namespace

DownloadException::DownloadException(Kind kind, const QString &message, int status)
    : std::runtime_error(message.toStdString())
    , m_kind(kind)
    , m_status(status)
{
}

void setStorageBucket(const QString &bucket)
{
    bucketSetting() = bucket;
}

bool isStorageAddress(const QString &url)
{
    // StrictMode rejects malformed addresses, so they fail isValid below.
    const QUrl address(url, QUrl::StrictMode);
    const QString bucket = storageBucket();
    // The bucket is lowercased to match the host as parsed. The path must go beyond "/o/": "/o/"
    // alone has size 3 and fails, while "/o/a" passes.
    return address.isValid() && address.scheme() == QLatin1String(kStorageScheme) && !bucket.isEmpty() && address.host() == bucket.toLower()
        && address.path().startsWith(QLatin1String("/o/")) && address.path().size() > 3;
}

bool isFetchableAddress(const QString &url)
{
    const QUrl address(url, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    // For http(s), the scheme is compared ignoring case, and a host is required.
    if (address.isValid() && !address.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        return true;
    return isStorageAddress(url);
}

QCoro::Task<qint64> getToFile(QString url, QString filePath, DownloadSettings settings)
{
    // Storage addresses are tested first. Any address this test accepts skips the http route
    // below.
    if (isStorageAddress(url)) {
        // The storage writes through a temporary file of its own: a refusal leaves
        // whatever already lies at the path as it was.
        const firebase_storage::FirebaseStorage storage(settings.messenger);
        try {
            QCoro::Task<qint64> asking = storage.downloadToFile(std::move(url), std::move(filePath));
            const qint64 size = co_await std::move(asking);
            co_return size;
        } catch (const firebase_storage::FirebaseStorageException &e) {
            // Only "unavailable" counts as Network. Any other code from the storage counts as a
            // refusal.
            const DownloadException::Kind kind = e.code == QLatin1String("unavailable") ? DownloadException::Kind::Network : DownloadException::Kind::Refused;
            // Falls back to the code when the storage gave no message.
            throw failure(kind, e.message.isEmpty() ? e.code : e.message);
        }
    }
    if (!isFetchableAddress(url))
        throw failure(DownloadException::Kind::UnsupportedAddress, QStringLiteral("This address is not fetched: %1").arg(url));
    QCoro::Task<qint64> fetching = fetchHttp(QUrl(url, QUrl::StrictMode), std::move(filePath), settings);
    const qint64 size = co_await std::move(fetching);
    co_return size;
}

} // namespace http
