// The embedded image-labelling function over pictures drawn here: printed words read
// back with their confidence, dominant colours named in Russian, nothing for noise;
// refused payloads, signed-out callers and the time limit.
#include "backend/accounts/account_service.h"
#include "backend/accounts/backend_settings.h"
#include "backend/documents/document_store.h"
#include "backend/functions/functions_service.h"
#include "backend/functions/image_analysis.h"
#include "tests/support/scan_pictures.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using backend::documents::Caller;
using backend::functions::FunctionsError;
using backend::functions::FunctionsService;
using backend::functions::ImageAnalyzer;
using testing_support::run;

// Lets googletest print a QString in failure messages as quoted text, converted with toStdString,
// instead of as raw bytes.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Passed as the region on every call to the function in these tests.
const QString kImageRegion = QStringLiteral("europe-west1");

class ImageAnalysis : public ::testing::Test {
protected:
    // Members are built in declaration order, so m_dir exists before the store and accounts take
    // paths inside it. m_functions gets pointers to m_store and m_accounts, which are declared
    // earlier and so are destroyed after it.
    ImageAnalysis()
        : m_store(m_dir.filePath(QStringLiteral("documents.sqlite")))
        , m_accounts(m_dir.filePath(QStringLiteral("accounts")), backend::backendSettingsPath(m_dir.path()))
        , m_functions(&m_store, &m_accounts)
    {
    }

    // The steps run in order: create a local account, get an identity assertion for it from the
    // Google provider, then sign in with that assertion's id token. caller() is read only after
    // sign-in and dereferenced without a check, so it relies on sign-in having set a current
    // caller.
    Caller signIn()
    {
        const auto account = run(m_accounts.createLocalAccount(QStringLiteral("Malika"), QStringLiteral("malika@example.org")));
        const auto assertion = run(m_accounts.assertIdentity(account.id, QString(backend::accounts::kGoogleProvider), QString()));
        backend::accounts::Credential credential{QString(backend::accounts::kGoogleProvider), assertion.idToken, {}, {}};
        run(m_accounts.signInWithCredential(credential));
        return backend::functions::callerOf(*m_accounts.caller());
    }

    QVariant analyze(const QVariant &image, const std::optional<Caller> &caller)
    {
        // The picture goes under the key "image". A nullopt caller makes an unsigned call. run
        // waits for the reply, and a failure reaches errorCode as a FunctionsError.
        return run(m_functions.call(kImageRegion, QStringLiteral("analyzeImageCallable"), QVariantMap{{QStringLiteral("image"), image}}, caller));
    }

    // "text score" per label, in the order given.
    static QStringList labelsOf(const QVariant &reply)
    {
        QStringList out;
        for (const QVariant &label : reply.toMap().value(QStringLiteral("labels")).toList()) {
            const QVariantMap map = label.toMap();
            out << map.value(QStringLiteral("text")).toString();
            // Every label must have locale "ru" and a score in (0, 1]. The checks run once per
            // label, so an empty label list passes with no checks at all.
            EXPECT_EQ(map.value(QStringLiteral("locale")).toString(), QStringLiteral("ru"));
            const double score = map.value(QStringLiteral("score")).toDouble();
            EXPECT_GT(score, 0.0);
            EXPECT_LE(score, 1.0);
        }
        return out;
    }

    // Base64 output is plain ASCII, so reading it back as Latin-1 keeps it unchanged. The format
    // defaults to JPEG.
    static QString base64(const QImage &image, const char *format = "JPEG") { return QString::fromLatin1(scan_pictures::encode(image, format).toBase64()); }

    QTemporaryDir m_dir;
    backend::documents::DocumentStore m_store;
    backend::accounts::AccountService m_accounts;
    FunctionsService m_functions;
};

// Only a FunctionsError is caught here; any other exception still escapes. A call that returns
// normally gives "(no error)", so a failed expectation shows that no error was raised.
QString errorCode(const std::function<void()> &call)
{
    try {
        call();
    } catch (const FunctionsError &e) {
        return e.code();
    }
    return QStringLiteral("(no error)");
}

TEST_F(ImageAnalysis, LabelsComeFromWhatThePictureHolds)
{
    const Caller caller = signIn();
    // A build without OCR must still answer "unavailable" for a signed-in caller before the test
    // is skipped.
    if (!ImageAnalyzer::isBuiltWithOcr()) {
        EXPECT_EQ(errorCode([&] { analyze(base64(scan_pictures::plain(Qt::red)), caller); }), QStringLiteral("unavailable"));
        GTEST_SKIP() << "built without the OCR libraries";
    }
    const struct {
        const char *name;
        QImage picture;
        const char *format;
        QStringList labels;
    } cases[] = {
        {"a printed word on white", scan_pictures::printedWord(QStringLiteral("яблоко")), "JPEG", {"яблоко", "белый"}},
        {"two words, capitals and a full stop", scan_pictures::printedWord(QStringLiteral("Красная книга."), {900, 320}), "PNG", {"белый", "красная", "книга"}},
        {"plain red", scan_pictures::plain(QColor(220, 20, 30)), "JPEG", {"красный"}},
        {"plain blue", scan_pictures::plain(QColor(30, 60, 200)), "PNG", {"синий"}},
        {"half yellow, half green", [] {
             QImage image = scan_pictures::plain(QColor(240, 220, 20));
             // Paints the left half green and leaves the right half yellow. With a width of 800,
             // columns 0 to 399 become green.
             QPainter(&image).fillRect(0, 0, image.width() / 2, image.height(), QColor(20, 160, 40));
             return image;
         }(), "PNG", {"жёлтый", "зелёный"}},
        {"noise", scan_pictures::noise(), "PNG", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList labels = labelsOf(analyze(base64(c.picture, c.format), caller));
        QStringList expected = c.labels;
        // Only the printed-word case checks order: the word read comes first, then the background
        // colour. The other cases are sorted because colour order is not part of what is checked.
        // The two-word case also expects lowercase words with no full stop.
        if (QByteArray(c.name).startsWith("a printed")) {
            // The word read is the best label.
            EXPECT_EQ(labels, expected);
            continue;
        }
        labels.sort();
        expected.sort();
        EXPECT_EQ(labels, expected);
    }
}

TEST_F(ImageAnalysis, AWordReadWellScoresItsConfidence)
{
    if (!ImageAnalyzer::isBuiltWithOcr())
        GTEST_SKIP() << "built without the OCR libraries";
    const QVariantList labels = analyze(base64(scan_pictures::printedWord(QStringLiteral("собака"))), signIn()).toMap().value(QStringLiteral("labels")).toList();
    ASSERT_FALSE(labels.isEmpty());
    const QVariantMap word = labels.first().toMap();
    EXPECT_EQ(word.value(QStringLiteral("text")).toString(), QStringLiteral("собака"));
    // The score must be at least 0.6 but below 1, so the reader's confidence is passed on rather
    // than fixed at 1.
    EXPECT_GE(word.value(QStringLiteral("score")).toDouble(), 0.6);
    EXPECT_LT(word.value(QStringLiteral("score")).toDouble(), 1.0);
}

TEST_F(ImageAnalysis, RefusesWhatIsNotAPictureAndCallersWhoAreNotSignedIn)
{
    const QString red = base64(scan_pictures::plain(Qt::red));
    // Checked before anyone signs in: with no caller, the request is refused even though the
    // picture is valid.
    EXPECT_EQ(errorCode([&] { analyze(red, std::nullopt); }), QStringLiteral("unauthenticated"));
    const Caller caller = signIn();
    const struct {
        const char *name;
        QVariant image;
    } bad[] = {
        {"no image", QVariant()},
        {"a number", 12},
        {"empty text", QString()},
        {"not Base64", QStringLiteral("это не картинка")},
        {"Base64 of a text", QString::fromLatin1(QByteArray("just some words").toBase64())},
        {"a cut-off JPEG", QString::fromLatin1(scan_pictures::encode(scan_pictures::plain(Qt::red)).left(40).toBase64())},
        {"too wide", base64(scan_pictures::plain(Qt::red, {5000, 4}), "PNG")},
    };
    // Each bad payload must fail with invalid-argument, including the 5000×4 PNG, which is a valid
    // picture.
    for (const auto &b : bad) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(errorCode([&] { analyze(b.image, caller); }), QStringLiteral("invalid-argument"));
    }
    const QVariantMap noImage = {{QStringLiteral("picture"), red}};
    // A request whose picture sits under "picture" instead of "image" is rejected the same way.
    EXPECT_EQ(errorCode([&] { run(m_functions.call(kImageRegion, QStringLiteral("analyzeImageCallable"), noImage, caller)); }), QStringLiteral("invalid-argument"));
}

TEST(ImageAnalyzerLimits, AReadingOverItsTimeLimitEndsAndTheNextOneStillWorks)
{
    if (!ImageAnalyzer::isBuiltWithOcr())
        GTEST_SKIP() << "built without the OCR libraries";
    // A limit of 1 ms against a large page: the line is repeated 12 times, giving 36 words.
    ImageAnalyzer analyzer(ImageAnalyzer::Options{std::chrono::milliseconds(1)});
    QString page;
    for (int i = 0; i < 12; ++i)
        page += QStringLiteral("яблоко собака дом ");
    const QByteArray text = scan_pictures::encode(scan_pictures::printedWord(page, {1000, 600}, 36), "PNG");
    EXPECT_EQ(errorCode([&] { run(analyzer.analyze(text)); }), QStringLiteral("deadline-exceeded"));
    // The reader is left ready for the next picture.
    analyzer.setTimeLimit(std::chrono::seconds(60));
    const auto labels = run(analyzer.analyze(text));
    ASSERT_FALSE(labels.isEmpty());
    QStringList texts;
    for (const auto &label : labels)
        texts << label.text;
    EXPECT_TRUE(texts.contains(QStringLiteral("яблоко"))) << texts.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("собака"))) << texts.join(QLatin1Char(' ')).toStdString();
}

} // namespace
