// Centres its child and caps the child's width at maxWidth (no minimum, no height cap).
#pragma once

#include <QWidget>

class ResponsiveCenter : public QWidget {
    Q_OBJECT
public:
    ResponsiveCenter(QWidget *child, double maxWidth, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    double maxWidth() const { return m_maxWidth; }

private:
    QWidget *m_child;
    double m_maxWidth;
};
