// The push switch of the preferences card: an 80 by 40 track with a bell at each end and
// a white knob that slides to the right when on (300 ms, ease in and out) and shows a
// filled bell or a crossed one. A click calls the callback with the opposite of the
// value shown, then flips the value.
#pragma once

#include <QWidget>

#include <functional>

class QSvgRenderer;
class QVariantAnimation;

class ChangeNotificationSwitch : public QWidget {
    Q_OBJECT
public:
    ChangeNotificationSwitch(bool value, std::function<void(bool)> onChanged, QWidget *parent = nullptr);

    bool value() const { return m_value; }
    // 0 with the knob at the left end, 1 at the right.
    double knobPosition() const { return m_position; }

    static constexpr int kWidth = 80;
    static constexpr int kHeight = 40;
    static constexpr int kKnob = 28;
    static constexpr int kSlideMs = 300;

    QSize sizeHint() const override { return {kWidth, kHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void toggle();

    bool m_value;
    double m_position;
    std::function<void(bool)> m_onChanged;
    QVariantAnimation *m_slide;
    QSvgRenderer *m_bellOff;
    QSvgRenderer *m_bellOn;
    QSvgRenderer *m_knobOn;
    QSvgRenderer *m_knobOff;
};
