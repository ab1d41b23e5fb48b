// A button with four looks: idle (its icon and label on a rounded bar), loading (narrowed
// to a circle with a turning spinner, or a ring filling up while a known share of work is
// done), success (a check mark) and error (a cross). Painted, never styled by a sheet.
//
// With animateOnTap a tap turns it into its loading look at once and emits triggered() when
// the narrowing has ended; without it a tap emits triggered() at once and the handler sets
// the look it wants (start(), success(), error(), reset()).
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QVariantAnimation>

#include <optional>

class RoundedLoadingButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class ButtonState { idle, loading, success, error };
    Q_ENUM(ButtonState)

    struct Options {
        int width = 300;
        int height = 50;
        int borderRadius = 35;
        // Invalid: the palette's primary colour (Highlight).
        QColor color;
        // Invalid: the bar's own colour.
        QColor successColor;
        QColor errorColor = QColor(0xF4, 0x43, 0x36);
        // The text, icon, spinner and ring on the bar.
        QColor valueColor = Qt::white;
        int spinnerSize = 24;
        double strokeWidth = 2.0;
        int iconSize = 20;
        int labelSize = 16;
        int labelWeight = 600;
        bool animateOnTap = true;
        // How long narrowing (and widening back) takes.
        int durationMs = 500;
    };

    explicit RoundedLoadingButton(Options options, QWidget *parent = nullptr);
    ~RoundedLoadingButton() override;

    ButtonState currentState() const { return m_state; }
    // The share of the work done, shown as a filling ring in the loading look; nothing
    // shows the turning spinner. Cleared by every change of look.
    std::optional<double> progress() const { return m_progress; }
    void setProgress(std::optional<double> fraction);
    // The bar's width now (narrowed to its height while not idle).
    int currentBarWidth() const;
    bool isAnimating() const { return m_narrowing.state() == QAbstractAnimation::Running; }
    const Options &options() const { return m_options; }

    void start();
    void success();
    void error();
    // Back to idle, widening again.
    void reset();

    QSize sizeHint() const override { return {m_options.width, m_options.height}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // The tap's handler should run (see the header).
    void triggered();
    void stateChanged(RoundedLoadingButton::ButtonState state);
    void progressChanged(std::optional<double> fraction);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    void setLook(ButtonState state);
    void onClicked();
    void updateSpin();
    QColor barColor() const;

    Options m_options;
    ButtonState m_state = ButtonState::idle;
    std::optional<double> m_progress;
    // 0: full width, 1: a circle.
    QVariantAnimation m_narrowing;
    QVariantAnimation m_spin;
    bool m_triggerAfterNarrowing = false;
};
