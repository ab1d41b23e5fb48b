// What the two banners share: the banner frame (a card 170 high, corners 16, its content
// clipped to it), the entrance animation's clock, taps and long presses (which a
// carousel's drag cancels), the "knowMore" pill and the pictures from the assets.
#pragma once

#include "lib/home/widgets/home_card.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

namespace home {

class BannerFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 170;
    static constexpr int kRadius = 16;
    static constexpr int kLongPressMs = 500;
    static constexpr int kEntranceMs = 2000;

    explicit BannerFrame(QWidget *parent = nullptr);

    // Milliseconds since the entrance started (kEntranceMs once it is over).
    int elapsed() const;
    // Ends the entrance at once (pictures for tests).
    void finishEntrance();
    // Forgets a press under way: no tap or long press follows it.
    void cancelGesture();
    // Without long presses (the default) a long hold still ends in a tap.
    void setLongPressEnabled(bool enabled) { m_longPressEnabled = enabled; }
    // The card's frame inside the widget.
    QRect frameRect() const { return contentsRect(); }

signals:
    void tapped(const QPoint &at);
    void longPressed();

protected:
    // The content, painted inside the frame's clip.
    virtual void paintContent(QPainter &painter, const QRect &frame) = 0;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    // The text colour of the theme (white when it gives none).
    QColor textColor() const { return bodyTextColor(this); }
    // The "knowMore" pill at its top left; gives its rectangle.
    QRect paintPill(QPainter &painter, QPoint topLeft, double opacity) const;
    QSize pillSize() const;
    // A light band (white at 24%, 0.3 of the width) crossing `target` once, t from 0 to 1.
    static void paintSweep(QPainter &painter, const QRectF &target, double t, const QPainterPath &clip);

private:
    QElapsedTimer m_clock;
    bool m_started = false;
    bool m_finished = false;
    QVariantAnimation m_tick;
    QTimer m_longPress;
    bool m_pressed = false;
    bool m_longPressEnabled = false;
};

// Linear progress of an effect that starts at `delay` and lasts `duration`, from 0 to 1.
double progress(int elapsed, int delay, int duration);
// A picture of the assets (null when missing).
QPixmap assetPixmap(const QString &asset);

} // namespace home
