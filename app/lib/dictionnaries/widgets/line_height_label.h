// Plain text wrapped at word boundaries whose lines stand a fixed multiple of the font
// size apart: a line height of 1.5 at 14 px gives lines 21 px high, the extra space
// shared above and below the letters (a line height of 0 keeps the font's own line
// spacing). Line breaks in the text start new lines.
#pragma once

#include <QFont>
#include <QLabel>

class QTextLayout;

class LineHeightLabel : public QLabel {
    Q_OBJECT
public:
    LineHeightLabel(const QString &text, double lineHeight, QWidget *parent = nullptr);

    double lineHeight() const { return m_lineHeight; }
    // The height of one line in pixels.
    int lineSpacing() const;
    // How many lines the text takes at the width.
    int lineCount(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // The font the text is laid out and drawn in, and its colour; the widget's own by
    // default.
    virtual QFont textFont() const { return font(); }
    virtual QColor textColour() const { return palette().color(foregroundRole()); }

private:
    // Lays the text out at the width, line after line a line spacing apart; gives the
    // number of lines.
    int layOut(QTextLayout &layout, int width) const;

    double m_lineHeight;
    // The last line count asked for: layouts ask for the same width many times.
    mutable int m_countedWidth = -1;
    mutable QString m_countedText;
    mutable QFont m_countedFont;
    mutable int m_countedLines = 0;
};
