// The painted buttons of the poems screens and the text translator: a round icon button
// (transparent, or filled in a colour) and a raised stadium of an icon and a label.
// Their colours come from the palette when they paint, so they follow the theme.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPalette>

#include <functional>
#include <optional>

class RoundIconButton : public QAbstractButton {
    Q_OBJECT
public:
    // Paints the icon into the given square in the given colour.
    using Painter = std::function<void(QPainter &, const QColor &, const QRectF &)>;

    RoundIconButton(Painter painter, int iconSize, int side, QWidget *parent = nullptr);
    // A floating action button: a 56 circle in the primary colour with a soft shadow,
    // its icon (24) white.
    static RoundIconButton *floating(Painter icon, QWidget *parent = nullptr);

    void setPainter(Painter painter);
    // Filled in this palette role, the icon then in `onFill`; none: transparent.
    void setFill(std::optional<QPalette::ColorRole> role, QPalette::ColorRole onFill = QPalette::HighlightedText);
    // The icon in this colour instead of the text colour.
    void setIconColour(std::optional<QColor> colour);
    // A filled button with a soft shadow under its circle (a floating button).
    void setShadow(bool shadow);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Painter m_painter;
    int m_iconSize;
    int m_side;
    std::optional<QPalette::ColorRole> m_fill;
    QPalette::ColorRole m_onFill = QPalette::HighlightedText;
    std::optional<QColor> m_iconColour;
    bool m_shadow = false;
    bool m_hovered = false;
};

class IconLabelButton : public QAbstractButton {
    Q_OBJECT
public:
    IconLabelButton(RoundIconButton::Painter painter, QString label, QWidget *parent = nullptr);

    void setPainter(RoundIconButton::Painter painter);
    // The background in this role at this opacity (default: the raised-button colour).
    void setBackground(QPalette::ColorRole role, double opacity = 1.0);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    RoundIconButton::Painter m_painter;
    QPalette::ColorRole m_background = QPalette::Button;
    double m_opacity = 1.0;
};
