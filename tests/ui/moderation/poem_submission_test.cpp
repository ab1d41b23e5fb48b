// The poem submission sheet over the embedded back end: the document it writes, the
// recording it uploads through the storage, the size limit, the files it refuses before
// sending, and what the user sees when something fails.
#include "backend/storage/storage_service.h"
#include "backend/documents/document_value.h"
#include "lib/poems/poem_submission/audio_file_check.h"
#include "packages/cloud_firestore/cloud_firestore.h"
#include "lib/poems/poem_submission/poem_submission_bottomsheet.h"
#include "packages/rounded_loading_button/rounded_loading_button.h"
#include "plugins/channel_names.h"
#include "plugins/file_picker/file_picker_plugin.h"
#include "tests/ui/focus_ring.h"
#include "tests/ui/moderation/moderation_root.h"
#include "tests/unit/repositories/repository_test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QToolButton>

using namespace moderation_test;
using testing_support::FocusRing;
using testing_support::focusRingOf;
using State = RoundedLoadingButton::ButtonState;

namespace {

// A WAV recording of exactly `bytes` bytes (a 44-byte header, then silence).
QString writeWav(const QString &path, qint64 bytes)
{
    // The file is opened for writing only, so an existing file at the path is truncated and the
    // result holds just the header and the silence written below.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // Each helper gives the raw bytes of its value in the machine's own byte order, which WAV
    // expects to be little-endian.
    const auto le32 = [](quint32 v) { return QByteArray::fromRawData(reinterpret_cast<const char *>(&v), 4); };
    const auto le16 = [](quint16 v) { return QByteArray::fromRawData(reinterpret_cast<const char *>(&v), 2); };
    QByteArray header;
    // The RIFF size counts everything after its first 8 bytes; for 600'000 bytes it is 599'992.
    header += "RIFF" + le32(quint32(bytes - 8)) + "WAVE";
    // A 16-byte PCM format chunk: one channel, 8000 samples a second, 16000 bytes a second (8000 ×
    // 2), a 2-byte block and 16 bits a sample. Together with the RIFF part and the data chunk's
    // head this makes the 44 header bytes.
    header += "fmt " + le32(16) + le16(1) + le16(1) + le32(8000) + le32(16000) + le16(2) + le16(16);
    // The data size is what follows the 44-byte header; for 600'000 bytes it is 599'956. The
    // `bytes` argument must be at least 44.
    header += "data" + le32(quint32(bytes - 44));
    file.write(header);
    file.write(QByteArray(int(bytes - 44), '\0'));
    return path;
}

// Answers the file picker's channel with the chosen path (or a cancel, or a failure),
// recording what was asked.
class FakeFilePicker {
public:
    FakeFilePicker()
    {
        // The handler stays on the file picker channel for the fixture's whole life, so every
        // button press in a test reaches it until the destructor clears it.
        engine::MethodChannel(QString(channels::kFilePicker)).setMethodCallHandler([this](engine::MethodCall call) -> QCoro::Task<QVariant> {
            // Every call is recorded before any answer, so a failed or cancelled pick still counts
            // as one call.
            calls << call.argumentsMap();
            // A failure takes precedence over a set path: while `failWith` holds text, the call
            // throws a PlatformException with the code "picker-failed" and that text as its
            // message.
            if (!failWith.isEmpty())
                throw engine::PlatformException(QStringLiteral("picker-failed"), failWith);
            // An empty path answers with a null value, which the sheet takes as a cancel.
            if (path.isEmpty())
                co_return QVariant();
            const QFileInfo info(path);
            // A list of one entry with path, file name and size in bytes, the same shape for any
            // file. A path that does not exist still gets an entry, and QFileInfo gives it a size
            // of 0.
            co_return QVariantList{QVariantMap{{QStringLiteral("path"), path}, {QStringLiteral("name"), info.fileName()},
                                               {QStringLiteral("size"), QVariant::fromValue<qlonglong>(info.size())}}};
        });
    }
    // Clearing the handler keeps a later test's channel from calling into this destroyed object.
    ~FakeFilePicker() { engine::MethodChannel(QString(channels::kFilePicker)).setMethodCallHandler({}); }
    // Read at the moment of each call, so a test sets it before pressing the upload button.
    QString path;
    QString failWith;
    QList<QVariantMap> calls;
};

class Submission : public ModerationScreenTest {
protected:
    // The sheet is shown through the screen's navigator, and the pending events are handled so
    // that its widgets exist and can be found when this returns.
    PoemSubmission *openSheet()
    {
        auto *sheet = new PoemSubmission;
        screen->navigator->showBottomSheet(sheet, QStringLiteral("poemSubmission"));
        QCoreApplication::processEvents();
        return sheet;
    }
    static QLineEdit *line(PoemSubmission *sheet, const char *name) { return sheet->findChild<QLineEdit *>(QLatin1String(name)); }
    static void type(PoemSubmission *sheet, const char *name, const QString &text) { line(sheet, name)->setText(text); }
    static void typeContent(PoemSubmission *sheet, const QString &text) { sheet->findChild<AutoSizeTextField *>()->setPlainText(text); }
    static void pressSend(PoemSubmission *sheet) { click(sheet->sendButton()); }
    // The picker's answer is set first, then the upload button is pressed. The events handled
    // afterwards let the picker's reply reach the sheet, although file checks can still be
    // running, so callers wait for hasRecording.
    void choose(PoemSubmission *sheet, const QString &path)
    {
        picker.path = path;
        click(sheet->findChild<QPushButton *>(QStringLiteral("poemUploadButton")));
        QCoreApplication::processEvents();
    }
    // The button's look once the 2 s reset has passed.
    static void waitForIdle(PoemSubmission *sheet)
    {
        // Both the idle look and the end of the busy state are needed before a test checks the
        // outcome. The 4 s limit covers the 2 s reset with room to spare.
        ASSERT_TRUE(waitUntil([&] { return sheet->sendButton()->currentState() == State::idle && !sheet->isBusy(); }, std::chrono::seconds(4)));
    }
    static QList<QVariantMap> poems()
    {
        QList<QVariantMap> all;
        // Only the data of each document in the "poems" collection is kept, in the order storedIn
        // gives.
        for (const auto &doc : storedIn(QStringLiteral("poems")))
            all << doc.data;
        return all;
    }
    // Every object's file in the storage folder (not the small files that describe them).
    static QStringList storedFiles()
    {
        QStringList files;
        // Hidden files and subfolders are included, so an object anywhere under the storage root
        // is counted.
        QDirIterator it(backend::storage::StorageService::shared().root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // Description files end in ".json" and are skipped, so each stored object counts once.
            if (!file.endsWith(QLatin1String(".json")))
                files << file;
        }
        return files;
    }
    // The object paths the storage keeps, read from its description files.
    static QStringList storedPaths()
    {
        QStringList paths;
        QDirIterator it(backend::storage::StorageService::shared().root(), {QStringLiteral("*.json")}, QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile meta(it.next());
            if (meta.open(QIODevice::ReadOnly))
                paths << QJsonDocument::fromJson(meta.readAll()).object().value(QStringLiteral("path")).toString();
        }
        return paths;
    }
    QString recording(const QString &name, qint64 bytes) { return writeWav(files.filePath(name), bytes); }

    // Each test's recordings go into this folder, and a QTemporaryDir deletes it with its files
    // when the fixture ends.
    QTemporaryDir files;
    // Declared after `files`, so it is destroyed first and its channel handler is cleared before
    // the folder goes.
    FakeFilePicker picker;
};

TEST_F(Submission, AnEmptyTitleIsRefusedUnderTheFieldAndTheButtonComesBack)
{
    PoemSubmission *sheet = openSheet();
    EXPECT_TRUE(hasText(sheet, localization::tr(QStringLiteral("addPoem"))));
    // The reader field is shown only once a recording is chosen.
    EXPECT_FALSE(line(sheet, "poemReaderField")->isVisibleTo(sheet)); // no recording, no reader
    // A trailing asterisk marks the title as required.
    EXPECT_TRUE(line(sheet, "poemTitleField")->placeholderText().endsWith(QLatin1Char('*')));
    testing_support::saveScreenshot(screen->root.get(), QStringLiteral("poem_submission_empty"));

    // Content without a title should fail the check on the title alone.
    typeContent(sheet, QStringLiteral("Дош"));
    pressSend(sheet);
    // The check fails at once, with no wait, and the button shows the error look without going
    // busy.
    EXPECT_EQ(sheet->sendButton()->currentState(), State::error);
    EXPECT_FALSE(sheet->isBusy());
    EXPECT_TRUE(hasText(sheet, localization::tr(QStringLiteral("empty"))));
    waitForIdle(sheet);
    // Writes still pending are let through before the store is read, so an empty result really
    // means nothing was written.
    settleWrites();
    EXPECT_TRUE(poems().isEmpty());
}

TEST_F(Submission, APoemWithoutRecordingIsWrittenForReviewAndTheSheetThanksAndCloses)
{
    PoemSubmission *sheet = openSheet();
    QPointer<PoemSubmission> alive = sheet;
    // Two spaces are not treated as empty and are stored as they are.
    type(sheet, "poemTitleField", QStringLiteral("  ")); // blanks pass the check
    typeContent(sheet, QStringLiteral("Хьалха\nтIехьа\nчекхдаьлла"));
    // Taken before sending, so the stored date must be at or after this moment.
    const cloud_firestore::Timestamp before = cloud_firestore::Timestamp::now();
    pressSend(sheet);
    EXPECT_TRUE(sheet->isBusy());
    // The button stays busy between the press and success, which is when the second press below is
    // tried.
    ASSERT_TRUE(waitUntil([&] { return sheet->sendButton()->currentState() == State::success; }));
    // Further presses while busy do nothing.
    pressSend(sheet);
    // Exactly one document shows that the second press did not write again.
    ASSERT_EQ(poems().size(), 1);
    const QVariantMap poem = poems().first();
    struct Field {
        const char *key;
        QVariant expected;
    };
    // Every key the sheet writes, with its expected value. An invalid QVariant or a null QString
    // means the stored value must be null, since isNull holds for both in the loop below.
    const Field fields[] = {
        {"title", QStringLiteral("  ")},
        {"author", QString()},
        {"socialLink", QString()},
        {"mediaLink", QVariant()},
        {"reader", QVariant()},
        {"isApproved", false},
        {"publisherName", QStringLiteral("Zara")},
        {"authorEmail", kUserEmail},
        {"poemContent", QStringLiteral("Хьалха\\nтIехьа\\nчекхдаьлла")},
        {"deviceToken", QVariant()},
        {"category", QVariant()},
    };
    for (const Field &f : fields) {
        SCOPED_TRACE(f.key);
        const QVariant value = poem.value(QLatin1String(f.key));
        // The key must be present even when its value is null, so a missing key fails here rather
        // than passing as null.
        EXPECT_TRUE(poem.contains(QLatin1String(f.key)));
        if (f.expected.isNull())
            EXPECT_TRUE(value.isNull());
        else
            EXPECT_EQ(value, f.expected);
    }
    EXPECT_EQ(poem.value(QStringLiteral("likes")).toLongLong(), 0);
    ASSERT_TRUE(backend::documents::isTimestamp(poem.value(QStringLiteral("date"))));
    EXPECT_GE(backend::documents::timestampMicros(poem.value(QStringLiteral("date"))), before.microsecondsSinceEpoch());
    // The content is stored on one line: each break is the two characters backslash and n.
    EXPECT_FALSE(poem.value(QStringLiteral("poemContent")).toString().contains(QLatin1Char('\n')));

    testing_support::saveScreenshot(screen->root.get(), QStringLiteral("poem_submission_sent"));
    // The QPointer is checked first, so once the sheet is deleted `sheet` is never touched. A
    // sheet that is merely hidden also ends the wait.
    ASSERT_TRUE(waitUntil([&] { return alive.isNull() || !sheet->isVisible(); }, std::chrono::seconds(4)));
    // Closing the sheet leaves the root route "/" on top, with the thank-you message in the snack
    // bar.
    EXPECT_EQ(screen->topName(), QStringLiteral("/"));
    EXPECT_EQ(screen->snackBarText(), localization::tr(QStringLiteral("poemSentToVerification")));
    testing_support::saveScreenshot(screen->root.get(), QStringLiteral("poem_submission_thanked"));
}

TEST_F(Submission, ARecordingIsPickedAsAudioUploadedAndLinkedAndTheReaderStaysAfterItsFieldHides)
{
    PoemSubmission *sheet = openSheet();
    // At 600'000 bytes the file is far under the size limit.
    const QString wav = recording(QStringLiteral("reading.wav"), 600'000);
    choose(sheet, wav);
    // Exactly one request reached the picker, for a single audio file.
    ASSERT_EQ(picker.calls.size(), 1);
    EXPECT_EQ(picker.calls.first().value(QStringLiteral("type")).toString(), QStringLiteral("audio"));
    EXPECT_FALSE(picker.calls.first().value(QStringLiteral("allowMultiple")).toBool());
    ASSERT_TRUE(waitUntil([&] { return sheet->hasRecording(); }));
    EXPECT_EQ(sheet->audioFileName(), QStringLiteral("reading.wav"));
    EXPECT_TRUE(hasText(sheet, QStringLiteral("reading.wav")));
    EXPECT_TRUE(line(sheet, "poemReaderField")->isVisibleTo(sheet));
    type(sheet, "poemReaderField", QStringLiteral("Ахмад"));

    // Deleting the choice hides the reader field, whose text is still written.
    click(sheet->findChild<QToolButton *>(QStringLiteral("poemRecordingDelete")));
    // Removing the choice takes effect at once, with no need to handle events.
    EXPECT_FALSE(sheet->hasRecording());
    EXPECT_FALSE(line(sheet, "poemReaderField")->isVisibleTo(sheet));
    // The same file is chosen again. The reader's text, typed before the deletion, must still be
    // sent.
    choose(sheet, wav);
    ASSERT_TRUE(waitUntil([&] { return sheet->hasRecording(); }));

    type(sheet, "poemTitleField", QStringLiteral("Ловзар"));
    typeContent(sheet, QStringLiteral("Дош"));
    // Counted before sending, so the growth below is this submission's recording alone.
    const QStringList filesBefore = storedFiles();
    pressSend(sheet);
    ASSERT_TRUE(waitUntil([&] { return sheet->sendButton()->currentState() == State::success; }));
    ASSERT_EQ(poems().size(), 1);
    const QVariantMap poem = poems().first();
    EXPECT_EQ(poem.value(QStringLiteral("reader")).toString(), QStringLiteral("Ахмад"));
    const QString link = poem.value(QStringLiteral("mediaLink")).toString();
    EXPECT_FALSE(link.isEmpty());
    // One new object file for the one upload; its description file is not counted.
    EXPECT_EQ(storedFiles().size(), filesBefore.size() + 1);
}

// The sheet's fields have a transparent line and the upload button an outline of its
// own; with the focus each draws its border in the focus colour, in every theme.
TEST_F(Submission, EveryFieldAndButtonShowsTheFocusInEveryTheme)
{
    // A taller window keeps each control in the scroll area's view when its ring is measured.
    screen->root->resize(900, 1000); // the whole sheet in sight
    PoemSubmission *sheet = openSheet();
    auto *scroll = sheet->findChild<QScrollArea *>(QStringLiteral("poemSubmissionScroll"));
    ASSERT_NE(scroll, nullptr);
    const auto check = [&](AppTheme theme, QWidget *control) {
        SCOPED_TRACE(control->objectName().toStdString());
        // Each control is scrolled into view, and its paint events are handled, before the ring is
        // measured.
        scroll->ensureWidgetVisible(control);
        QCoreApplication::processEvents();
        // The ring is searched for in the colour that the theme's focus colour gives, so each
        // theme is judged by its own colour.
        const FocusRing ring = focusRingOf(screen->root.get(), control, focusColorFor(themeDataFor(theme)));
        // At least 40 pixels in the focus colour and a contrast of at least 3.0 against the pixels
        // behind the ring.
        EXPECT_GE(ring.pixels, 40) << "the ring is drawn in the focus colour";
        EXPECT_GE(ring.contrast, 3.0) << "against what it covers";
    };
    const QString wav = recording(QStringLiteral("reading.wav"), 600'000);
    for (AppTheme theme : {AppTheme::Dark, AppTheme::Light, AppTheme::HighDark, AppTheme::YellowDark}) {
        SCOPED_TRACE(appThemeName(theme).toStdString());
        screen->useTheme(theme);
        // The line fields that exist before any recording is chosen; the reader field is checked
        // only once a recording is there.
        for (const char *name : {"poemTitleField", "poemAuthorField", "poemLinkField"})
            check(theme, line(sheet, name));
        check(theme, sheet->findChild<AutoSizeTextField *>());
        check(theme, sheet->findChild<QPushButton *>(QStringLiteral("poemUploadButton")));
        // With a recording chosen: the reader's field and the recording's delete icon.
        choose(sheet, wav);
        ASSERT_TRUE(waitUntil([&] { return sheet->hasRecording(); }));
        check(theme, line(sheet, "poemReaderField"));
        check(theme, sheet->findChild<QToolButton *>(QStringLiteral("poemRecordingDelete")));
        line(sheet, "poemReaderField")->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        testing_support::saveScreenshot(screen->root.get(), QStringLiteral("poem_submission_focus_") + appThemeName(theme).toLower());
        // The recording is removed at the end of each theme, so the next theme starts with the
        // sheet as it was first opened.
        click(sheet->findChild<QToolButton *>(QStringLiteral("poemRecordingDelete")));
        ASSERT_FALSE(sheet->hasRecording());
    }
    // The dark theme is set again once the loop ends.
    screen->useTheme(AppTheme::Dark);
}

TEST_F(Submission, TheUploadShowsItsProgressOnTheSendButton)
{
    screen->root->resize(900, 1000); // the whole sheet in sight
    PoemSubmission *sheet = openSheet();
    // 11'000'000 bytes is under the 11'534'336-byte limit but large enough for the upload to
    // report several steps of progress.
    choose(sheet, recording(QStringLiteral("long reading.wav"), 11'000'000));
    ASSERT_TRUE(waitUntil([&] { return sheet->hasRecording(); }));
    type(sheet, "poemTitleField", QStringLiteral("Лаьмнаш"));
    typeContent(sheet, QStringLiteral("Лаьмнаш лекха\nхьуьнаш декъа"));
    sheet->findChild<QScrollArea *>()->ensureWidgetVisible(sheet->sendButton());
    QList<double> seen;
    bool pictured = false;
    // Each progress value is collected. An empty optional, which the button emits without a share
    // to show, is skipped.
    QObject::connect(sheet->sendButton(), &RoundedLoadingButton::progressChanged, sheet, [&](std::optional<double> fraction) {
        if (!fraction)
            return;
        seen << *fraction;
        // One screenshot is taken partway, while the share is above 0.2 and below 1.0.
        if (!pictured && *fraction > 0.2 && *fraction < 1.0) {
            pictured = true;
            testing_support::saveScreenshot(screen->root.get(), QStringLiteral("poem_submission_uploading"));
        }
    });
    pressSend(sheet);
    // The upload of about 11 MB is given up to 20 s.
    ASSERT_TRUE(waitUntil([&] { return sheet->sendButton()->currentState() == State::success; }, std::chrono::seconds(20)));
    ASSERT_FALSE(seen.isEmpty());
    // The shares never fall, end at exactly 1.0 and come in more than one step.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GT(seen.size(), 1) << "the share sent grows while the upload runs";
    EXPECT_DOUBLE_EQ(seen.last(), 1.0);
    EXPECT_FALSE(sheet->sendButton()->progress().has_value()); // the success look has none
    EXPECT_TRUE(pictured);
}

TEST_F(Submission, RecordingsOverElevenMebibytesAreRefusedBeforeAnythingIsSent)
{
    struct Case {
        const char *name;
        qint64 bytes;
        bool accepted;
    };
    // 11 MiB is 11 × 1'048'576 = 11'534'336 bytes. That size is accepted, and one byte more is
    // refused.
    const Case cases[] = {{"exactly 11 MiB", 11'534'336, true}, {"one byte more", 11'534'337, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The collection is emptied for each case, so a poem from the accepted case does not count
        // against the refused one.
        clearCollection(QStringLiteral("poems"));
        PoemSubmission *sheet = openSheet();
        choose(sheet, recording(QString::fromLatin1(c.name) + QStringLiteral(".wav"), c.bytes));
        ASSERT_TRUE(waitUntil([&] { return sheet->hasRecording(); }));
        type(sheet, "poemTitleField", QString::fromLatin1(c.name));
        const QStringList filesBefore = storedFiles();
        pressSend(sheet);
        if (c.accepted) {
            ASSERT_TRUE(waitUntil([&] { return sheet->sendButton()->currentState() == State::success; }, std::chrono::seconds(10)));
            EXPECT_EQ(poems().size(), 1);
            EXPECT_EQ(storedFiles().size(), filesBefore.size() + 1);
        } else {
            // The refusal comes straight from the press, before any upload, so the message is
            // already there.
            EXPECT_EQ(screen->snackBarText(), PoemSubmission::kTooLargeText);
            // The button stays in its loading look until the reset, 2 s later.
            EXPECT_EQ(sheet->sendButton()->currentState(), State::loading);
            waitForIdle(sheet);
            settleWrites();
            EXPECT_TRUE(poems().isEmpty());
            // The storage folder is exactly as it was: not even a partial upload was left.
            EXPECT_EQ(storedFiles(), filesBefore);
        }
        // The sheet is closed so the next case opens a fresh one.
        screen->navigator->pop();
        QCoreApplication::processEvents();
    }
}

TEST_F(Submission, TwoPoemsOfOneTitleKeepTwoRecordings)
{
    // The same file and, below, the same title for both poems, so any storage name built from the
    // title alone would be the same twice.
    const QString wav = recording(QStringLiteral("same.wav"), 2000);
    QStringList links;
    for (int i = 0; i < 2; ++i) {
        PoemSubmission *sheet = openSheet();
        choose(sheet, wav);
        ASSERT_TRUE(waitUntil([&] { return sheet->hasRecording(); }));
        type(sheet, "poemTitleField", QStringLiteral("Нана"));
        pressSend(sheet);
        ASSERT_TRUE(waitUntil([&] { return sheet->sendButton()->currentState() == State::success; }));
        screen->navigator->pop();
        QCoreApplication::processEvents();
    }
    for (const QVariantMap &poem : poems())
        links << poem.value(QStringLiteral("mediaLink")).toString();
    ASSERT_EQ(links.size(), 2);
    // Different links show that the second upload did not replace the first.
    EXPECT_NE(links[0], links[1]);
}

TEST_F(Submission, TitlesWithPathSeparatorsStayInsideTheStorageFolder)
{
    // The canonical path is used so the checks below compare like with like even if the storage
    // root goes through a symbolic link.
    const QString root = QDir(backend::storage::StorageService::shared().root()).canonicalPath();
    // A separator, a parent folder, an escape upwards, and a 300-character title.
    for (const QString &title : {QStringLiteral("a/b"), QStringLiteral(".."), QStringLiteral("../../x"), QString(300, QLatin1Char('n'))}) {
        SCOPED_TRACE(title.left(20).toStdString());
        PoemSubmission *sheet = openSheet();
        choose(sheet, recording(QStringLiteral("t.wav"), 1000));
        ASSERT_TRUE(waitUntil([&] { return sheet->hasRecording(); }));
        type(sheet, "poemTitleField", title);
        pressSend(sheet);
        // The wait ends on any outcome, so a refused title shows up as the wrong state in the next
        // check rather than as a time-out.
        ASSERT_TRUE(waitUntil([&] { return sheet->sendButton()->currentState() != State::loading; }, std::chrono::seconds(5)));
        EXPECT_EQ(sheet->sendButton()->currentState(), State::success);
        screen->navigator->pop();
        QCoreApplication::processEvents();
    }
    for (const QString &file : storedFiles())
        EXPECT_TRUE(QFileInfo(file).canonicalFilePath().startsWith(root + QLatin1Char('/'))) << file.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir(root).filePath(QStringLiteral("../x"))));
    // Each title became one name inside "poems/", its separators replaced.
    const QStringList paths = storedPaths();
    // At least one object for each of the four titles.
    EXPECT_GE(paths.size(), 4);
    for (const QString &path : paths) {
        EXPECT_TRUE(path.startsWith(QLatin1String("poems/"))) << path.toStdString();
        // Exactly one slash: "poems/" followed by a single name with no folders of its own.
        EXPECT_EQ(path.count(QLatin1Char('/')), 1) << path.toStdString();
    }
}

TEST_F(Submission, FilesThatAreNoRecordingOrCannotBeReadAreRefusedWithAMessage)
{
    // A file with an audio extension whose bytes are plain text.
    QFile text(files.filePath(QStringLiteral("notes.mp3")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("These are words, not a recording.\n");
    text.close();
    QFile picture(files.filePath(QStringLiteral("photo.wav")));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    // Bytes that are not a recording, saved under a name ending in ".wav".
    picture.write(QByteArray::fromHex("89504e470d0a1a0a0000000d49484452"));
    picture.close();
    struct Case {
        const char *name;
        QString path;
        const char *message;
    };
    const Case cases[] = {
        {"text named .mp3", text.fileName(), "audioFileNotAudio"},
        {"picture named .wav", picture.fileName(), "audioFileNotAudio"},
        {"a folder", files.path(), "audioFileUnreadable"},
        {"a file that is gone", files.filePath(QStringLiteral("gone.mp3")), "audioFileUnreadable"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PoemSubmission *sheet = openSheet();
        choose(sheet, c.path);
        // This wait relies on the snack bar being empty at the start of each case, which is why
        // each case hides it before the next begins.
        ASSERT_TRUE(waitUntil([&] { return !screen->snackBarText().isEmpty(); }));
        EXPECT_EQ(screen->snackBarText(), localization::tr(QLatin1String(c.message)));
        EXPECT_FALSE(sheet->hasRecording());
        // The message is hidden and the sheet closed, so the next case starts with neither.
        screen->messenger->hideCurrentSnackBar();
        screen->navigator->pop();
        QCoreApplication::processEvents();
    }

    // A recording that turns unreadable after it was chosen is refused at sending.
    PoemSubmission *sheet = openSheet();
    const QString wav = recording(QStringLiteral("later.wav"), 2000);
    choose(sheet, wav);
    ASSERT_TRUE(waitUntil([&] { return sheet->hasRecording(); }));
    type(sheet, "poemTitleField", QStringLiteral("Т"));
    // The file is removed after it was chosen, so only the check made at sending can notice it.
    ASSERT_TRUE(QFile::remove(wav));
    const QStringList filesBefore = storedFiles();
    pressSend(sheet);
    // The message is there as soon as the press returns, so the check happens before any upload.
    EXPECT_EQ(screen->snackBarText(), localization::tr(QStringLiteral("audioFileUnreadable")));
    waitForIdle(sheet);
    settleWrites();
    EXPECT_TRUE(poems().isEmpty());
    EXPECT_EQ(storedFiles(), filesBefore);
}

TEST_F(Submission, APickerFailureShowsItsTextAndChangesNothing)
{
    PoemSubmission *sheet = openSheet();
    picker.failWith = QStringLiteral("no dialog today");
    click(sheet->findChild<QPushButton *>(QStringLiteral("poemUploadButton")));
    ASSERT_TRUE(waitUntil([&] { return !screen->snackBarText().isEmpty(); }));
    // The message is "Error:" followed directly by the picker's own text.
    EXPECT_EQ(screen->snackBarText(), QStringLiteral("Error:no dialog today"));
    EXPECT_FALSE(sheet->hasRecording());

    // A cancel changes nothing and says nothing.
    picker.failWith.clear();
    screen->messenger->hideCurrentSnackBar();
    // An empty path makes the fake picker answer with null, which is a cancel.
    choose(sheet, QString());
    QCoreApplication::processEvents();
    EXPECT_FALSE(sheet->hasRecording());
    // A cancel adds no message; the snack bar was hidden just before, so any message here came
    // from the cancel.
    EXPECT_TRUE(screen->snackBarText().isEmpty());
}

TEST_F(Submission, AFailedUploadWritesNoPoemAndSaysSo)
{
    PoemSubmission *sheet = openSheet();
    choose(sheet, recording(QStringLiteral("x.wav"), 3000));
    ASSERT_TRUE(waitUntil([&] { return sheet->hasRecording(); }));
    type(sheet, "poemTitleField", QStringLiteral("Т"));
    // Signed out meanwhile: the storage refuses the upload.
    signOut();
    const QStringList filesBefore = storedFiles();
    pressSend(sheet);
    ASSERT_TRUE(waitUntil([&] { return sheet->sendButton()->currentState() == State::error; }));
    // The message starts with the translated "uploadFailed" text; whatever follows it is not
    // checked.
    EXPECT_TRUE(screen->snackBarText().startsWith(localization::tr(QStringLiteral("uploadFailed"))));
    waitForIdle(sheet);
    settleWrites();
    EXPECT_TRUE(poems().isEmpty());
    EXPECT_EQ(storedFiles(), filesBefore);

    // Signed in again, the same form sends.
    signInAsUser();
    // The form kept its recording and title after the failure, so pressing send again is enough.
    pressSend(sheet);
    ASSERT_TRUE(waitUntil([&] { return sheet->sendButton()->currentState() == State::success; }));
    EXPECT_EQ(poems().size(), 1);
}

TEST_F(Submission, AFailedDocumentWriteAfterTheUploadSaysSoAndTheRecordingStays)
{
    PoemSubmission *sheet = openSheet();
    choose(sheet, recording(QStringLiteral("y.wav"), 3000));
    ASSERT_TRUE(waitUntil([&] { return sheet->hasRecording(); }));
    type(sheet, "poemTitleField", QStringLiteral("Т"));
    const QStringList filesBefore = storedFiles();
    {
        // The store is unreachable for this write only.
        repositories_test::RecordingChannel refusing(engine::Engine::instance()->messenger());
        refusing.failWith = QStringLiteral("unavailable");
        pressSend(sheet);
        ASSERT_TRUE(waitUntil([&] { return sheet->sendButton()->currentState() == State::error; }));
        EXPECT_TRUE(screen->snackBarText().startsWith(QStringLiteral("Error:")));
        // A single call shows the sheet attempted one document write and did not retry it.
        EXPECT_EQ(refusing.calls.size(), 1);
    }
    engine::BasicPluginRegistry registry(engine::Engine::instance()->messenger(), nullptr);
    // The store's plug-in is registered again once the refusing channel is gone, so the store is
    // reached again by later calls.
    plugins::FirestorePlugin::registerWithRegistrar(registry.registrarForPlugin(QStringLiteral("FirestorePlugin")));
    EXPECT_TRUE(poems().isEmpty());
    // The upload finished before the write failed, and the recording is not removed after the
    // failure.
    EXPECT_EQ(storedFiles().size(), filesBefore.size() + 1); // the orphaned recording
    waitForIdle(sheet);
}

TEST_F(Submission, TheRealPickerOffersAudioFilesAndGivesTheChosenOne)
{
    // The host's picker plug-in behind the channel: its dialog, answered as a user would.
    QWidget view;
    // The registry is given a view, which the picker plug-in can use for its dialog.
    engine::BasicPluginRegistry registry(engine::Engine::instance()->messenger(), &view);
    // Registered after the fixture's fake picker was installed, so the button's request is meant
    // to reach this plug-in's real dialog.
    plugins::FilePickerPlugin::registerWithRegistrar(registry.registrarForPlugin(QStringLiteral("FilePickerPlugin")));
    PoemSubmission *sheet = openSheet();
    const QString wav = recording(QStringLiteral("real.wav"), 4000);
    click(sheet->findChild<QPushButton *>(QStringLiteral("poemUploadButton")));
    QPointer<QFileDialog> dialog;
    // The dialog is found by its object name among the visible top-level widgets; the QPointer
    // becomes null if the dialog is deleted.
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QFileDialog *>(w); d && d->objectName() == QLatin1String("filePickerDialog") && d->isVisible())
                dialog = d;
        return dialog != nullptr;
    }));
    // The filters are joined into one string, so the check passes whichever filter lists MP3
    // files.
    EXPECT_TRUE(dialog->nameFilters().join(QString()).contains(QStringLiteral("*.mp3")));
    // Typed into the name field, as a user would, and confirmed with Enter.
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    // A full path in the name field selects that file directly, whatever folder the dialog is
    // showing.
    name->setText(wav);
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return sheet->hasRecording(); }));
    // The sheet keeps the absolute path of the chosen file.
    EXPECT_EQ(sheet->audioFilePath(), QFileInfo(wav).absoluteFilePath());
}

} // namespace
