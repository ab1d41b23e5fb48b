// Small views shared by the set-expression and proverb screens: the action chip, the
// painted icons, the loading row, the rows' entrance, the dictionary pages' background
// and the share call.
#pragma once

#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVariantAnimation>
#include <QWidget>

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

// Plain text in the given size, weight and colour (opacity applied to the colour).
void styleLabel(QLabel *label, int size, int weight, const QColor &color, double opacity = 1.0, bool italic = false);
QLabel *plainLabel(const QString &text, QWidget *parent = nullptr);

enum class Glyph { BookmarkOutline, Bookmark, Share, Info, BackArrow, ForwardArrow };
QIcon glyphIcon(Glyph glyph, const QColor &color, int size);

// A rounded chip of an icon and a label in one colour; a click runs the action.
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

private:
    void applyLook();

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
