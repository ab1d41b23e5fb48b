// The form in which a signed-in user sends a poem, with an optional recording, for
// review: the recording goes to the storage folder "poems" (its progress on the send
// button), then a poem document that is not yet approved; the sheet then closes and
// thanks the user. A fresh form each time the poems screen opens the sheet.
#pragma once

#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class PaintedText;
class QLineEdit;
class QPushButton;
class QScrollArea;
class RoundedLoadingButton;

// The content field: at least 10 and at most 20 lines shown, its text at size 18 shrinking
// down to 12 so that more of it fits before it scrolls.
class AutoSizeTextField : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int kMinLines = 10;
    static constexpr int kMaxLines = 20;
    static constexpr int kLargestSize = 18;
    static constexpr int kSmallestSize = 12;

    explicit AutoSizeTextField(QWidget *parent = nullptr);
    int fontSize() const { return m_fontSize; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fit();
    int linesAt(int size, int width) const;
    int lineStep(int size) const;

    int m_fontSize = kLargestSize;
    int m_shownLines = kMinLines;
    bool m_fitting = false;
};

class PoemSubmission : public QWidget {
    Q_OBJECT
public:
    // Over 11 MiB a recording is refused (the message says ten, as it always has).
    static constexpr double kMaxMebibytes = 11.0;
    static inline const QString kTooLargeText = QStringLiteral("10MB MAXIMUM");
    static constexpr int kResetMs = 2000;
    static constexpr int kCloseMs = 2000;

    explicit PoemSubmission(QWidget *parent = nullptr);
    ~PoemSubmission() override;

    bool isBusy() const { return m_busy; }
    // The chosen recording: its path and its name; empty when none is chosen.
    const QString &audioFilePath() const { return m_audioFile; }
    const QString &audioFileName() const { return m_audioFileName; }
    bool hasRecording() const { return !m_audioFileName.isEmpty(); }
    RoundedLoadingButton *sendButton() const { return m_sendButton; }

    // The fields' border: corners rounded 5, no visible line.
    static QString outlineInputBorder();

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void rebuild();
    void send();
    bool validate();
    QCoro::Task<> _pickAudioFromFiles();
    QCoro::Task<> _uploadToFirebase();
    QCoro::Task<> _uploadFile();
    QCoro::Task<> _uploadWithoutFile();
    // Writes the poem document; throws what the store throws.
    QCoro::Task<> _uploadToFirestore(std::optional<QString> mediaLink);
    void resetLoadingButton();
    // The error look, the message, and idle again 2 s later.
    void failSending(const QString &message);
    void goToPreviousPageAfterSomeTime();
    void clearRecording();
    // The recording's object name: the title without path separators and a suffix that is
    // this submission's own.
    QString recordingObjectName() const;

    QString m_audioFile;
    QString m_audioFileName;
    bool m_busy = false;
    QScrollArea *m_scroll = nullptr;
    QLineEdit *m_title = nullptr;
    PaintedText *m_titleError = nullptr;
    QLineEdit *m_author = nullptr;
    QLineEdit *m_reader = nullptr;
    QLineEdit *m_link = nullptr;
    AutoSizeTextField *m_content = nullptr;
    QWidget *m_fileRow = nullptr;
    PaintedText *m_fileName = nullptr;
    QPushButton *m_uploadButton = nullptr;
    RoundedLoadingButton *m_sendButton = nullptr;
};
