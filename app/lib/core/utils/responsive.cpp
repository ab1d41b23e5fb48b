/*
 * Centres one child in a row between two equal stretches and caps the child's width at maxWidth.
 */
#include "lib/core/utils/responsive.h"

#include <QHBoxLayout>

ResponsiveCenter::ResponsiveCenter(QWidget *child, double maxWidth, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_maxWidth(maxWidth)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch(1);
    child->setMaximumWidth(int(maxWidth));
    child->setSizePolicy(QSizePolicy::Expanding, child->sizePolicy().verticalPolicy());
    // A stretch factor of 1000 against the sides' 1 gives the child nearly all the width up to its
    // cap; past the cap the two stretches split what is left evenly.
    row->addWidget(child, 1000);
    row->addStretch(1);
}
