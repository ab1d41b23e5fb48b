/*
 * Paints a one-pixel grey line at 35% opacity across the middle of a nine-pixel strip that
 * stretches to its parent's width.
 */
#include "lib/settings/widgets/settings_divider.h"

#include <QPainter>

SettingsDivider::SettingsDivider(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(9);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SettingsDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor grey(Qt::gray);
    grey.setAlphaF(0.35);
    painter.fillRect(QRect(0, height() / 2, width(), 1), grey);
}
