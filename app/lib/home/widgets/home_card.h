// What the home page's cards share: the frame of a card (tinted in a dark theme, a thin
// border and a soft shadow in a light one), the theme's brightness read from the
// palette, and a label that paints plain text in its own size, weight, colour, spacing
// and line height (the window's style sheet cannot override it).
#pragma once

#include "lib/core/utils/colors.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QScrollArea>
#include <QWidget>

namespace home {

// True in the dark themes: the page background is dark.
bool isDarkTheme(const QWidget *widget);
using ::withOpacity;
QColor bodyTextColor(const QWidget *widget);
using ::primaryColor;

// The card frame of the home page inside `rect`: in a dark theme the card colour at 15%
// without border or shadow; in a light one the card colour, a border in the text colour
// at 8% and a shadow in the text colour at 4%, 2 down, blur 8.
void paintCardFrame(QPainter &painter, const QRectF &rect, const QWidget *widget, double radius);
// The margin a frame needs around it for its shadow.
inline constexpr int kShadowMargin = 10;

// A scroll area over a card or page: transparent, with a thin handle and no arrows.
void useSlimScrollBar(QScrollArea *area);

// A font of the application's family in a pixel size and CSS weight.
QFont homeFont(const QWidget *widget, int pixelSize, int weight, bool italic = false, double letterSpacing = 0);

// Plain text, wrapped to the width, painted in its own font and colour. The colour is a
// palette role faded to an opacity, so that it follows the theme.
class PaintedText : public QWidget {
    Q_OBJECT
public:
    struct Look {
        int size = 14;
        int weight = 400;
        bool italic = false;
        double letterSpacing = 0;
        double lineHeight = 1.0;
        QPalette::ColorRole role = QPalette::WindowText;
        double opacity = 1.0;
        Qt::Alignment alignment = Qt::AlignLeft;
        int maxLines = 0; // 0: as many as needed; else cut with an ellipsis
    };
    PaintedText(const QString &text, Look look, QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    void setText(const QString &text);
    const Look &look() const { return m_look; }
    // A fixed colour instead of the palette role (white pill text, a tag's colour).
    void setColor(const QColor &color);
    QColor color() const;
    QFont textFont() const { return homeFont(this, m_look.size, m_look.weight, m_look.italic, m_look.letterSpacing); }
    // The lines the text takes at this width.
    int lineCount(int width) const;

    // The same text painting for painters of their own (the banners): the height the
    // text takes at the width, and the text painted from the rectangle's top.
    static int measure(const QString &text, const Look &look, const QWidget *fontSource, int width);
    static void paint(QPainter &painter, const QRect &rect, const QString &text, const Look &look, const QColor &color,
                      const QWidget *fontSource);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Laid {
        QStringList lines;
        int height = 0;
    };
    static Laid layoutText(const QString &text, const Look &look, const QFont &font, int width);
    static int lineStep(const Look &look, const QFont &font);

    QString m_text;
    Look m_look;
    QColor m_fixed;
};

} // namespace home
