// A small count whose digits roll (the old value up and out, the new one in from
// below) over 500 ms when the value changes, followed by an icon.
#pragma once

#include "packages/icons/forum_icons.h"

#include <QVariantAnimation>
#include <QWidget>

class AnimatedCount : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRollMs = 500;

    AnimatedCount(qint64 value, ForumIcon icon, int size, QWidget *parent = nullptr);

    qint64 value() const { return m_value; }
    void setValue(qint64 value);
    void setLook(ForumIcon icon, const QColor &color);
    const QColor &color() const { return m_color; }
    ForumIcon icon() const { return m_icon; }
    bool isRolling() const { return m_roll.state() == QAbstractAnimation::Running; }

    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QFont font() const;

    qint64 m_value;
    qint64 m_previous;
    ForumIcon m_icon;
    QColor m_color{Qt::gray};
    int m_size;
    QVariantAnimation m_roll;
};
