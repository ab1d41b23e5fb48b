// The background of the dictionary pages, the home page and the text translator.
#pragma once

#include <QWidget>

// The primary colour at 15% at the top to the page colour at 10%, stops 0.1 and 0.4.
class GradientBackground : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};
