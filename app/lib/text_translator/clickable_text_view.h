// The translator's read mode: every word of the text is a button that opens the word
// sheet. One view draws them all, laid out line by line and wrapped at the box's width,
// so that a pasted book costs no widget per word: only the words in sight are painted.
#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QVariantAnimation>
#include <QWidget>

#include <vector>

// The scrolling surface of the words. A long text is taken in slices of a few
// milliseconds each, one event apiece (split, measured and placed), so that the words at
// the top are there at once and the interface thread is never held for long; the words
// are kept as places in the lines, measured once per distinct word. The text is kept
// whole, its lines as ranges of it: nothing is copied or split before the first slice.
class _WordFlowView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // The most one slice of the text takes before the next event may run.
    static constexpr int kSliceMs = 3;

    explicit _WordFlowView(const QString &text, QWidget *parent = nullptr);

    // The words taken in so far (every word once the text is complete).
    int wordCount() const { return int(m_words.size()); }
    bool isComplete() const { return m_nextLine >= lineCount(); }
    QString wordAt(int index) const { return viewOf(m_words[std::size_t(index)]).toString(); }
    // The word's box in content coordinates (before scrolling).
    QRect wordRect(int index) const { return m_words[std::size_t(index)].rect; }
    // The line of the text the word comes from.
    int lineOf(int index) const { return m_words[std::size_t(index)].line; }
    // The word's box in the viewport now; scrolls it into sight first.
    QRect showWord(int index);
    int contentHeight() const { return m_contentHeight; }
    // The word under a viewport point; -1 for none.
    int wordAtPoint(const QPoint &viewportPoint) const;
    int focusedWord() const { return m_focused; }
    // How many different words the text has taken in so far.
    int distinctWordCount() const { return int(m_widths.size()); }

signals:
    // A word was tapped (after its bounce) or chosen with the keyboard.
    void activated(int index);
    // The whole text has been taken in.
    void completed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct FlowWord {
        qint32 line;
        qint32 start;
        qint32 length;
        qint32 distinct; // its index among the distinct words (their widths)
        QRect rect;
    };
    QStringView viewOf(const FlowWord &word) const { return lineAt(word.line).mid(word.start, word.length); }
    qsizetype lineCount() const { return qsizetype(m_lineStarts.size()); }
    // A line of the text, without its line break.
    QStringView lineAt(qsizetype line) const;
    int widthOf(const FlowWord &word) const { return m_widths[std::size_t(word.distinct)]; }
    // Takes in the next slice of the text; schedules the one after it.
    void takeSlice();
    void startTaking();
    void queueSlice();
    // Places the word after those placed before it, at the laid-out width.
    void place(FlowWord &word);
    // Places every word again, from the first, at the viewport's width.
    void layoutWords();
    void updateRange();
    void repaintWord(int index);
    int firstWordBelow(int y) const;

    QString m_text;
    std::vector<qsizetype> m_lineStarts;
    QFont m_font;
    std::vector<FlowWord> m_words;
    // The distinct words (views into the lines) and their widths with padding.
    QHash<QStringView, qint32> m_distinct;
    std::vector<int> m_widths;
    qsizetype m_nextLine = 0;
    qsizetype m_nextPos = 0;
    bool m_sliceQueued = false;
    // Where the next word goes.
    int m_placeX = 0;
    int m_placeY = 0;
    int m_placeLine = -1;
    int m_blank = 0;
    int m_laidOutWidth = -1;
    int m_contentHeight = 0;
    int m_rowHeight = 0;
    int m_hovered = -1;
    int m_pressed = -1;
    int m_focused = -1;
    int m_bouncing = -1;
    QVariantAnimation m_bounce;
};

class ClickableTextView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 200;
    // The wait after a tap, while the word bounces, before the sheet opens.
    static constexpr int kBounceMs = 100;

    explicit ClickableTextView(const QString &text, QWidget *parent = nullptr);

    _WordFlowView *flow() const { return m_flow; }
    // The word looked up for a tapped word: without ".", ",", "/" and ";".
    static QString lookupWord(const QString &word);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void openSheet(int index);

    _WordFlowView *m_flow;
};
