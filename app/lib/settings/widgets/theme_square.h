// A 20 by 20 round square with a diagonal gradient of a theme's two colours, framed in
// white while its theme is the current one; a click calls its callback.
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

    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QColor m_first;
    QColor m_second;
    bool m_selected;
    std::function<void()> m_onTap;
};
