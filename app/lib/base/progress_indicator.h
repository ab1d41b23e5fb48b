// A spinning arc in the primary colour: the waiting indicator of a page that does not
// know yet what to show.
#pragma once

#include <QWidget>

class QVariantAnimation;

class ProgressIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDiameter = 36;
    static constexpr int kTurnMs = 1000;

    explicit ProgressIndicator(QWidget *parent = nullptr);
    bool isSpinning() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation *m_turn;
    double m_angle = 0;
};
