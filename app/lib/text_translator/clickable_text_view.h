// The translator's read mode: every word of the text is a button that opens the word
// sheet. One view draws them all, laid out line by line and wrapped at the box's width,
// so that a pasted book costs no widget per word: only the words in sight are painted.
#pragma once

#include <QAbstractScrollArea>
#include <QGlyphRun>
#include <QHash>
#include <QPointer>
#include <QRawFont>
#include <QStringList>
#include <QTextBlock>
#include <QVariantAnimation>
#include <QWidget>

#include <memory>
#include <vector>

class QTextDocument;

// A text the words' view reads after its document, from a place in it: the part of a
// paste that its field has not taken yet. Shared, never copied.
struct TextTail {
    QString text;
    qsizetype from = 0;
};

// The scrolling surface of the words. A long text is taken in slices of a few
// milliseconds each, one event apiece (read, split, measured and placed), so that the
// words at the top are there at once and the interface thread is never held for long;
// the words are kept as places in the lines, measured once per distinct word. The text
// is kept whole, its lines as ranges of it; a document's text is read into it a piece per
// slice (into room kept for all of it at once), so nothing is copied whole in one event.
// Each distinct word is shaped once, as it is first taken in, and its glyphs kept: the
// words in sight are drawn from them, and a scroll makes nothing and takes no memory.
// The view paints what lies behind it itself (read from the page once per look and
// place), so that a scroll neither paints the page again under it nor copies more than
// the lines that come into sight.
class _WordFlowView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // The most one slice of the text takes before the next event may run.
    static constexpr int kSliceMs = 3;
    // The most of the text read into the view in one go.
    static constexpr qsizetype kReadPiece = 16 * 1024;
    // The glyphs of the distinct words are kept in blocks of this many.
    static constexpr qsizetype kGlyphBlock = 4096;

    explicit _WordFlowView(const QString &text, QWidget *parent = nullptr);
    // The document's plain text (its lines as toPlainText gives them), then the tails; the
    // document must not change while the view lives.
    _WordFlowView(const QTextDocument *document, QList<TextTail> tails, QWidget *parent = nullptr);

    // The words taken in so far (every word once the text is complete).
    int wordCount() const { return int(m_words.size()); }
    bool isComplete() const { return m_sourceDone && m_nextLine >= lineCount(); }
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
    int distinctWordCount() const { return int(m_distinctWords.size()); }
    // How many distinct words are drawn from their kept glyphs (the others, which need
    // more than one font, as text).
    int shapedWordCount() const;
    // Reads and takes in nothing more (the document read is about to change).
    void stopTaking();
    // True while the view paints what lies behind it itself (the page behind it is one
    // colour across each line, as the page's gradient gives).
    bool paintsBackdrop() const { return !m_backdrop.empty(); }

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
    // What both constructors set up, then the first slice queued.
    void init();
    struct FlowWord {
        qint32 line;
        qint32 start;
        qint32 length;
        qint32 distinct; // its index among the distinct words (their widths)
        QRect rect;
    };
    // A glyph of a distinct word: its index in its font and its place from the start of
    // the word's baseline.
    struct Glyph {
        quint32 index;
        float x, y;
    };
    // A distinct word: its width with padding, its first place in the text, and where
    // its glyphs are kept and in which of the fonts (no font for a word drawn as text).
    struct Distinct {
        qint32 width = 0;
        qint32 first = 0;
        qint32 block = 0;
        qint32 from = 0;
        qint32 count = 0;
        qint32 font = -1;
    };
    QStringView viewOf(const FlowWord &word) const { return lineAt(word.line).mid(word.start, word.length); }
    qsizetype lineCount() const { return qsizetype(m_lineStarts.size()); }
    // The lines read whole so far: the last one read may go on in what is still to read.
    qsizetype completeLineCount() const { return m_sourceDone ? lineCount() : lineCount() - 1; }
    // A line of the text, without its line break.
    QStringView lineAt(qsizetype line) const;
    // Reads up to `budget` more characters of the document and the tails into the text.
    void readMore(qsizetype budget);
    void appendText(QStringView piece);
    // The distinct words' keys again (after the text had to move).
    void rekeyDistinct();
    // One word's chip and text, in `box`.
    void paintWord(QPainter &p, const QRectF &box, const QColor &fill, const QColor &text, const FlowWord &word);
    // The word's text from `start` on its baseline.
    void drawText(QPainter &p, const QPointF &start, const FlowWord &word);
    // A new distinct word, its glyphs kept.
    Distinct shape(const QString &word);
    int widthOf(const FlowWord &word) const { return m_distinctWords[std::size_t(word.distinct)].width; }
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
    // What the page paints behind the viewport, read again when the page's look or the
    // view's place in it changed; false when it is not one colour across each line.
    bool readBackdrop();
    size_t backdropKey() const;
    void paintBackdrop(QPainter &p, const QRect &area) const;

    QString m_text;
    std::vector<qsizetype> m_lineStarts;
    // What is still to read into the text.
    const QTextDocument *m_document = nullptr;
    QTextBlock m_block;
    qsizetype m_blockAt = 0; // read of the block so far
    QList<TextTail> m_tails;
    bool m_sourceDone = true;
    QFont m_font;
    std::vector<FlowWord> m_words;
    // The distinct words (views into the lines, to their index), and each of them, in
    // room kept for as many as the words at once (not moved as it fills).
    QHash<QStringView, qint32> m_distinct;
    std::vector<Distinct> m_distinctWords;
    // The distinct words' glyphs, in blocks that are filled in turn and never move, and
    // the fonts they are in (a word's glyphs are in one block and one font).
    std::vector<std::unique_ptr<Glyph[]>> m_glyphs;
    qsizetype m_glyphsUsed = kGlyphBlock; // of the last block
    std::vector<QRawFont> m_fonts;
    // What a word's glyphs are drawn through (room for the longest word kept).
    QGlyphRun m_run;
    std::vector<quint32> m_runIndexes;
    std::vector<QPointF> m_runPositions;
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
    qreal m_baseline = 0; // of the text in a chip, from its top
    // What lies behind the viewport, a colour per line of its device pixels, and the
    // lines [first, second) of one colour at the longest; what it was read for.
    std::vector<QRgb> m_backdrop;
    std::pair<int, int> m_backdropFlat{0, 0};
    size_t m_backdropKey = 0;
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
    // The box is filled in bands of at most this many lines: Qt's raster engine hands a
    // blended fill of more lines to its thread pool and waits for it, and the box is
    // filled again under the words' scroll bar at every scroll step.
    static constexpr int kBandLines = 64;

    explicit ClickableTextView(const QString &text, QWidget *parent = nullptr);
    // The document's text and the tails after it, read into the view a piece at a time.
    ClickableTextView(const QTextDocument *document, QList<TextTail> tails, QWidget *parent = nullptr);

    _WordFlowView *flow() const { return m_flow; }
    // The word looked up for a tapped word: without ".", ",", "/" and ";".
    static QString lookupWord(const QString &word);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setUp();
    void openSheet(int index);

    _WordFlowView *m_flow;
};
