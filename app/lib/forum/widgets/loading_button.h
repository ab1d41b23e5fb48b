// A send button that shows what its sending does: idle (the send icon), loading (a
// small turning arc), success (a check) and error (a cross). Its state is set by its
// owner; pressing it does not change it.
#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

class LoadingButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class State { Idle, Loading, Success, Error };
    // Icon: the bare icon in the primary colour. Wide: a rounded 300 by 50 bar in the
    // primary colour (green after a success, red after an error) with a white icon.
    enum class Look { Icon, Wide };

    explicit LoadingButton(Look look, QWidget *parent = nullptr);

    State state() const { return m_state; }
    void setState(State state);
    Look look() const { return m_look; }

    // The bar's colour after a success.
    static inline const QColor kSuccessGreen{0x13, 0xC1, 0x76};

    QSize sizeHint() const override;

signals:
    void stateChanged(LoadingButton::State state);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
    State m_state = State::Idle;
    QVariantAnimation m_spin;
};
