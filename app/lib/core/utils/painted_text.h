// A text drawn by the widget itself: its size, weight and colour (a palette role at some
// opacity, read at every paint, so it follows the theme) come from code, never from a
// style sheet, which keeps it cheap inside cards. Always plain text; wraps to the width,
// at most maxLines lines, the last one cut with an ellipsis when more would follow.
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <QWidget>

class PaintedText : public QWidget {
    Q_OBJECT
public:
    struct Style {
        int size = 14;
        int weight = 400; // CSS weight
        QPalette::ColorRole role = QPalette::WindowText;
        double opacity = 1.0;
        // When valid, used instead of the role (the opacity still applies).
        QColor color;
        // A multiple of the size; 0: the font's own line spacing.
        double lineHeight = 0;
        QString family; // empty: the widget's font family
    };
    // A style in the role's colour (the text colour by default).
    static Style style(int size, int weight = 400, double opacity = 1.0, QPalette::ColorRole role = QPalette::WindowText)
    {
        Style s;
        s.size = size;
        s.weight = weight;
        s.opacity = opacity;
        s.role = role;
        return s;
    }

    PaintedText(const QString &text, Style style, QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    void setText(const QString &text);
    const Style &style() const { return m_style; }
    void setStyle(const Style &style);
    // 0: as many as the text needs.
    void setMaxLines(int lines);
    void setAlignment(Qt::Alignment alignment);
    // Off: one line, cut with an ellipsis.
    void setWordWrap(bool wrap);

    QColor textColor() const;
    QFont textFont() const;
    // The lines as laid out at the current width (the last one with its ellipsis).
    QStringList visibleLines() const;
    bool isElided() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_wrap; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Laid {
        QStringList lines;
        bool elided = false;
        double lineStep = 0;
        double ascent = 0;
    };
    Laid layOut(int width) const;
    void textChanged();

    QString m_text;
    Style m_style;
    int m_maxLines = 0;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignTop;
    bool m_wrap = true;
};
