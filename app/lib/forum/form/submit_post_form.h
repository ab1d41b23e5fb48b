// The sheet in which a user writes a new post: a title, one text field and the send
// button, whose look says how the sending went. A success closes the sheet a second
// later; a failure keeps the text for another try.
#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

class LoadingButton;
class QPlainTextEdit;
class TextBlock;

class SubmitPostForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCloseAfterMs = 1000;
    static constexpr int kResetAfterMs = 2000;
    static constexpr int kMaxWidth = 500;
    static constexpr double kMaxHeight = 0.7;

    explicit SubmitPostForm(QWidget *parent = nullptr);

    QPlainTextEdit *field() const { return m_field; }
    LoadingButton *sendButton() const { return m_send; }
    TextBlock *title() const { return m_title; }
    bool isSending() const { return m_sending; }

    // Pressing the send button.
    QCoro::Task<> send();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void fitField();

    TextBlock *m_title;
    QPlainTextEdit *m_field;
    LoadingButton *m_send;
    bool m_sending = false;
};

// Opens the form in a bottom sheet on the root navigator.
SubmitPostForm *showSubmitPostForm();

inline constexpr const char *kSubmitPostSheetName = "submitPostSheet";
