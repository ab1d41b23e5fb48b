#include "backend/functions/image_analysis.h"

#include "backend/functions/functions_service.h"

#include <QDebug>
#include <QHash>
#include <QMap>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#ifdef LUMIVAR_HAVE_OCR
#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>
#include <omp.h>
#endif

namespace backend::functions {
namespace {

const QString kRussian = QStringLiteral("ru");
// Words read with less confidence than this (in percent) are left out.
constexpr float kMinWordConfidence = 60.0f;
// A colour is a label when at least this share of the picture has it.
constexpr double kMinColourShare = 0.3;
// A colour says less about what was photographed than a word read from it: its score
// is its share scaled by this.
constexpr double kColourWeight = 0.8;
constexpr int kMaxColourLabels = 2;
constexpr int kMaxLabels = 10;
// The Base64 text of a picture larger than this is refused without being read.
constexpr qsizetype kMaxEncodedLength = 16 * 1024 * 1024;

FunctionsError unavailable()
{
    return FunctionsError(QStringLiteral("unavailable"), QStringLiteral("Image analysis is not available on this computer."));
}

[[maybe_unused]] FunctionsError notAPicture()
{
    return FunctionsError(QStringLiteral("invalid-argument"), QStringLiteral("The image could not be decoded."));
}

// The Russian name of a pixel's colour.
[[maybe_unused]] QString colourName(int r, int g, int b)
{
    const int high = std::max({r, g, b});
    const int low = std::min({r, g, b});
    const double value = high / 255.0;
    const double saturation = high == 0 ? 0 : double(high - low) / high;
    if (value < 0.2)
        return QStringLiteral("чёрный");
    if (saturation < 0.18) {
        if (value > 0.85)
            return QStringLiteral("белый");
        return value < 0.35 ? QStringLiteral("чёрный") : QStringLiteral("серый");
    }
    double hue;
    const double span = high - low;
    if (high == r)
        hue = 60.0 * std::fmod((g - b) / span + 6.0, 6.0);
    else if (high == g)
        hue = 60.0 * ((b - r) / span + 2.0);
    else
        hue = 60.0 * ((r - g) / span + 4.0);
    if (hue < 15 || hue >= 345) {
        if (saturation < 0.5 && value > 0.7)
            return QStringLiteral("розовый");
        return value < 0.45 ? QStringLiteral("коричневый") : QStringLiteral("красный");
    }
    if (hue < 45)
        return value < 0.6 ? QStringLiteral("коричневый") : QStringLiteral("оранжевый");
    if (hue < 70)
        return QStringLiteral("жёлтый");
    if (hue < 165)
        return QStringLiteral("зелёный");
    if (hue < 200)
        return QStringLiteral("голубой");
    if (hue < 255)
        return QStringLiteral("синий");
    if (hue < 290)
        return QStringLiteral("фиолетовый");
    return QStringLiteral("розовый");
}

// A word as read, without the punctuation around it and lower-cased; empty when it is
// not a Russian word of at least two letters.
[[maybe_unused]] QString russianWord(const QString &read)
{
    qsizetype from = 0, to = read.size();
    while (from < to && !read.at(from).isLetter())
        ++from;
    while (to > from && !read.at(to - 1).isLetter())
        --to;
    const QString word = read.mid(from, to - from).toLower();
    int letters = 0;
    for (const QChar c : word) {
        const char16_t u = c.unicode();
        const bool cyrillic = (u >= 0x0430 && u <= 0x044F) || u == 0x0451;
        if (cyrillic)
            ++letters;
        else if (u != u'-')
            return {};
    }
    return letters >= 2 ? word : QString();
}

[[maybe_unused]] double rounded(double score)
{
    return std::round(score * 1000.0) / 1000.0;
}

} // namespace

#ifdef LUMIVAR_HAVE_OCR

struct ImageAnalyzer::Engine {
    tesseract::TessBaseAPI api;
    bool ready = false;
    bool tried = false;
    bool endsAtExit = false; // the shared analyzer's (see ImageAnalyzer::shared())

    bool start()
    {
        if (!tried) {
            tried = true;
            setMsgSeverity(L_SEVERITY_NONE);
            // No parallel regions on this thread: on a busy machine the reader's own
            // threads spend seconds waiting on each other for a picture read in 0.1 s.
            omp_set_max_active_levels(0);
            omp_set_num_threads(1);
            // The data folder of the Debian package (or TESSDATA_PREFIX).
            ready = api.Init(nullptr, "rus", tesseract::OEM_DEFAULT) == 0;
            if (ready) {
                api.SetVariable("debug_file", "/dev/null");
                api.SetPageSegMode(tesseract::PSM_AUTO);
                // Registered after Init, which made Tesseract's process-wide cache of word
                // lists: the handler runs before that cache is destroyed.
                if (endsAtExit)
                    std::atexit(&ImageAnalyzer::endSharedEngine);
            } else {
                qWarning().noquote() << "image analysis: no OCR data for Russian";
            }
        }
        return ready;
    }
};

namespace {

struct PixDeleter {
    void operator()(PIX *pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<PIX, PixDeleter>;

QList<ImageLabel> colourLabels(PIX *rgb)
{
    const int w = int(pixGetWidth(rgb)), h = int(pixGetHeight(rgb));
    const int step = std::max(1, int(std::sqrt(double(w) * h / 20000.0)));
    QHash<QString, int> counts;
    int total = 0;
    const l_uint32 *data = pixGetData(rgb);
    const int wpl = int(pixGetWpl(rgb));
    for (int y = 0; y < h; y += step) {
        const l_uint32 *line = data + qsizetype(y) * wpl;
        for (int x = 0; x < w; x += step) {
            l_int32 r, g, b;
            extractRGBValues(line[x], &r, &g, &b);
            ++counts[colourName(r, g, b)];
            ++total;
        }
    }
    QList<ImageLabel> labels;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double share = double(it.value()) / total;
        if (share >= kMinColourShare)
            labels.append({it.key(), rounded(share * kColourWeight), kRussian});
    }
    std::sort(labels.begin(), labels.end(), [](const ImageLabel &a, const ImageLabel &b) { return a.score > b.score || (a.score == b.score && a.text < b.text); });
    return labels.mid(0, kMaxColourLabels);
}

} // namespace

bool ImageAnalyzer::isBuiltWithOcr()
{
    return true;
}

QCoro::Task<QList<ImageLabel>> ImageAnalyzer::analyze(QByteArray encoded)
{
    const Options options = m_options;
    Engine *engine = m_engine.get();
    auto job = [engine, options, encoded = std::move(encoded)]() -> QList<ImageLabel> {
        const auto *bytes = reinterpret_cast<const l_uint8 *>(encoded.constData());
        l_int32 format = 0, w = 0, h = 0, bps = 0, spp = 0, colormap = 0;
        if (encoded.isEmpty() || pixReadHeaderMem(bytes, size_t(encoded.size()), &format, &w, &h, &bps, &spp, &colormap) != 0)
            throw notAPicture();
        if (w <= 0 || h <= 0 || w > options.maxWidth || h > options.maxHeight)
            throw FunctionsError(QStringLiteral("invalid-argument"),
                                 QStringLiteral("The image is too large: at most %1 by %2 pixels.").arg(options.maxWidth).arg(options.maxHeight));
        if (!engine->start())
            throw unavailable();
        PixPtr pix(pixReadMem(bytes, size_t(encoded.size())));
        if (!pix)
            throw notAPicture();
        PixPtr rgb(pixConvertTo32(pix.get()));
        if (!rgb)
            throw notAPicture();

        QList<ImageLabel> words;
        engine->api.SetImage(rgb.get());
        engine->api.SetSourceResolution(300);
        tesseract::ETEXT_DESC monitor;
        monitor.set_deadline_msecs(int32_t(options.timeLimit.count()));
        const int status = engine->api.Recognize(&monitor);
        if (monitor.deadline_exceeded()) {
            engine->api.Clear();
            throw FunctionsError(QStringLiteral("deadline-exceeded"), QStringLiteral("The image analysis took too long."));
        }
        if (status == 0) {
            std::unique_ptr<tesseract::ResultIterator> it(engine->api.GetIterator());
            if (it) {
                do {
                    std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
                    if (!text)
                        continue;
                    const float confidence = it->Confidence(tesseract::RIL_WORD);
                    const QString word = russianWord(QString::fromUtf8(text.get()));
                    if (confidence >= kMinWordConfidence && !word.isEmpty())
                        words.append({word, rounded(confidence / 100.0), kRussian});
                } while (it->Next(tesseract::RIL_WORD));
            }
        }
        engine->api.Clear();

        // One label per text, with its best score; the best first.
        QList<ImageLabel> labels;
        for (const ImageLabel &label : words + colourLabels(rgb.get())) {
            auto same = std::find_if(labels.begin(), labels.end(), [&](const ImageLabel &l) { return l.text == label.text; });
            if (same == labels.end())
                labels.append(label);
            else if (label.score > same->score)
                same->score = label.score;
        }
        std::stable_sort(labels.begin(), labels.end(), [](const ImageLabel &a, const ImageLabel &b) { return a.score > b.score; });
        return labels.mid(0, kMaxLabels);
    };
    QCoro::Task<QList<ImageLabel>> task = m_worker.run(std::move(job));
    QList<ImageLabel> labels = co_await std::move(task);
    co_return labels;
}

#else

struct ImageAnalyzer::Engine {
    bool endsAtExit = false;
};

bool ImageAnalyzer::isBuiltWithOcr()
{
    return false;
}

QCoro::Task<QList<ImageLabel>> ImageAnalyzer::analyze(QByteArray)
{
    throw unavailable();
    co_return {};
}

#endif

ImageAnalyzer::ImageAnalyzer()
    : ImageAnalyzer(Options{})
{
}

ImageAnalyzer::ImageAnalyzer(Options options)
    : m_options(options)
    , m_engine(std::make_unique<Engine>())
{
}

ImageAnalyzer::~ImageAnalyzer()
{
    // The engine was made ready on the worker thread: it is ended there too.
    m_worker.runBlocking([this] { m_engine.reset(); });
}

ImageAnalyzer &ImageAnalyzer::shared()
{
    // Made before the engine first starts, so destroyed only after Tesseract's own cache of
    // word lists, which would then find the engine still holding its lists and keep them:
    // this analyzer's engine ends at exit instead, before that cache goes.
    static ImageAnalyzer &analyzer = []() -> ImageAnalyzer & {
        static ImageAnalyzer made;
        made.m_engine->endsAtExit = true;
        return made;
    }();
    return analyzer;
}

void ImageAnalyzer::endSharedEngine()
{
    ImageAnalyzer &analyzer = shared();
    analyzer.m_worker.runBlocking([&analyzer] { analyzer.m_engine.reset(); });
}

QCoro::Task<QVariant> analyzeImageCallable(ImageAnalyzer *analyzer, QVariantMap data)
{
    const QVariant image = data.value(QStringLiteral("image"));
    if (image.typeId() != QMetaType::QString || image.toString().isEmpty())
        throw FunctionsError(QStringLiteral("invalid-argument"), QStringLiteral("\"image\" must be the picture as Base64 text."));
    if (image.toString().size() > kMaxEncodedLength)
        throw FunctionsError(QStringLiteral("invalid-argument"), QStringLiteral("The image is too large."));
    const auto decoded = QByteArray::fromBase64Encoding(image.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw FunctionsError(QStringLiteral("invalid-argument"), QStringLiteral("\"image\" is not valid Base64 text."));
    QCoro::Task<QList<ImageLabel>> analysis = analyzer->analyze(*decoded);
    const QList<ImageLabel> labels = co_await std::move(analysis);
    QVariantList list;
    for (const ImageLabel &label : labels)
        list.append(QVariantMap{{QStringLiteral("text"), label.text}, {QStringLiteral("score"), label.score}, {QStringLiteral("locale"), label.locale}});
    co_return QVariantMap{{QStringLiteral("labels"), list}};
}

} // namespace backend::functions
