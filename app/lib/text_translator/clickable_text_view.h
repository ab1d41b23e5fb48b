// The translator's read mode: every word of the text is a button that opens the word
// sheet. One view draws them all, laid out line by line and wrapped at the box's width,
// so that a pasted book costs no widget per word: only the words in sight are painted.
#pragma once

#include <QAbstractScrollArea>
#include <QCache>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QTextBlock>
#include <QVariantAnimation>
#include <QWidget>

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
// The words in sight are drawn from small pictures of the distinct words drawn lately.
class _WordFlowView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // The most one slice of the text takes before the next event may run.
    static constexpr int kSliceMs = 3;
    // The most of the text read into the view in one go.
    static constexpr qsizetype kReadPiece = 16 * 1024;
    // The most the pictures of words drawn lately take (kilobytes).
    static constexpr int kPicturesKeptKb = 3 * 1024;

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
    int distinctWordCount() const { return int(m_widths.size()); }
    // How many pictures of words are kept for drawing now (a bounded few).
    int keptWordPictures() const { return int(m_pictures.count()); }
    // Reads and takes in nothing more (the document read is about to change).
    void stopTaking();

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
    void paintWord(QPainter &p, const QRectF &box, const QColor &fill, const QColor &text, QStringView word) const;
    // The picture of a distinct word's chip and text in its plain look; made when missing.
    const QPixmap *pictureOf(const FlowWord &word, const QSize &box, const QColor &fill, const QColor &text);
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
    // What is still to read into the text.
    const QTextDocument *m_document = nullptr;
    QTextBlock m_block;
    qsizetype m_blockAt = 0; // read of the block so far
    QList<TextTail> m_tails;
    bool m_sourceDone = true;
    QFont m_font;
    std::vector<FlowWord> m_words;
    // The distinct words (views into the lines) and their widths with padding.
    QHash<QStringView, qint32> m_distinct;
    std::vector<int> m_widths;
    // The first word of each distinct word (to key it again).
    std::vector<qint32> m_firstOf;
    // Pictures of distinct words in their plain look, the most recently drawn kept (cost
    // in kilobytes), and the colours and pixel ratio they were made for.
    QCache<qint32, QPixmap> m_pictures{kPicturesKeptKb};
    QRgb m_picturesFill = 0;
    QRgb m_picturesText = 0;
    qreal m_picturesRatio = 0;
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
