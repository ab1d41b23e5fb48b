// The scanner's image analysis: the photograph shrunk to at most 1024 pixels on its
// longer side, encoded as JPEG of quality 80 in Base64, and labelled by the callable
// "analyzeImageCallable" of region "europe-west1". Every failure is a VisionApiException.
#pragma once

#include "lib/object_scanner/models/vision_label.h"
#include "packages/cloud_functions/cloud_functions.h"

#include <QList>
#include <QSize>
#include <QString>
#include <stdexcept>

#include <qcoro/qcorotask.h>

class VisionApiException : public std::runtime_error {
public:
    VisionApiException(QString message, int code)
        : std::runtime_error(message.toStdString())
        , message(std::move(message))
        , code(code)
    {
    }
    QString message;
    int code; // 404, 408, 400, 500, or 0 without a status
    // "VisionApiException: " + message + " (code: " + code + ")".
    QString toString() const { return QStringLiteral("VisionApiException: %1 (code: %2)").arg(message).arg(code); }
};

class VisionApiService {
public:
    static constexpr int kMaxSide = 1024;
    static constexpr int kJpegQuality = 80;
    // Pictures that would take more memory than this to decode are refused.
    static constexpr int kAllocationLimitMb = 256;

    // The callable's time-out is 60 seconds unless the options say otherwise.
    explicit VisionApiService(cloud_functions::HttpsCallableOptions options = {});

    const cloud_functions::HttpsCallable &callable() const { return m_callable; }

    QCoro::Task<QList<VisionLabel>> analyzeImage(QString imagePath);
    // The Base64 text of the photograph as JPEG, shrunk when larger than kMaxSide;
    // decoded off the user-interface thread.
    QCoro::Task<QString> _compressAndEncodeImage(QString imagePath);

    // The size a picture of this size is sent at.
    static QSize targetSize(QSize size);

private:
    cloud_functions::HttpsCallable m_callable;
};
