/*
 * Builds the poem submission sheet and carries a submission from the form to the store. build lays
 * out the fields, the recording row and the two buttons once, and rebuild shows either the chosen
 * recording with its reader field or the upload button. Picking a recording runs as a detached
 * coroutine that checks the file before keeping its path and name. A send tap validates the title,
 * then _uploadToFirebase either uploads the recording and writes the poem with its download
 * address, or writes the poem alone. Success closes the sheet after a delay, and failure shows an
 * error and resets the button.
 */
#include "lib/poems/poem_submission/poem_submission_bottomsheet.h"

#include "engine/task_helpers.h"
#include "lib/core/theme/theme_style.h"
#include "lib/core/utils/globals.h"
#include "lib/core/utils/icons.h"
#include "lib/core/utils/painted_text.h"
#include "lib/core/utils/rounded_frame.h"
#include "lib/core/utils/utils.h"
#include "lib/poems/poem_submission/audio_file_check.h"
#include "packages/cloud_firestore/cloud_firestore.h"
#include "packages/file_picker/file_picker.h"
#include "packages/firebase_storage/firebase_storage.h"
#include "packages/localization/localization.h"
#include "packages/rounded_loading_button/rounded_loading_button.h"
#include "packages/router/root_navigator.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Prefers each known exception's message and falls back to its code when the message is empty; for
// example, a Firestore exception with no message yields its code. Any other exception gives its
// what() text.
QString failureText(const std::exception &e)
{
    if (const auto *store = dynamic_cast<const cloud_firestore::FirebaseException *>(&e))
        return store->message().isEmpty() ? store->code() : store->message();
    if (const auto *storage = dynamic_cast<const firebase_storage::FirebaseStorageException *>(&e))
        return storage->message.isEmpty() ? storage->code : storage->message;
    if (const auto *picker = dynamic_cast<const file_picker::FilePickerException *>(&e))
        return picker->message.isEmpty() ? picker->code : picker->message;
    return QString::fromUtf8(e.what());
}

// Uses the hint as both the placeholder and the accessible name, so each field can be found by its
// hint.
QLineEdit *field(const QString &hint, const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(hint);
    edit->setAccessibleName(hint);
    edit->setMinimumHeight(44);
    return edit;
}

} // namespace

// ---- AutoSizeTextField ----

AutoSizeTextField::AutoSizeTextField(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("poemContentField"));
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Every text change refits the font size and the number of lines shown.
    connect(this, &QPlainTextEdit::textChanged, this, &AutoSizeTextField::fit);
    setStyleSheet(QStringLiteral("QPlainTextEdit { font-size: %1px; }").arg(m_fontSize));
}

int AutoSizeTextField::lineStep(int size) const
{
    QFont f = font();
    f.setPixelSize(size);
    return QFontMetrics(f).lineSpacing();
}

// Lays the current text out in a separate document at the given size and width, so the field's own
// font is not touched while trying sizes.
int AutoSizeTextField::linesAt(int size, int width) const
{
    QTextDocument measure;
    QFont f = font();
    f.setPixelSize(size);
    measure.setDefaultFont(f);
    measure.setDocumentMargin(document()->documentMargin());
    measure.setPlainText(toPlainText());
    measure.setTextWidth(std::max(1, width));
    int lines = 0;
    // Each paragraph counts as at least one line, so empty paragraphs and empty text still take
    // room.
    for (QTextBlock block = measure.begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    return lines;
}

// Sets m_fitting first so that fit is not entered again through the resize or style events its own
// changes may raise.
void AutoSizeTextField::fit()
{
    if (m_fitting)
        return;
    m_fitting = true;
    const int width = viewport()->width();
    // Shrinks one pixel at a time from 18 until the text fits in 20 lines or the size reaches 12.
    // For example, text that wraps to 25 lines at 18 steps down until it needs 20 or fewer; if it
    // still needs 30 at 12, the field shows 20 and the rest scrolls.
    int size = kLargestSize;
    while (size > kSmallestSize && linesAt(size, width) > kMaxLines)
        --size;
    // Short text still shows 10 lines: three typed lines give clamp(3, 10, 20) = 10.
    const int shown = std::clamp(linesAt(size, width), kMinLines, kMaxLines);
    const bool resized = size != m_fontSize;
    if (resized) {
        m_fontSize = size;
        setStyleSheet(QStringLiteral("QPlainTextEdit { font-size: %1px; }").arg(size));
    }
    // The layout is asked again only when the height it would compute has changed.
    if (resized || shown != m_shownLines) {
        m_shownLines = shown;
        updateGeometry();
    }
    m_fitting = false;
}

QSize AutoSizeTextField::sizeHint() const
{
    // The height is the shown lines times the line spacing plus the frame on both sides, the
    // document margins and the contents margins; 300 is only a nominal width, because the policy
    // lets it expand.
    const int frame = 2 * frameWidth() + int(2 * document()->documentMargin()) + contentsMargins().top() + contentsMargins().bottom();
    return {300, m_shownLines * lineStep(m_fontSize) + frame};
}

void AutoSizeTextField::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    fit();
}

// ---- PoemSubmission ----

QString PoemSubmission::outlineInputBorder()
{
    // As wide as the focus border, so that the focus draws in its room.
    return QStringLiteral("border: 2px solid transparent; border-radius: 5px;");
}

PoemSubmission::PoemSubmission(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PoemSubmission"));
    build();
}

PoemSubmission::~PoemSubmission() = default;

void PoemSubmission::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *frame = new RoundedFrame(20, QPalette::Window, RoundedFrame::Corners::top, this);
    outer->addWidget(frame);
    // One sheet for the form's own fields; the focus draws their line.
    frame->setStyleSheet(QStringLiteral("QLineEdit, QPlainTextEdit { %1 padding: 0 9px; }\n").arg(outlineInputBorder()) + focusBorderRule({QStringLiteral("QLineEdit"), QStringLiteral("QPlainTextEdit")}));
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 10, 0, 0); // the rounded top stays clear
    m_scroll = new QScrollArea(frame);
    m_scroll->setObjectName(QStringLiteral("poemSubmissionScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Not a stop of Tab itself: Tab goes through the fields, and the sheet scrolls to the
    // one that takes the focus.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The content follows the viewport's width, so the fields wrap instead of scrolling sideways.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    frameLayout->addWidget(m_scroll);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    m_scroll->setWidget(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 10, 20, 20);
    column->setSpacing(12);

    auto *heading = new PaintedText(localization::tr(QStringLiteral("addPoem")), PaintedText::style(27), content);
    heading->setObjectName(QStringLiteral("addPoemHeading"));
    column->addWidget(heading);

    // The title is the form's one checked field; the author sits beside it.
    auto *names = new QHBoxLayout;
    names->setSpacing(12);
    auto *titleColumn = new QVBoxLayout;
    titleColumn->setSpacing(4);
    QString titleHint = localization::tr(QStringLiteral("nameOfPoem"));
    // Swaps that one character in the translated title hint for a Latin 'l'.
    titleHint.replace(QChar(0x04CF), QLatin1Char('l'));
    m_title = field(titleHint + QStringLiteral("*"), QStringLiteral("poemTitleField"), content);
    m_titleError = new PaintedText(localization::tr(QStringLiteral("empty")), PaintedText::style(12, 400, 1.0, QPalette::BrightText), content);
    m_titleError->setObjectName(QStringLiteral("poemTitleError"));
    m_titleError->hide();
    titleColumn->addWidget(m_title);
    titleColumn->addWidget(m_titleError);
    m_author = field(localization::tr(QStringLiteral("nameOfAuthor")), QStringLiteral("poemAuthorField"), content);
    names->addLayout(titleColumn, 1);
    names->addWidget(m_author, 1, Qt::AlignTop);
    column->addLayout(names);

    m_link = field(localization::tr(QStringLiteral("socialMediaLink")), QStringLiteral("poemLinkField"), content);
    column->addWidget(m_link);

    m_content = new AutoSizeTextField(content);
    m_content->setPlaceholderText(localization::tr(QStringLiteral("poemContent")) + QStringLiteral("*"));
    m_content->setAccessibleName(localization::tr(QStringLiteral("poemContent")));
    column->addWidget(m_content);

    m_reader = field(QStringLiteral("Йоьшуриг"), QStringLiteral("poemReaderField"), content);
    column->addWidget(m_reader);

    // The chosen recording with its delete icon, or the button that picks one.
    m_fileRow = new QWidget(content);
    m_fileRow->setObjectName(QStringLiteral("poemRecordingRow"));
    auto *fileLayout = new QHBoxLayout(m_fileRow);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    fileLayout->addWidget(new AppIconView(AppIcon::AudioFile, 20, {}, m_fileRow));
    m_fileName = new PaintedText(QString(), PaintedText::style(14, 500), m_fileRow);
    m_fileName->setObjectName(QStringLiteral("poemRecordingName"));
    m_fileName->setWordWrap(false);
    fileLayout->addWidget(m_fileName, 1);
    auto *remove = new QToolButton(m_fileRow);
    remove->setObjectName(QStringLiteral("poemRecordingDelete"));
    remove->setAutoRaise(true);
    remove->setIcon(appIcon(AppIcon::Delete, QColor(0xF4, 0x43, 0x36), 20));
    remove->setIconSize(QSize(20, 20));
    remove->setAccessibleName(localization::tr(QStringLiteral("delete")));
    remove->setCursor(Qt::PointingHandCursor);
    fileLayout->addWidget(remove);
    column->addWidget(m_fileRow);
    // Removing the recording clears both the path and the name, and rebuild then brings the upload
    // button back.
    connect(remove, &QToolButton::clicked, this, [this] { clearRecording(); });

    m_uploadButton = new QPushButton(appIcon(AppIcon::Upload, palette().color(QPalette::Highlight), 18),
                                     localization::tr(QStringLiteral("uploadMp3File")), content);
    m_uploadButton->setObjectName(QStringLiteral("poemUploadButton"));
    m_uploadButton->setCursor(Qt::PointingHandCursor);
    // Outlined: the primary colour's line on nothing, with room around it where the focus
    // draws its ring instead (over the page, from which it stands out where the primary
    // line would not); the text stays where it is.
    m_uploadButton->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: palette(highlight); border: 1px solid palette(highlight);"
                                                 " margin: 2px; border-radius: 8px; min-height: 40px; padding: 0 16px; font-size: 14px; }\n") +
                                  focusBorderRule({QStringLiteral("QPushButton")}) + QStringLiteral("QPushButton:focus { margin: 0px; padding: 1px 17px; border-radius: 10px; }\n"));
    column->addWidget(m_uploadButton);
    connect(m_uploadButton, &QPushButton::clicked, this, [this] {
        // The keyboard leaves the text fields before the picker opens.
        if (QWidget *focused = focusWidget())
            focused->clearFocus();
        setFocus();
        // The pick runs detached, and its coroutine checks that the sheet still exists once the
        // picker returns.
        engine::startDetached(_pickAudioFromFiles(), QStringLiteral("Picking a recording"));
    });

    RoundedLoadingButton::Options options;
    options.width = 300;
    options.height = 50;
    options.animateOnTap = false;
    options.successColor = QColor(0x4C, 0xAF, 0x50);
    options.spinnerSize = 30;
    options.strokeWidth = 3;
    options.iconSize = 22;
    m_sendButton = new RoundedLoadingButton(options, content);
    m_sendButton->setObjectName(QStringLiteral("poemSendButton"));
    m_sendButton->setIcon(appIcon(AppIcon::Send, Qt::white, 22));
    m_sendButton->setAccessibleName(localization::tr(QStringLiteral("submit")));
    column->addSpacing(8);
    column->addWidget(m_sendButton, 0, Qt::AlignHCenter);
    column->addStretch(1);
    connect(m_sendButton, &RoundedLoadingButton::triggered, this, &PoemSubmission::send);

    // Run once here so that the reader field and the recording row start hidden until a recording
    // is chosen.
    rebuild();
}

QSize PoemSubmission::sizeHint() const
{
    // As tall as the navigator lets a sheet be: the form grows (a recording adds two rows)
    // inside its own scrolling, never past the sheet.
    return {640, 4000};
}

void PoemSubmission::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The navigator fills a sheet's square; the frame inside paints the rounded top.
    setAutoFillBackground(false);
}

void PoemSubmission::rebuild()
{
    // Whether a recording is chosen depends only on the stored name, so the reader field appears
    // only together with a recording.
    const bool chosen = hasRecording();
    m_reader->setVisible(chosen);
    m_fileRow->setVisible(chosen);
    m_uploadButton->setVisible(!chosen);
    m_fileName->setText(m_audioFileName);
    updateGeometry();
}

void PoemSubmission::clearRecording()
{
    m_audioFile.clear();
    m_audioFileName.clear();
    rebuild();
}

QCoro::Task<> PoemSubmission::_pickAudioFromFiles()
{
    // The picker can stay open for a long time, and the sheet may be destroyed meanwhile; self
    // turns null if it is, and then nothing is stored.
    QPointer<PoemSubmission> self = this;
    std::optional<file_picker::FilePickerResult> picked;
    try {
        QCoro::Task<std::optional<file_picker::FilePickerResult>> task =
            file_picker::FilePicker::platform().pickFiles(file_picker::FileType::audio, false);
        picked = co_await std::move(task);
    } catch (const std::exception &e) {
        Utils::showError(QStringLiteral("Error:") + failureText(e));
        co_return;
    }
    if (!self || !picked || picked->files.isEmpty())
        co_return;
    const QString path = picked->files.first().path;
    // What cannot be read, or is no recording, is refused before anything is sent.
    const AudioFileCheck check = checkAudioFile(path);
    if (check.problem == AudioFileProblem::unreadable) {
        Utils::showError(localization::tr(QStringLiteral("audioFileUnreadable")));
        co_return;
    }
    if (check.problem == AudioFileProblem::notAudio) {
        Utils::showError(localization::tr(QStringLiteral("audioFileNotAudio")));
        co_return;
    }
    // The path is kept for the upload and the file name for the row's label.
    m_audioFile = path;
    m_audioFileName = QFileInfo(path).fileName();
    rebuild();
}

bool PoemSubmission::validate()
{
    // The title's one rule: required. A title of blanks passes.
    const bool valid = !m_title->text().isEmpty();
    m_titleError->setVisible(!valid);
    return valid;
}

void PoemSubmission::send()
{
    // Ignores taps while a submission is running or its button is waiting for reset; m_busy is
    // cleared only by the reset timer.
    if (m_busy)
        return;
    if (!validate()) {
        // A missing title shows the error look on the button and the message under the field, and
        // the button returns to idle after the reset delay.
        m_sendButton->error();
        resetLoadingButton();
        return;
    }
    m_busy = true;
    // The button's loading state is set before the work starts, because the upload's progress
    // callback only draws while the button is loading.
    m_sendButton->start();
    engine::startDetached(_uploadToFirebase(), QStringLiteral("Sending a poem"));
}

void PoemSubmission::resetLoadingButton()
{
    QPointer<PoemSubmission> self = this;
    // After kResetMs (2000 ms), returns the button to idle and allows sending again; a destroyed
    // sheet leaves nothing to reset.
    QTimer::singleShot(kResetMs, this, [self] {
        if (!self)
            return;
        self->m_sendButton->reset();
        self->m_busy = false;
    });
}

void PoemSubmission::goToPreviousPageAfterSomeTime()
{
    router::RootNavigator *navigator = Globals::navKey().currentState();
    // Without a navigator there is no sheet to close, so the thanks are shown at once.
    if (!navigator) {
        Utils::showSuccess(localization::tr(QStringLiteral("poemSentToVerification")));
        return;
    }
    // The poem is written: the thanks come even when the sheet was closed meanwhile, and
    // only the sheet itself is closed (never the page that opened it).
    QPointer<PoemSubmission> self = this;
    QPointer<router::RootNavigator> nav = navigator;
    // The timer is tied to the navigator, not the sheet, so the thanks still come if the sheet is
    // destroyed during the kCloseMs delay; the route is popped only while both still exist and the
    // route is not already finished.
    QTimer::singleShot(kCloseMs, navigator, [self, nav] {
        if (self && nav) {
            if (router::Route *route = nav->routeOf(self); route && !route->isFinished())
                nav->popRoute(route);
        }
        Utils::showSuccess(localization::tr(QStringLiteral("poemSentToVerification")));
    });
}

QCoro::Task<> PoemSubmission::_uploadToFirebase()
{
    // The choice is made once, when sending starts, by whether a recording name is stored.
    if (hasRecording()) {
        QCoro::Task<> task = _uploadFile();
        co_await std::move(task);
    } else {
        QCoro::Task<> task = _uploadWithoutFile();
        co_await std::move(task);
    }
}

QCoro::Task<> PoemSubmission::_uploadWithoutFile()
{
    QPointer<PoemSubmission> self = this;
    try {
        // No recording, so the document gets a null media link; a failure is reported only if the
        // sheet still exists.
        QCoro::Task<> task = _uploadToFirestore(std::nullopt);
        co_await std::move(task);
    } catch (const std::exception &e) {
        if (self)
            failSending(QStringLiteral("Error:") + failureText(e));
    }
}

void PoemSubmission::failSending(const QString &message)
{
    // Shows the error look on the button, shows the message, and schedules the return to idle.
    m_sendButton->error();
    Utils::showError(message);
    resetLoadingButton();
}

QString PoemSubmission::recordingObjectName() const
{
    // Separators become underscores, so the title cannot create sub-folders under "poems". A time
    // in milliseconds and 64 random bits in 16 zero-padded hex digits follow; for example, "A/B"
    // becomes "A_B_<ms>_<16 hex digits>".
    QString name = m_title->text();
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    const quint64 suffix = QRandomGenerator::system()->generate64();
    return name + QStringLiteral("_%1_%2").arg(QDateTime::currentMSecsSinceEpoch()).arg(suffix, 16, 16, QLatin1Char('0'));
}

QCoro::Task<> PoemSubmission::_uploadFile()
{
    QPointer<PoemSubmission> self = this;
    // The file may have changed since it was picked: it is looked at again before sending.
    const AudioFileCheck check = checkAudioFile(m_audioFile);
    // The same check runs again at send time, with the same two messages as at pick time.
    if (check.problem != AudioFileProblem::none) {
        failSending(localization::tr(check.problem == AudioFileProblem::unreadable ? QStringLiteral("audioFileUnreadable")
                                                                                    : QStringLiteral("audioFileNotAudio")));
        co_return;
    }
    // Bytes are turned into MiB before comparing: 11.5 MiB (12058624 bytes) is refused, and
    // exactly 11 MiB passes.
    if (double(check.size) / 1048576.0 > kMaxMebibytes) {
        // The button keeps its loading look until the reset.
        Utils::showError(kTooLargeText);
        resetLoadingButton();
        co_return;
    }

    // The object goes under "poems" at the storage root, with a name unique to this submission.
    const firebase_storage::Reference object =
        firebase_storage::FirebaseStorage::instance().ref().child(QStringLiteral("poems")).child(recordingObjectName());
    QString address;
    try {
        // The share sent so far shows on the send button as the upload runs.
        QPointer<RoundedLoadingButton> button = m_sendButton;
        // The callback holds only a guarded pointer to the button and skips a total of zero, which
        // avoids a division by zero. It also draws nothing once the button has left the loading
        // state.
        std::function<void(const firebase_storage::TaskSnapshot &)> progress = [button](const firebase_storage::TaskSnapshot &sent) {
            if (button && sent.totalBytes > 0 && button->currentState() == RoundedLoadingButton::ButtonState::loading)
                button->setProgress(double(sent.bytesTransferred) / double(sent.totalBytes));
        };
        QCoro::Task<firebase_storage::TaskSnapshot> upload = object.putFile(m_audioFile, std::move(progress));
        const firebase_storage::TaskSnapshot done = co_await std::move(upload);
        // An upload that ends in any state other than success is turned into an exception, so the
        // catch below reports it like any other failure.
        if (done.state != firebase_storage::TaskState::success)
            throw firebase_storage::FirebaseStorageException(QStringLiteral("unknown"), QStringLiteral("the upload did not finish"));
        // The document stores the download address, which can only be asked for after the upload
        // has finished.
        QCoro::Task<QString> link = object.getDownloadURL();
        address = co_await std::move(link);
    } catch (const std::exception &e) {
        // Nothing was written: the user is told, and may send again.
        if (self)
            failSending(localization::tr(QStringLiteral("uploadFailed")) + QStringLiteral(" ") + failureText(e));
        co_return;
    }
    // Writing the document reads the form's fields, so it stops here if the sheet has been
    // destroyed during the upload.
    if (!self)
        co_return;
    try {
        QCoro::Task<> write = _uploadToFirestore(address);
        co_await std::move(write);
    } catch (const std::exception &e) {
        // The recording stays in the storage without a document.
        if (self)
            failSending(QStringLiteral("Error:") + failureText(e));
    }
}

QCoro::Task<> PoemSubmission::_uploadToFirestore(std::optional<QString> mediaLink)
{
    // Any failure in the write reaches the caller, which reports it; self is checked after the
    // write before the button is touched.
    QPointer<PoemSubmission> self = this;
    // The fields are read now, when the document is written.
    const std::optional<SignedInUser> &user = Globals::signedInUser;
    QString content = m_content->toPlainText();
    // Line breaks are stored as the two characters backslash and n. CRLF is replaced first so that
    // no carriage return is left behind: "a\r\nb" becomes "a\nb" with a literal backslash.
    content.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    content.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    QVariantMap poem;
    // Missing values are stored as nulls, not empty strings: the media link without a recording,
    // the reader when it is blank, and the device token when none is known.
    poem.insert(QStringLiteral("mediaLink"), mediaLink ? QVariant(*mediaLink) : QVariant());
    poem.insert(QStringLiteral("author"), m_author->text());
    poem.insert(QStringLiteral("title"), m_title->text());
    poem.insert(QStringLiteral("socialLink"), m_link->text());
    // Each poem starts unapproved, with no likes and no category, and is stamped with the time of
    // the write.
    poem.insert(QStringLiteral("isApproved"), false);
    poem.insert(QStringLiteral("reader"), m_reader->text().isEmpty() ? QVariant() : QVariant(m_reader->text()));
    // Without a signed-in user, the publisher name and email are empty strings.
    poem.insert(QStringLiteral("publisherName"), user ? user->displayName : QString());
    poem.insert(QStringLiteral("poemContent"), content);
    poem.insert(QStringLiteral("authorEmail"), user ? user->email : QString());
    poem.insert(QStringLiteral("deviceToken"), Globals::userDeviceToken ? QVariant(*Globals::userDeviceToken) : QVariant());
    poem.insert(QStringLiteral("likes"), 0);
    poem.insert(QStringLiteral("category"), QVariant());
    poem.insert(QStringLiteral("date"), QVariant::fromValue(cloud_firestore::Timestamp::now()));
    const cloud_firestore::CollectionReference poems = cloud_firestore::FirebaseFirestore::instance().collection(QStringLiteral("poems"));
    QCoro::Task<cloud_firestore::DocumentReference> add = poems.add(std::move(poem));
    co_await std::move(add);
    if (!self)
        co_return;
    // Reached only after the document was added; the close and thanks that follow are timed by
    // goToPreviousPageAfterSomeTime.
    m_sendButton->success();
    goToPreviousPageAfterSomeTime();
}
