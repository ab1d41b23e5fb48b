// Turns a theme into what Qt draws with: a palette and a style sheet, applied to the
// application's window by ThemeApplier, which animates each change linearly over
// 200 ms. Screens take their colours from the palette roles below and their text sizes
// from the "textStyle" property, never from literal values.
//
// Palette roles:
//   Window          page background          WindowText, Text   text and icons
//   Base            cards                    AlternateBase      highest surface container
//   Button          raised-button background ButtonText         raised-button text
//   Highlight       primary                  HighlightedText    text on primary
//   Link            primary (text buttons)   LinkVisited        secondary
//   ToolTipBase     dialogs                  ToolTipText        dialog content text
//   Mid             surface                  BrightText         error
//   Midlight        divider                  Light              highest surface container
//   Dark            unselected bar items     Shadow             unselected bar icons
//   PlaceholderText unselected bar items
// Style-sheet properties: textStyle = displayLarge ... bodySmall (on labels); themeRole =
// card, dialog, appBar (on frames, labels among them), appBarTitle (on labels),
// textButton (on push buttons).
#pragma once

#include "lib/core/theme/app_theme.h"

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class ThemeCubit;

QColor toColor(QRgb argb);

QPalette paletteFor(const ThemeData &theme);
QString styleSheetFor(const ThemeData &theme);
// The colour keyboard focus is drawn in: the text colour, which stands out from the
// pages, cards and dialogs of every theme.
QColor focusColorFor(const ThemeData &theme);
// The focus rule of controls whose own style sheet draws their border: a sheet nearer to
// a control outweighs every rule of the theme's, its focus rule among them, so such a
// sheet carries this one along. While focused, `controls` (selectors of one class each)
// take a border of the focus width in the focus colour; a control whose border is as
// wide without the focus (transparent, say) does not move.
QString focusBorderRule(const QStringList &controls);
// The theme between two others (t from 0 to 1), colour by colour; sizes follow `to`.
ThemeData blendThemes(const ThemeData &from, const ThemeData &to, double t);
// The colour blended a fraction t of the way from `from` towards `to`.
QColor blendColors(const QColor &from, const QColor &to, double t);

// Registers the shipped Open Sans files (assets "fonts/") so that the family the text
// styles name resolves; true when at least the regular face was loaded. Safe to call
// more than once.
bool registerAppFonts();

// Keeps a widget (the root of the window) dressed in the holder's theme: the current
// theme at once, every later one with a 200 ms linear change. Also hands the error
// colour to the snack-bar host.
class ThemeApplier : public QObject {
    Q_OBJECT
public:
    static constexpr int kChangeDurationMs = 200;

    ThemeApplier(ThemeCubit *cubit, QWidget *target);

    // The theme last applied to the target in full (the end of a change).
    const ThemeData &appliedTheme() const { return m_applied; }
    bool isChanging() const;

signals:
    // After the end of a change (and after the first application).
    void themeApplied();

private:
    void apply(const ThemeData &theme);
    void startChange(const ThemeData &next);

    QPointer<QWidget> m_target;
    ThemeData m_applied;
    ThemeData m_from;
    ThemeData m_to;
    QVariantAnimation *m_animation;
};

// Registers the fonts and keeps target dressed in the theme of the cubit; the applier
// is a child of the target.
ThemeApplier *applyAppTheme(ThemeCubit *cubit, QWidget *target);
