// The frame of a dialog or a bottom sheet drawn with rounded corners in one palette colour.
// The navigator fills an overlay's whole square; this frame turns that off when shown and
// paints its own rounded shape instead.
#pragma once

#include <QPalette>
#include <QWidget>

class RoundedFrame : public QWidget {
    Q_OBJECT
public:
    enum class Corners { all, top };

    RoundedFrame(int radius, QPalette::ColorRole role, Corners corners = Corners::all, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int m_radius;
    QPalette::ColorRole m_role;
    Corners m_corners;
};
