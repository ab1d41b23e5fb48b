// The text translator: the user types or pastes a text, then taps its words one by one
// to look each up in the dictionaries (the word sheet). It makes no request of its own.
#pragma once

#include "lib/core/utils/bool_notifier.h"

#include <QPointer>
#include <QWidget>

#include "lib/text_translator/clickable_text_view.h"

class IconLabelButton;
class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

// The outlined box around the input field: corners 8, a thin border, and while the
// field has the focus a border of 2 in the focus colour.
class _TranslatorFieldFrame : public QWidget {
    Q_OBJECT
public:
    explicit _TranslatorFieldFrame(QPlainTextEdit *field, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPlainTextEdit *m_field;
};

class TextTranslator : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFieldHeight = 200;
    static constexpr int kMaxWidth = 700;

    explicit TextTranslator(QWidget *parent = nullptr);

    bool isReadMode() const { return m_readMode.value(); }
    bool hasText() const { return m_hasText.value(); }
    QPlainTextEdit *field() const { return m_field; }
    QLabel *hint() const { return m_hint; }
    // The word view of the read mode; null in edit mode.
    ClickableTextView *wordView() const { return m_wordView; }
    IconLabelButton *modeButton() const { return m_modeButton; }
    // Hidden in read mode.
    IconLabelButton *pasteButton() const { return m_pasteButton; }
    // Hidden while the field is empty.
    IconLabelButton *clearButton() const { return m_clearButton; }

    // True while a long paste is still going into the field, a piece per event.
    bool isPasting() const { return !m_pasteQueue.isEmpty(); }
    // The most of a paste that goes into the field in one event.
    static constexpr qsizetype kPastePiece = 4 * 1024;

private:
    void onModePressed();
    void onPaste();
    void onClear();
    void setReadMode(bool read);
    void refresh();
    void pasteNextPiece();
    // The next piece in an event of its own (one at a time).
    void queuePastePiece();

    QPlainTextEdit *m_field;
    BoolNotifier m_readMode{false};
    BoolNotifier m_hasText{false};
    QLabel *m_hint;
    QVBoxLayout *m_column;
    _TranslatorFieldFrame *m_fieldFrame;
    QPointer<ClickableTextView> m_wordView;
    IconLabelButton *m_modeButton;
    IconLabelButton *m_pasteButton;
    IconLabelButton *m_clearButton;
    // What of the pastes the field has still to take, in order.
    QList<TextTail> m_pasteQueue;
    bool m_pieceQueued = false;
};
