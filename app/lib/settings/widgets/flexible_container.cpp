/*
 * Paints the rounded card frame inside the outer margins and lays out the content inside that
 * frame, with kCardPadding added. The layout margins and frameRect both come from m_outer, so
 * setOuterMargins moves the painted frame and the content together.
 */
#include "lib/settings/widgets/flexible_container.h"

#include "lib/core/constants.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

FlexibleContainer::FlexibleContainer(QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
    , m_outer(kPagePadding)
{
    setObjectName(QStringLiteral("flexibleContainer"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *layout = new QVBoxLayout(this);
    // Starts with kPagePadding on every side, matching the initial m_outer.
    layout->setContentsMargins(kPagePadding + kCardPadding);
    layout->setSpacing(0);
    layout->addWidget(content);
}

void FlexibleContainer::setOuterMargins(const QMargins &margins)
{
    m_outer = margins;
    layout()->setContentsMargins(m_outer + kCardPadding);
    update();
}

QRect FlexibleContainer::frameRect() const
{
    return rect().marginsRemoved(m_outer);
}

void FlexibleContainer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor text = palette().color(QPalette::WindowText);
    if (!text.isValid())
        text = Qt::white;
    QColor fill = text;
    fill.setAlphaF(kFillOpacity);
    QColor border = text;
    border.setAlphaF(kBorderOpacity);
    // The half-pixel inset puts the 1-pixel border on whole pixels inside frameRect.
    const QRectF frame = QRectF(frameRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(frame, kRadius, kRadius);
    painter.fillPath(path, fill);
    painter.setPen(QPen(border, 1));
    painter.drawPath(path);
}
