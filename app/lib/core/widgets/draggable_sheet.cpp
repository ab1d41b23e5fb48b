/*
 * Implements a bottom sheet whose height is m_extent times room(), where room() is a fraction of
 * the host's height. setExtent clamps the fraction and place() pins the sheet's bottom edge to the
 * barrier's bottom. A press records the start y and extent; each move recomputes the extent from
 * the vertical distance in units of room(), and far enough below the minimum the sheet pops its
 * own route. show hands the sheet to the root navigator or deletes it.
 */
#include "lib/core/widgets/draggable_sheet.h"

#include "lib/core/utils/globals.h"
#include "packages/router/root_navigator.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// Delegates with a builder that ignores the scroll area and returns the given widget.
DraggableSheet::DraggableSheet(Options options, QWidget *content, QWidget *parent)
    : DraggableSheet(options, [content](QScrollArea *) { return content; }, parent)
{
}

DraggableSheet::DraggableSheet(Options options, const std::function<QWidget *(QScrollArea *)> &buildContent, QWidget *parent)
    : QWidget(parent)
    , m_options(options)
    , m_scroll(new QScrollArea(this))
    , m_content(buildContent(m_scroll))
    , m_extent(std::clamp(options.initial, options.minimum, options.maximum))
{
    QWidget *content = m_content;
    m_scroll->setObjectName(QStringLiteral("sheetScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Not a stop of Tab itself (it shows no focus): Tab goes through the content's
    // controls, and the sheet scrolls to the one that takes the focus.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    m_scroll->setWidget(content);
    auto *layout = new QVBoxLayout(this);
    // Room for the drag handle above the content.
    layout->setContentsMargins(0, std::max(14, options.topRadius / 2), 0, 0);
    layout->addWidget(m_scroll);
}

int DraggableSheet::room() const
{
    // Placed, the sheet lies on the navigator's barrier, which covers the navigator.
    const QWidget *host = parentWidget();
    if (!host)
        host = Globals::navKey().currentState();
    // Without a parent or navigator a height of 600 is assumed; e.g. 800 with room 9/16 gives 450.
    // The floor of 1 keeps the divisor in mouseMoveEvent nonzero.
    const int height = host ? host->height() : 600;
    return std::max(1, int(std::lround(height * m_options.room)));
}

QSize DraggableSheet::sizeHint() const
{
    // E.g. room 450 at extent 0.5 asks for 225 pixels; the width is only a hint.
    return QSize(640, std::max(1, int(std::lround(room() * m_extent))));
}

void DraggableSheet::setExtent(double extent)
{
    m_extent = std::clamp(extent, m_options.minimum, m_options.maximum);
    place();
}

void DraggableSheet::place()
{
    QWidget *barrier = parentWidget();
    if (!barrier)
        return;
    const int h = sizeHint().height();
    const QRect g = geometry();
    // Keeps x and width and moves the top edge, so the sheet grows upward from the barrier's
    // bottom.
    setGeometry(g.x(), barrier->height() - h, g.width(), h);
}

void DraggableSheet::close()
{
    router::RootNavigator *navigator = Globals::navKey().currentState();
    // Does nothing when the navigator holds no route for this sheet.
    if (router::Route *route = navigator ? navigator->routeOf(this) : nullptr)
        navigator->popRoute(route);
}

void DraggableSheet::mousePressEvent(QMouseEvent *event)
{
    // Presses the content leaves alone reach the sheet too: the whole sheet drags.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    m_dragStartY = event->globalPosition().y();
    m_dragStartExtent = m_extent;
    event->accept();
}

void DraggableSheet::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    // Dragging up grows the sheet. E.g. room 450, start 0.5, pointer 90 px lower: 0.5 - 90/450 =
    // 0.3.
    const double wanted = m_dragStartExtent - (event->globalPosition().y() - m_dragStartY) / room();
    event->accept();
    // With minimum 0.5 the limit is 0.4, so the 0.3 above closes the sheet.
    if (wanted < m_options.minimum - kCloseBelow) {
        // Cleared first, so later moves of the same drag do not act on the closing sheet.
        m_dragging = false;
        close();
        return;
    }
    setExtent(wanted);
}

void DraggableSheet::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    event->accept();
}

void DraggableSheet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double radius = m_options.topRadius;
    QPainterPath path;
    // The rectangle reaches radius past the bottom, so only the top corners show rounded.
    path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, radius), radius, radius);
    p.fillPath(path, palette().color(QPalette::Window));
    // The drag handle.
    QColor handle = palette().color(QPalette::WindowText);
    handle.setAlphaF(0.3f);
    p.setBrush(handle);
    // A 32 by 4 pill centred horizontally, 5 px below the top.
    p.drawRoundedRect(QRectF(width() / 2.0 - 16, 5, 32, 4), 2, 2);
}

bool DraggableSheet::show(DraggableSheet *sheet, const QString &name)
{
    router::RootNavigator *navigator = Globals::navKey().currentState();
    if (!navigator) {
        // After false the caller's pointer is dangling and must not be used.
        delete sheet;
        return false;
    }
    sheet->setAutoFillBackground(false);
    navigator->showBottomSheet(sheet, name);
    return true;
}
