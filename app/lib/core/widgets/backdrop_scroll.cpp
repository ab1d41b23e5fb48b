#include "lib/core/widgets/backdrop_scroll.h"

#include <QWidget>

#include <algorithm>
#include <vector>

namespace backdrop_scroll {

QRegion coveredPart(const QWidget *view)
{
    // Widgets above the viewport in the stacking order (a floating button over the
    // list, a sibling of the list or of one of its parents) that overlap it.
    QRegion covered;
    const QRect area = view->rect();
    for (const QWidget *w = view; w && !w->isWindow(); w = w->parentWidget()) {
        const QWidget *parent = w->parentWidget();
        if (!parent)
            break;
        bool above = false;
        for (const QObject *child : parent->children()) {
            if (child == w) {
                above = true;
                continue;
            }
            const auto *sibling = qobject_cast<const QWidget *>(child);
            if (!above || !sibling || sibling->isWindow() || !sibling->isVisible())
                continue;
            QRegion shape = sibling->mask().isEmpty() ? QRegion(sibling->rect()) : sibling->mask();
            shape.translate(view->mapFrom(parent, sibling->pos()));
            covered += shape & area;
        }
    }
    return covered;
}

QWidget *backdropOf(const QWidget *view)
{
    for (QWidget *w = view->parentWidget(); w; w = w->parentWidget()) {
        if (dynamic_cast<const ListBackdrop *>(w))
            return w;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

std::pair<int, int> flatLines(const QWidget *view, const QWidget *w)
{
    if (!w)
        return {0, 0};
    const QRect flat = dynamic_cast<const ListBackdrop *>(w)->flatPart();
    if (flat.isEmpty())
        return {0, 0};
    const QRect inView(view->mapFrom(w, flat.topLeft()), flat.size());
    // Only bands of the view's whole width are moved.
    if (inView.left() > 0 || inView.right() < view->width() - 1)
        return {0, 0};
    const int top = std::max(0, inView.top());
    const int bottom = std::min(view->height(), inView.bottom() + 1);
    if (bottom <= top)
        return {0, 0};
    return {top, bottom};
}

void scrollPixels(QWidget *view, int dy, std::pair<int, int> flat, bool plainBackground)
{
    const QRect area = view->rect();
    const QRegion covered = coveredPart(view);
    if (plainBackground && covered.isEmpty()) {
        // Qt moves the rows and the pixels and paints the strip that comes in.
        view->scroll(0, dy);
        return;
    }
    // Qt copies no pixels when anything lies over the viewport or the viewport is not
    // opaque, and paints all of it again. So: the rows are moved without painting
    // (updates off, and the viewport not opaque for that moment, so that nothing is
    // copied either), then the pixels are copied band by band in the bands of full width
    // that nothing covers and whose background is one colour, and the other bands are
    // painted again.
    view->setAttribute(Qt::WA_UpdatesDisabled, true);
    if (plainBackground)
        view->setAutoFillBackground(false);
    view->scroll(0, dy);
    // For the copies the viewport counts as opaque. Over a backdrop that holds in the
    // bands copied: what lies behind a pixel there is the same colour before and after.
    const bool opaquePaint = view->testAttribute(Qt::WA_OpaquePaintEvent);
    if (plainBackground)
        view->setAutoFillBackground(true);
    else
        view->setAttribute(Qt::WA_OpaquePaintEvent, true);
    view->setAttribute(Qt::WA_UpdatesDisabled, false);

    std::vector<std::pair<int, int>> spans; // not copied: [top, bottom) of the view's height
    for (const QRect &r : covered)
        spans.emplace_back(r.top(), r.bottom() + 1);
    if (flat.first > 0)
        spans.emplace_back(0, flat.first);
    if (flat.second < area.height())
        spans.emplace_back(flat.second, area.height());
    std::sort(spans.begin(), spans.end());
    std::vector<QRect> repainted;
    int y = 0;
    const auto scrollBand = [&](int top, int bottom) {
        if (bottom > top)
            view->scroll(0, dy, QRect(0, top, area.width(), bottom - top));
    };
    for (std::size_t i = 0; i < spans.size();) {
        int top = spans[i].first, bottom = spans[i].second;
        for (++i; i < spans.size() && spans[i].first <= bottom; ++i)
            bottom = std::max(bottom, spans[i].second);
        scrollBand(y, top);
        repainted.emplace_back(0, top, area.width(), bottom - top);
        y = bottom;
    }
    scrollBand(y, area.height());
    if (!plainBackground)
        view->setAttribute(Qt::WA_OpaquePaintEvent, opaquePaint);
    for (const QRect &band : repainted)
        view->update(band);
}

} // namespace backdrop_scroll
