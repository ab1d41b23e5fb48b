// Small views shared by the set-expression and proverb screens: the action chip, the
// painted icons, the loading row, the rows' entrance, the dictionary pages' background
// and the share call.
#pragma once

#include "lib/dictionnaries/widgets/line_height_label.h"

#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVariantAnimation>
#include <QWidget>

class QPainter;

#include <qcoro/qcorotask.h>

#include <functional>

namespace entry_parts {

// "rgba(r, g, b, a)" for a style sheet (alpha from 0 to 255), the colour's own alpha
// scaled by opacity.
QString rgba(const QColor &color, double opacity = 1.0);
QColor primaryColor(const QWidget *widget);
// The medium body text's colour.
QColor textColor(const QWidget *widget);
inline const QColor kRedAccent{0xFF, 0x52, 0x52};

// The colour with its alpha scaled by opacity.
QColor faded(QColor color, double opacity);
// The base font (its family) at a pixel size and weight.
QFont lookFont(const QFont &base, int size, int weight, bool italic = false);

// A card's plain text, wrapped, in its own size and weight whatever size the window's
// style sheet gives widgets, in the palette's text colour at an opacity; its lines a
// multiple of the size apart (0: the font's own spacing). Nothing is polished per card.
class CardText : public LineHeightLabel {
    Q_OBJECT
public:
    struct Look {
        int size;
        int weight;
        double lineHeight = 0;
        double opacity = 1.0;
    };
    CardText(const QString &text, Look look, QWidget *parent = nullptr);

protected:
    QFont textFont() const override;
    QColor textColour() const override;

private:
    Look m_look;
};

// The frame of the expression and proverb cards, painted: the text colour at 4 % with a
// border at 8 %, corners rounded by the radius.
void paintEntryFrame(QPainter &painter, const QWidget *card, int radius);

// Plain text in the given size, weight and colour (opacity applied to the colour), by a
// style sheet of its own: for screens and sheets, never for cards of a list.
void styleLabel(QLabel *label, int size, int weight, const QColor &color, double opacity = 1.0, bool italic = false);
QLabel *plainLabel(const QString &text, QWidget *parent = nullptr);

enum class Glyph { BookmarkOutline, Bookmark, Share, Info, BackArrow, ForwardArrow };
QIcon glyphIcon(Glyph glyph, const QColor &color, int size);

// A rounded chip of an icon and a label in one colour, painted (the colour at 10 %,
// 22 % while pressed); a click runs the action.
class ActionChip : public QPushButton {
    Q_OBJECT
public:
    struct Look {
        int iconSize;
        int labelSize;
        int spacing;
        int paddingX;
        int paddingY;
    };
    ActionChip(Glyph glyph, const QString &label, const QColor &color, Look look, std::function<void()> action,
               QWidget *parent = nullptr);

    void setGlyph(Glyph glyph);
    Glyph glyph() const { return m_glyph; }
    // Draws the chip in another colour (after a theme change).
    void setColor(const QColor &color);
    QColor color() const { return m_color; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QFont labelFont() const;

    Glyph m_glyph;
    QColor m_color;
    Look m_look;
};

// The last row of a list while more may come: the four rotating dots, 8 around.
QWidget *loadingRow(QWidget *parent = nullptr);

// The row slides up from 50 below while fading in, over 375 ms, starting later the
// further down it is.
void animateEntrance(QWidget *row, int position);

// The dictionary pages' background: the primary colour at 15% at the top to the page
// colour at 10%, stops 0.1 and 0.4.
class GradientBackground : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A cover image from the assets at the given height with rounded corners; a plain
// rounded box of the same size when the image is missing.
QLabel *coverImage(const QString &asset, int height, int radius, QWidget *parent = nullptr);

// Opens the system share sheet with the text and waits for it.
QCoro::Task<> shareText(QString text);
// The web-site link added to a shared text; empty (with a warning) when the settings
// cannot be read.
QString websiteLink();
// The signed-in user's email; empty when nobody is signed in.
QString signedInEmail();
// The save chip as saved ("saved", filled bookmark) or not ("save", outlined).
void showSaved(ActionChip *chip, bool saved);

} // namespace entry_parts
