// The translator's read mode: every word of the text is a button that opens the word
// sheet. One view draws them all, laid out line by line and wrapped at the box's width,
// so that a pasted book costs no widget per word: only the words in sight are painted.
#pragma once

#include <QAbstractScrollArea>
#include <QPixmap>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QVariantAnimation>
#include <QWidget>

#include <vector>

// The scrolling surface of the words.
class _WordFlowView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit _WordFlowView(const QStringList &lines, QWidget *parent = nullptr);

    int wordCount() const { return int(m_words.size()); }
    const QString &wordAt(int index) const { return m_words[std::size_t(index)].text; }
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

signals:
    // A word was tapped (after its bounce) or chosen with the keyboard.
    void activated(int index);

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
        QString text;
        int line;
        int width; // the text with its padding
        QRect rect;
    };
    void layoutWords();
    void repaintWord(int index);
    int firstWordBelow(int y) const;
    // The word at rest (its faint chip and its text) drawn once: words repeat, and a
    // scrolled frame copies each word in sight instead of drawing a frame and shaping a
    // text for it. Null for a word cut to the box's width (drawn as it is).
    const QPixmap *sprite(const FlowWord &word, const QRect &box, const QColor &text, const QColor &chip, qreal textTop);

    QFont m_font;
    QHash<QString, QPixmap> m_sprites;
    // What the sprites were drawn with: other colours or another pixel ratio draw them anew.
    QRgb m_spriteText = 0;
    QRgb m_spriteChip = 0;
    qreal m_spriteRatio = 0;
    std::vector<FlowWord> m_words;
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

    explicit ClickableTextView(QStringList lines, QWidget *parent = nullptr);

    const QStringList &lines() const { return m_lines; }
    _WordFlowView *flow() const { return m_flow; }
    // The word looked up for a tapped word: without ".", ",", "/" and ";".
    static QString lookupWord(const QString &word);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void openSheet(int index);

    QStringList m_lines;
    _WordFlowView *m_flow;
};
