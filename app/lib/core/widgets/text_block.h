// Plain text painted in a font of its own (size, weight, line height), wrapped to the
// width it gets, in a palette colour or a fixed one. Cards use it instead of labels so
// that they need no style sheet; user-written text is never read as markup.
#pragma once

#include <QColor>
#include <QPalette>
#include <QTextLayout>
#include <QWidget>

#include <optional>

class TextBlock : public QWidget {
    Q_OBJECT
public:
    TextBlock(QString text, int pixelSize, int weight = 400, QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    void setText(const QString &text);
    // The colour: a palette role at an opacity (default: the window text), or a fixed one.
    void setColorRole(QPalette::ColorRole role, double opacity = 1.0);
    void setFixedColor(const QColor &color);
    QColor color() const;
    // Line height as a multiple of the font size; 0: the font's own.
    void setLineHeight(double factor);
    // At most this many lines, the last cut with an ellipsis; 0: no limit.
    void setMaxLines(int lines);
    void setAlignment(Qt::Alignment alignment);
    void setFontFamily(const QString &family);
    void setFontSize(int pixelSize, int weight);
    // A click emits clicked() and the cursor shows a hand; so do Enter and Space while it
    // has the focus, which Tab gives it (see setKeyboardStop), and the text keeps room
    // around it for the focus ring.
    void setClickable(bool clickable);
    // Whether a clickable text is a stop of Tab (default): not when another control does
    // the same (an author's name beside the avatar that opens the same profile).
    void setKeyboardStop(bool stop);
    const QFont &textFont() const { return m_font; }
    // The text as shown at the current width (with its ellipsis).
    QString shownText() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The lines of the text at this width, laid out from the top.
    struct Lines {
        int width = -1;
        QList<QString> texts;
        int height = 0;
        bool elided = false; // the last line ends with the ellipsis that stands for the rest
    };
    const Lines &linesFor(int width) const;
    int lineStep() const;
    // The room kept around the text: the focus ring's, for a clickable text.
    QMargins room() const;

    QString m_text;
    QFont m_font;
    std::optional<QColor> m_fixed;
    QPalette::ColorRole m_role = QPalette::WindowText;
    double m_opacity = 1.0;
    double m_lineHeight = 0;
    int m_maxLines = 0;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_clickable = false;
    bool m_pressed = false;
    mutable Lines m_lines;
    // The natural size, kept apart from the lines at the shown width so that a layout
    // asking for both does not lay the text out again at each question.
    mutable QSize m_hint;
};
