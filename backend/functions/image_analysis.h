// The embedded image-labelling function: Russian words read from the picture (OCR with
// their confidences) and its dominant colours as Russian colour names. The reading runs
// on the analyser's own worker thread, within a time limit.
#pragma once

#include "backend/worker.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <chrono>
#include <memory>

#include <qcoro/qcorotask.h>

namespace backend::functions {

struct ImageLabel {
    QString text;
    double score = 0; // from 0 to 1
    QString locale;
    bool operator==(const ImageLabel &) const = default;
};

class ImageAnalyzer {
public:
    struct Options {
        // The longest the text reading of one picture may take.
        std::chrono::milliseconds timeLimit{20000};
        // Larger pictures are refused before they are decoded.
        int maxWidth = 4096;
        int maxHeight = 4096;
    };

    ImageAnalyzer();
    explicit ImageAnalyzer(Options options);
    ~ImageAnalyzer();
    ImageAnalyzer(const ImageAnalyzer &) = delete;
    ImageAnalyzer &operator=(const ImageAnalyzer &) = delete;

    // Applies to the readings that start from now on.
    void setTimeLimit(std::chrono::milliseconds limit) { m_options.timeLimit = limit; }

    // Whether this build can read pictures at all (built with the OCR libraries).
    static bool isBuiltWithOcr();

    // The labels of an encoded picture (JPEG, PNG, ...), best first; an empty list when
    // nothing in it is recognisable. Throws FunctionsError "invalid-argument" (not a
    // picture, too large), "deadline-exceeded" (over the time limit) or "unavailable"
    // (no OCR engine or no Russian data on this computer).
    QCoro::Task<QList<ImageLabel>> analyze(QByteArray encoded);

    static ImageAnalyzer &shared();

private:
    struct Engine;
    // Ends the shared analyzer's engine (an exit handler).
    static void endSharedEngine();

    Options m_options;
    std::unique_ptr<Engine> m_engine; // used on the worker thread only
    Worker m_worker;
};

// The callable's body: {"image": Base64 text} -> {"labels": [{"text", "score", "locale"}]}.
QCoro::Task<QVariant> analyzeImageCallable(ImageAnalyzer *analyzer, QVariantMap data);

} // namespace backend::functions
