/*
 * Turns a photograph on disk into a list of labels from a remote callable. On a worker thread the
 * file is read, decoded with its orientation applied, shrunk to targetSize, and re-encoded as
 * JPEG, then as Base64. The Base64 text is sent as the request's "image" field, and each item of
 * the reply's "labels" list goes through VisionLabel::fromJson. Callable errors and other standard
 * exceptions are rethrown as VisionApiException with a status-like code.
 */
#include "lib/object_scanner/services/vision_api_service.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <optional>

namespace {

const QString kRegion = QStringLiteral("europe-west1");
const QString kName = QStringLiteral("analyzeImageCallable");

// The JPEG bytes of the picture at the path, or nothing when it does not decode.
std::optional<QByteArray> encodeForAnalysis(const QString &path)
{
    // Any failure here, whether an unreadable file, a failed decode or a failed encode, gives
    // nullopt; the caller turns every one of them into the same "Failed to decode image" error.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Caps the decoder's memory in megabytes, so a very large picture fails to decode instead of
    // being allocated.
    reader.setAllocationLimit(VisionApiService::kAllocationLimitMb);
    // Rotates the pixels as the file's orientation metadata says, before the size is computed.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    const QSize target = VisionApiService::targetSize(image.size());
    if (target != image.size())
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray jpeg;
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(VisionApiService::kJpegQuality);
    if (!writer.write(image))
        return std::nullopt;
    return jpeg;
}

} // namespace

VisionApiService::VisionApiService(cloud_functions::HttpsCallableOptions options)
    : m_callable(cloud_functions::FirebaseFunctions::instanceFor(kRegion).httpsCallable(kName, options))
{
}

QSize VisionApiService::targetSize(QSize size)
{
    // Example: 4000×3000 becomes 1024 × qRound(3000·1024/4000) = 1024×768, 3000×4000 becomes
    // 768×1024, and 1000×800 stays as it is. std::max keeps a very thin picture at least one pixel
    // across.
    const int w = size.width(), h = size.height();
    if (w <= kMaxSide && h <= kMaxSide)
        return size;
    // The longer side becomes 1024: the width when the height is smaller, else the
    // height (a square goes by its height).
    if (h < w)
        return QSize(kMaxSide, std::max(1, qRound(double(h) * kMaxSide / w)));
    return QSize(std::max(1, qRound(double(w) * kMaxSide / h)), kMaxSide);
}

QCoro::Task<QString> VisionApiService::_compressAndEncodeImage(QString imagePath)
{
    // Decodes on the global thread pool, so the calling thread is not blocked by large images.
    QFuture<std::optional<QByteArray>> encoding = QtConcurrent::run(encodeForAnalysis, imagePath);
    const std::optional<QByteArray> jpeg = co_await encoding;
    if (!jpeg)
        throw VisionApiException(QStringLiteral("Failed to decode image"), 0);
    // Base64 output is plain ASCII, so the Latin-1 conversion loses nothing.
    co_return QString::fromLatin1(jpeg->toBase64());
}

QCoro::Task<QList<VisionLabel>> VisionApiService::analyzeImage(QString imagePath)
{
    try {
        QCoro::Task<QString> encoding = _compressAndEncodeImage(imagePath);
        const QString base64 = co_await std::move(encoding);
        QVariantMap request{{QStringLiteral("image"), base64}};
        QCoro::Task<cloud_functions::HttpsCallableResult> calling = m_callable.call(request);
        const cloud_functions::HttpsCallableResult result = co_await std::move(calling);
        // A reply with no "labels" key, or a null one, gives an empty list rather than an error.
        const QVariant labels = result.data.toMap().value(QStringLiteral("labels"));
        QList<VisionLabel> out;
        if (!labels.isValid() || labels.isNull())
            co_return out;
        for (const QVariant &label : labels.toList())
            out.append(VisionLabel::fromJson(label.toMap()));
        co_return out;
    } catch (const cloud_functions::FirebaseFunctionsException &e) {
        qDebug().noquote() << QStringLiteral("FirebaseFunctionsException: code=%1, message=%2, details=%3")
                                  .arg(e.code, e.message, e.details.toString());
        // Maps callable error codes to HTTP-like numbers: not-found 404, deadline-exceeded or
        // unavailable 408, invalid-argument 400 (keeping the server's message when there is one),
        // and anything else 500.
        const QString &code = e.code;
        if (code == QLatin1String("not-found"))
            throw VisionApiException(QStringLiteral("Function not found. Check deployment: analyzeImageCallable in europe-west1"), 404);
        if (code == QLatin1String("deadline-exceeded") || code == QLatin1String("unavailable"))
            throw VisionApiException(QStringLiteral("Connection timeout. Please try again."), 408);
        if (code == QLatin1String("invalid-argument"))
            throw VisionApiException(e.message.isEmpty() ? QStringLiteral("Invalid image data") : e.message, 400);
        throw VisionApiException(QStringLiteral("Error: %1 - %2").arg(code, e.message.isEmpty() ? QStringLiteral("Failed to analyze image") : e.message), 500);
    } catch (const VisionApiException &e) {
        qDebug().noquote() << "Vision API error:" << e.toString();
        throw;
    } catch (const std::exception &e) {
        qDebug().noquote() << "Vision API error:" << e.what();
        throw VisionApiException(QStringLiteral("Failed to analyze image: ") + QString::fromUtf8(e.what()), 0);
    }
}
