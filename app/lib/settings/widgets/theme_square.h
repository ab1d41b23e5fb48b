// A 20 by 20 round square with a diagonal gradient of a theme's two colours, framed in
// the text colour while its theme is the current one (white on the dark themes, dark on
// the light one, so that the frame stands out from the card); a click, or Enter or Space
// while it has the focus, calls its callback. The focus ring runs just around the square.
#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class ThemeSquare : public QWidget {
    Q_OBJECT
public:
    ThemeSquare(QColor firstColor, QColor secondColor, bool selected, std::function<void()> onTap, QWidget *parent = nullptr);

    const QColor &firstColor() const { return m_first; }
    const QColor &secondColor() const { return m_second; }
    bool selected() const { return m_selected; }
    void setSelected(bool selected);

    static constexpr int kSize = 20;
    static constexpr int kBorder = 2;
    // Room around the square for the focus ring.
    static constexpr int kFocusMargin = 3;
    // The painted square inside the widget.
    static QRect squareRect() { return {kFocusMargin, kFocusMargin, kSize, kSize}; }

    QSize sizeHint() const override { return {kSize + 2 * kFocusMargin, kSize + 2 * kFocusMargin}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QColor m_first;
    QColor m_second;
    bool m_selected;
    std::function<void()> m_onTap;
};
