// Small views shared by the set-expression and proverb screens: the action chip, the
// card text and frame, the rows' entrance and the cover image. The colour, font, icon,
// loading-row and share helpers they use live in core and app/packages.
#pragma once

#include "lib/core/controller/share_controller.h"
#include "lib/core/utils/colors.h"
#include "lib/core/utils/text_style.h"
#include "lib/core/widgets/gradient_background.h"
#include "lib/dictionnaries/widgets/line_height_label.h"
#include "packages/icons/glyph_icons.h"
#include "packages/loading_indicators/loading_indicators.h"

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

using ::Glyph;
using ::GradientBackground;
using ::glyphIcon;
using ::kRedAccent;
using ::loadingRow;
using ::lookFont;
using ::plainLabel;
using ::primaryColor;
using ::rgba;
using ::shareText;
using ::styleLabel;
using ::textColor;
using ::websiteLink;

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

// The row slides up from 50 below while fading in, over 375 ms, starting later the
// further down it is.
void animateEntrance(QWidget *row, int position);

// A cover image from the assets at the given height with rounded corners; a plain
// rounded box of the same size when the image is missing.
QLabel *coverImage(const QString &asset, int height, int radius, QWidget *parent = nullptr);

// The signed-in user's email; empty when nobody is signed in.
QString signedInEmail();
// The save chip as saved ("saved", filled bookmark) or not ("save", outlined).
void showSaved(ActionChip *chip, bool saved);

} // namespace entry_parts
