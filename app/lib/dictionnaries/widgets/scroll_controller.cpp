/*
 * Reads and sets the vertical scroll bar of the one attached view, or returns 0 when none is
 * attached. It forwards the bar's value changes as scrolled, and as reachedEnd when the value is
 * at the bar's maximum.
 */
#include "lib/dictionnaries/widgets/scroll_controller.h"

#include <QScrollBar>

int ScrollController::offset() const
{
    return m_view ? m_view->verticalScrollBar()->value() : 0;
}

int ScrollController::maxScrollExtent() const
{
    return m_view ? m_view->verticalScrollBar()->maximum() : 0;
}

bool ScrollController::atEnd() const
{
    // A view whose content fits has a maximum of 0, so it counts as being at its end.
    return m_view && offset() >= maxScrollExtent();
}

void ScrollController::jumpTo(int offset)
{
    if (m_view)
        m_view->verticalScrollBar()->setValue(offset);
}

void ScrollController::attach(QAbstractScrollArea *view)
{
    // Attaching the current view again keeps its existing connection.
    if (view == m_view)
        return;
    // The old connection is cut before the swap, so a previous bar no longer emits through this
    // controller.
    disconnect(m_valueChanged);
    m_view = view;
    if (!view)
        return;
    QScrollBar *bar = view->verticalScrollBar();
    m_valueChanged = connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        Q_EMIT scrolled(value);
        // A bar with nothing to scroll has a maximum of 0 and never emits reachedEnd.
        if (bar->maximum() > 0 && value >= bar->maximum())
            Q_EMIT reachedEnd();
    });
}

void ScrollController::detach(QAbstractScrollArea *view)
{
    if (view && view == m_view) {
        disconnect(m_valueChanged);
        m_view = nullptr;
    }
}
