#include "lib/text_translator/clickable_text_view.h"

#include "lib/core/widgets/card_frame.h"
#include "lib/core/widgets/keyboard_focus.h"
#include "lib/core/widgets/list_scroll_bar.h"
#include "lib/text_translator/bottom_sheet.h"

#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPaddingX = 4;
constexpr int kPaddingY = 5;
// How many words are taken between two looks at the clock.
constexpr int kWordsPerLook = 64;

QColor hoverColour(const QWidget *widget, double opacity)
{
    QColor c = widget->palette().color(QPalette::WindowText);
    c.setAlphaF(float(opacity));
    return c;
}

} // namespace

_WordFlowView::_WordFlowView(const QString &text, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_text(text)
{
    // The lines as QString::split on line breaks gives them (an empty one after a last
    // break), found with no copy.
    m_lineStarts.push_back(0);
    for (qsizetype at = m_text.indexOf(QLatin1Char('\n')); at >= 0; at = m_text.indexOf(QLatin1Char('\n'), at + 1))
        m_lineStarts.push_back(at + 1);
    // Room for every word at once: the list grows into it a slice at a time instead of
    // being copied as it grows (a word takes five characters or more with its blank).
    m_words.reserve(std::size_t(m_text.size() / 5 + 1));
    init();
}

_WordFlowView::_WordFlowView(const QTextDocument *document, QList<TextTail> tails, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_document(document)
    , m_block(document->begin())
    , m_tails(std::move(tails))
    , m_sourceDone(false)
{
    // Room for all of the text, taken now and filled a piece per slice: the views of the
    // distinct words point into it, so it never moves. (Memory is only reserved here; its
    // pages are touched as the pieces come.)
    qsizetype size = std::max(0, document->characterCount() - 1);
    for (const TextTail &tail : std::as_const(m_tails))
        size += std::max<qsizetype>(0, tail.text.size() - tail.from);
    m_text.reserve(size);
    m_lineStarts.push_back(0);
    m_words.reserve(std::size_t(size / 5 + 1));
    init();
}

void _WordFlowView::init()
{
    // As much room for the distinct words as for the words: their list is not copied as
    // it grows either.
    m_distinctWords.reserve(m_words.capacity());
    setObjectName(QStringLiteral("wordFlow"));
    // The lists' scroll bar: its groove and handle painted once and copied at each step.
    setVerticalScrollBar(new ListScrollBar(Qt::Vertical, this));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    m_font = font();
    m_font.setPixelSize(15);
    m_font.setWeight(QFont::Medium);
    m_bounce.setDuration(ClickableTextView::kBounceMs);
    m_bounce.setStartValue(0.0);
    m_bounce.setEndValue(1.0);
    connect(&m_bounce, &QVariantAnimation::valueChanged, this, [this] { repaintWord(m_bouncing); });
    connect(&m_bounce, &QVariantAnimation::finished, this, [this] {
        const int done = m_bouncing;
        m_bouncing = -1;
        repaintWord(done);
    });
    startTaking();
}

void _WordFlowView::stopTaking()
{
    m_document = nullptr;
    m_block = QTextBlock();
    m_tails.clear();
    m_sourceDone = true;
    m_sliceQueued = false;
    m_nextLine = lineCount();
}

void _WordFlowView::readMore(qsizetype budget)
{
    // The document first, its lines joined by line breaks (its line and paragraph
    // separators read as line breaks and its non-breaking spaces as blanks, as its plain
    // text gives them); then the tails.
    while (budget > 0 && m_document && m_block.isValid()) {
        const QString line = m_block.text();
        const qsizetype n = std::min(budget, line.size() - m_blockAt);
        QString piece = line.mid(m_blockAt, n);
        for (QChar &c : piece) {
            if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1)
                c = QLatin1Char('\n');
            else if (c == QChar::Nbsp)
                c = QLatin1Char(' ');
        }
        appendText(piece);
        budget -= n;
        m_blockAt += n;
        if (m_blockAt >= line.size()) {
            m_block = m_block.next();
            m_blockAt = 0;
            if (m_block.isValid()) {
                appendText(u"\n");
                --budget;
            }
        }
    }
    while (budget > 0 && !m_tails.isEmpty()) {
        TextTail &tail = m_tails.first();
        const qsizetype n = std::min(budget, tail.text.size() - tail.from);
        appendText(QStringView(tail.text).mid(tail.from, n));
        budget -= n;
        tail.from += n;
        if (tail.from >= tail.text.size())
            m_tails.removeFirst();
    }
    m_sourceDone = !(m_document && m_block.isValid()) && m_tails.isEmpty();
}

void _WordFlowView::appendText(QStringView piece)
{
    if (piece.isEmpty())
        return;
    const QChar *before = m_text.constData();
    const qsizetype from = m_text.size();
    m_text.append(piece);
    for (qsizetype at = m_text.indexOf(QLatin1Char('\n'), from); at >= 0; at = m_text.indexOf(QLatin1Char('\n'), at + 1))
        m_lineStarts.push_back(at + 1);
    // The room kept was too small after all (the document told another size): the text
    // moved, and the distinct words' views with it.
    if (m_text.constData() != before)
        rekeyDistinct();
}

void _WordFlowView::rekeyDistinct()
{
    m_distinct.clear();
    for (std::size_t i = 0; i < m_distinctWords.size(); ++i)
        m_distinct.insert(viewOf(m_words[std::size_t(m_distinctWords[i].first)]), qint32(i));
}

QStringView _WordFlowView::lineAt(qsizetype line) const
{
    const qsizetype start = m_lineStarts[std::size_t(line)];
    const qsizetype end = line + 1 < lineCount() ? m_lineStarts[std::size_t(line + 1)] - 1 : m_text.size();
    return QStringView(m_text).mid(start, end - start);
}

void _WordFlowView::startTaking()
{
    m_sliceQueued = false;
    m_words.clear();
    m_distinct.clear();
    m_distinctWords.clear();
    m_glyphs.clear();
    m_glyphsUsed = kGlyphBlock;
    m_fonts.clear();
    m_nextLine = 0;
    m_nextPos = 0;
    const QFontMetrics metrics(m_font);
    m_rowHeight = metrics.height() + 2 * kPaddingY;
    m_blank = metrics.horizontalAdvance(QLatin1Char(' '));
    // The text's baseline in a chip, its line centred as its row's middle.
    const QFontMetricsF exact(m_font);
    m_baseline = (qreal(m_rowHeight - 2) - exact.height()) / 2 + exact.ascent();
    m_placeX = m_placeY = 0;
    m_placeLine = -1;
    m_contentHeight = 0;
    // The first slice in an event of its own, after the view is shown in its font.
    queueSlice();
}

void _WordFlowView::queueSlice()
{
    if (m_sliceQueued || isComplete())
        return;
    m_sliceQueued = true;
    QTimer::singleShot(0, this, [this] {
        if (m_sliceQueued)
            takeSlice();
    });
}

void _WordFlowView::takeSlice()
{
    m_sliceQueued = false;
    if (isComplete())
        return;
    QElapsedTimer clock;
    clock.start();
    const bool placing = m_laidOutWidth > 0;
    int sinceLook = 0;
    for (;;) {
        if (m_nextLine >= completeLineCount()) {
            // The lines read so far are taken: read on, or the text is done.
            if (m_sourceDone)
                break;
            readMore(kReadPiece);
            if (clock.elapsed() >= kSliceMs)
                break;
            continue;
        }
        const QStringView line = lineAt(m_nextLine);
        const qsizetype n = line.size();
        qsizetype i = m_nextPos;
        while (i < n && line.at(i).isSpace())
            ++i;
        if (i >= n) {
            ++m_nextLine;
            m_nextPos = 0;
            continue;
        }
        const qsizetype start = i;
        while (i < n && !line.at(i).isSpace())
            ++i;
        m_nextPos = i;
        const QStringView text = line.mid(start, i - start);
        auto it = m_distinct.constFind(text);
        const bool known = it != m_distinct.cend();
        if (!known) {
            // Each distinct word is shaped and measured once: long texts repeat most of
            // their words.
            m_distinctWords.push_back(shape(text.toString()));
            m_distinctWords.back().first = qint32(m_words.size());
            it = m_distinct.insert(text, qint32(m_distinctWords.size() - 1));
        }
        m_words.push_back({qint32(m_nextLine), qint32(start), qint32(i - start), *it, {}});
        if (placing)
            place(m_words.back());
        // The clock is looked at every few words, and after each new word (its shaping costs
        // as much as many known words).
        if (++sinceLook == kWordsPerLook || !known) {
            sinceLook = 0;
            if (clock.elapsed() >= kSliceMs)
                break;
        }
    }
    if (placing) {
        updateRange();
        viewport()->update();
    }
    if (isComplete()) {
        emit completed();
        return;
    }
    queueSlice();
}

_WordFlowView::Distinct _WordFlowView::shape(const QString &word)
{
    QTextLayout layout(word, m_font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = line.glyphRuns();
    // The glyphs are kept when they are all in one font (a word that needs another font
    // for some of its letters is drawn as text).
    qsizetype count = 0;
    for (const QGlyphRun &run : runs) {
        if (run.rawFont() != runs.first().rawFont()) {
            count = 0;
            break;
        }
        count += run.glyphIndexes().size();
    }
    Distinct kept;
    kept.width = qRound(line.horizontalAdvance()) + 2 * kPaddingX;
    if (count > 0 && count <= kGlyphBlock) {
        const QRawFont &font = runs.first().rawFont();
        const auto known = std::find(m_fonts.begin(), m_fonts.end(), font);
        kept.font = int(known - m_fonts.begin());
        if (known == m_fonts.end())
            m_fonts.push_back(font);
        if (m_glyphsUsed + count > kGlyphBlock) {
            m_glyphs.push_back(std::make_unique_for_overwrite<Glyph[]>(std::size_t(kGlyphBlock)));
            m_glyphsUsed = 0;
        }
        kept.block = qint32(m_glyphs.size() - 1);
        kept.from = qint32(m_glyphsUsed);
        kept.count = qint32(count);
        Glyph *glyph = m_glyphs.back().get() + m_glyphsUsed;
        const qreal baseline = line.ascent();
        for (const QGlyphRun &run : runs) {
            const QList<quint32> indexes = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < indexes.size(); ++i)
                *glyph++ = {indexes[i], float(positions[i].x()), float(positions[i].y() - baseline)};
        }
        m_glyphsUsed += count;
        if (std::size_t(count) > m_runIndexes.size()) {
            m_runIndexes.resize(std::size_t(count));
            m_runPositions.resize(std::size_t(count));
        }
    }
    return kept;
}

int _WordFlowView::shapedWordCount() const
{
    return int(std::count_if(m_distinctWords.begin(), m_distinctWords.end(), [](const Distinct &d) { return d.font >= 0; }));
}

void _WordFlowView::place(FlowWord &w)
{
    const int width = widthOf(w);
    if (w.line != m_placeLine) {
        if (m_placeLine >= 0)
            m_placeY += m_rowHeight;
        m_placeX = 0;
        m_placeLine = w.line;
    } else if (m_placeX > 0 && m_placeX + width > m_laidOutWidth) {
        // The word does not fit after the others: it starts the next row.
        m_placeY += m_rowHeight;
        m_placeX = 0;
    }
    w.rect = QRect(m_placeX, m_placeY, std::min(width, m_laidOutWidth), m_rowHeight);
    // Each word is followed by one blank.
    m_placeX += width + m_blank;
    m_contentHeight = m_placeY + m_rowHeight;
}

void _WordFlowView::layoutWords()
{
    const int available = viewport()->width();
    if (available <= 0)
        return;
    m_laidOutWidth = available;
    m_placeX = m_placeY = 0;
    m_placeLine = -1;
    m_contentHeight = 0;
    for (FlowWord &w : m_words)
        place(w);
    updateRange();
}

void _WordFlowView::updateRange()
{
    verticalScrollBar()->setRange(0, std::max(0, m_contentHeight - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(m_rowHeight);
}

void _WordFlowView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (viewport()->width() != m_laidOutWidth)
        layoutWords();
    else
        updateRange();
}

void _WordFlowView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange && font().family() != m_font.family()) {
        // The theme's family came (through the style sheet): the words are taken again
        // in it, from the top.
        m_font.setFamily(font().family());
        startTaking();
        viewport()->update();
    }
}

void _WordFlowView::scrollContentsBy(int, int dy)
{
    // Where what lies behind is one colour, the lines in sight are moved as pixels and
    // only those that come into sight are painted; the others are painted again.
    QWidget *view = viewport();
    const auto [top, bottom] = readBackdrop() ? m_backdropFlat : std::pair(0, 0);
    if (bottom - top <= std::abs(dy)) {
        view->update();
        return;
    }
    view->scroll(0, dy, QRect(0, top, view->width(), bottom - top));
    if (top > 0)
        view->update(QRect(0, 0, view->width(), top));
    if (bottom < view->height())
        view->update(QRect(0, bottom, view->width(), view->height() - bottom));
}

size_t _WordFlowView::backdropKey() const
{
    // The page's look, and the place and size of the view and of everything it lies in.
    size_t key = qHashMulti(0, window()->palette().cacheKey(), palette().cacheKey(), devicePixelRatioF());
    for (const QWidget *w = viewport(); w; w = w->isWindow() ? nullptr : w->parentWidget())
        key = qHashMulti(key, w->x(), w->y(), w->width(), w->height());
    return key;
}

bool _WordFlowView::readBackdrop()
{
    const size_t key = backdropKey();
    if (key == m_backdropKey)
        return !m_backdrop.empty();
    m_backdropKey = key;
    m_backdrop.clear();
    m_backdropFlat = {0, 0};
    QWidget *view = viewport();
    const qreal ratio = devicePixelRatioF();
    if (!isVisible() || view->width() <= 0 || view->height() <= 0) {
        // Read once it shows.
        m_backdropKey = 0;
    } else if (ratio == std::floor(ratio)) {
        // Three columns of what the page paints there, from the window down to the
        // view (each without its children): the view's two edges and its middle.
        const int lines = view->height() * int(ratio);
        QImage columns(3, lines, QImage::Format_RGB32);
        columns.setDevicePixelRatio(ratio);
        columns.fill(Qt::black);
        std::vector<QWidget *> below;
        for (QWidget *w = this; w; w = w->isWindow() ? nullptr : w->parentWidget())
            below.push_back(w);
        const int xs[3] = {0, view->width() / 2, view->width() - 1};
        for (auto w = below.rbegin(); w != below.rend(); ++w)
            for (int c = 0; c < 3; ++c) {
                const QPoint at = view->mapTo(*w, QPoint(xs[c], 0));
                (*w)->render(&columns, QPoint(c, 0), QRegion(at.x(), at.y(), 1, view->height()),
                             (*w)->isWindow() ? QWidget::DrawWindowBackground : QWidget::RenderFlags());
            }
        m_backdrop.resize(std::size_t(lines));
        int runFrom = 0;
        for (int y = 0; y < lines; ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(columns.constScanLine(y));
            if (line[0] != line[1] || line[1] != line[2]) {
                m_backdrop.clear();
                m_backdropFlat = {0, 0};
                break;
            }
            m_backdrop[std::size_t(y)] = line[1];
            if (y > 0 && line[1] != m_backdrop[std::size_t(y - 1)])
                runFrom = y;
            if (y + 1 - runFrom > m_backdropFlat.second - m_backdropFlat.first)
                m_backdropFlat = {runFrom, y + 1};
        }
        // In the view's own lines: whole lines of device pixels at their edges.
        const int r = int(ratio);
        m_backdropFlat = {(m_backdropFlat.first + r - 1) / r, m_backdropFlat.second / r};
    }
    // Painted here, the page need not be painted under the view. (When it no longer can
    // be, the page is painted under it again from the next paint on.)
    const bool was = view->testAttribute(Qt::WA_OpaquePaintEvent);
    view->setAttribute(Qt::WA_OpaquePaintEvent, !m_backdrop.empty());
    if (was && m_backdrop.empty())
        view->update();
    return !m_backdrop.empty();
}

void _WordFlowView::paintBackdrop(QPainter &p, const QRect &area) const
{
    // A fill per run of lines of one colour: opaque fills, which Qt's raster engine does
    // on this thread whatever their size.
    const qreal ratio = devicePixelRatioF();
    const int from = std::max(0, int(area.top() * ratio));
    const int to = std::min(int(m_backdrop.size()), int((area.bottom() + 1) * ratio));
    for (int y = from; y < to;) {
        int end = y + 1;
        while (end < to && m_backdrop[std::size_t(end)] == m_backdrop[std::size_t(y)])
            ++end;
        p.fillRect(QRectF(area.left(), y / ratio, area.width(), (end - y) / ratio), QColor::fromRgb(m_backdrop[std::size_t(y)]));
        y = end;
    }
}

int _WordFlowView::firstWordBelow(int y) const
{
    const auto it = std::partition_point(m_words.begin(), m_words.end(), [y](const FlowWord &w) { return w.rect.bottom() < y; });
    return int(it - m_words.begin());
}

int _WordFlowView::wordAtPoint(const QPoint &viewportPoint) const
{
    const QPoint at = viewportPoint + QPoint(0, verticalScrollBar()->value());
    for (int i = firstWordBelow(at.y()); i < wordCount(); ++i) {
        const QRect &r = m_words[std::size_t(i)].rect;
        if (r.top() > at.y())
            break;
        if (r.contains(at))
            return i;
    }
    return -1;
}

QRect _WordFlowView::showWord(int index)
{
    if (m_laidOutWidth < 0)
        layoutWords();
    const QRect r = wordRect(index);
    QScrollBar *bar = verticalScrollBar();
    if (r.top() < bar->value())
        bar->setValue(r.top());
    else if (r.bottom() > bar->value() + viewport()->height())
        bar->setValue(r.bottom() - viewport()->height() + 1);
    return r.translated(0, -bar->value());
}

void _WordFlowView::repaintWord(int index)
{
    if (index < 0 || index >= wordCount())
        return;
    viewport()->update(wordRect(index).translated(0, -verticalScrollBar()->value()).adjusted(-2, -2, 2, 2));
}

void _WordFlowView::paintEvent(QPaintEvent *event)
{
    const bool backdrop = readBackdrop();
    QPainter p(viewport());
    if (backdrop)
        paintBackdrop(p, event->rect());
    p.setFont(m_font);
    const int offset = verticalScrollBar()->value();
    const QRect area = event->rect().translated(0, offset);
    const QColor text = palette().color(QPalette::WindowText);
    const QColor chip = hoverColour(this, 0.05);
    const QColor lit = hoverColour(this, 0.12);
    const QColor pressed = hoverColour(this, 0.2);
    p.setPen(text);
    for (int i = firstWordBelow(area.top()); i < wordCount(); ++i) {
        const FlowWord &w = m_words[std::size_t(i)];
        if (w.rect.top() > area.bottom())
            break;
        if (!w.rect.intersects(area))
            continue;
        const QRect box = w.rect.translated(0, -offset).adjusted(1, 1, -1, -1);
        // Each word is a small button: a faint chip, brighter under the mouse or pressed.
        const QColor &fill = i == m_pressed ? pressed : (i == m_hovered || i == m_focused) ? lit : chip;
        if (i == m_bouncing || (i == m_focused && hasFocus())) {
            // The word taken or focused is drawn as a path (it shrinks a little and
            // back while the tap is taken; the focus outlines it).
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            const QRectF round(box);
            if (i == m_bouncing) {
                const double t = m_bounce.currentValue().toDouble();
                const double scale = 1.0 - 0.12 * (t < 0.5 ? t * 2 : (1 - t) * 2);
                const QPointF c = round.center();
                p.translate(c);
                p.scale(scale, scale);
                p.translate(-c);
            }
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(round, 6, 6);
            if (i == m_focused && hasFocus())
                paintFocusRing(p, this, QRectF(w.rect.translated(0, -offset)), 7);
            p.setPen(text);
            drawText(p, QPointF(box.left() + kPaddingX, box.top() + m_baseline), w);
            p.restore();
            continue;
        }
        const bool cut = box.width() < widthOf(w) - 2;
        if (cut) {
            // Wider than the box: cut at its edge.
            p.save();
            p.setClipRect(box);
        }
        paintWord(p, QRectF(box), fill, text, w);
        if (cut)
            p.restore();
    }
}

void _WordFlowView::paintWord(QPainter &p, const QRectF &box, const QColor &fill, const QColor &text, const FlowWord &word)
{
    // The chip copies its cached corners and fills its sides (a rounded path per word
    // would cost most of the frame); the text is drawn on it.
    card_frame::paint(p, box.toRect(), fill, Qt::transparent, 6);
    p.setPen(text);
    drawText(p, QPointF(box.left() + kPaddingX, box.top() + m_baseline), word);
}

void _WordFlowView::drawText(QPainter &p, const QPointF &start, const FlowWord &word)
{
    const Distinct &shape = m_distinctWords[std::size_t(word.distinct)];
    if (shape.font < 0) {
        p.drawText(start, viewOf(word).toString());
        return;
    }
    // The glyphs kept, through room kept for them: nothing is shaped or made here.
    const Glyph *glyph = m_glyphs[std::size_t(shape.block)].get() + shape.from;
    for (qint32 i = 0; i < shape.count; ++i) {
        m_runIndexes[std::size_t(i)] = glyph[i].index;
        m_runPositions[std::size_t(i)] = QPointF(glyph[i].x, glyph[i].y);
    }
    m_run.setRawFont(m_fonts[std::size_t(shape.font)]);
    m_run.setRawData(m_runIndexes.data(), m_runPositions.data(), shape.count);
    p.drawGlyphRun(start, m_run);
}

void _WordFlowView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    const int before = m_pressed;
    m_pressed = wordAtPoint(event->position().toPoint());
    repaintWord(before);
    repaintWord(m_pressed);
    if (m_pressed >= 0) {
        m_bouncing = m_pressed;
        m_bounce.stop();
        m_bounce.start();
    }
}

void _WordFlowView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mouseReleaseEvent(event);
    const int pressed = m_pressed;
    m_pressed = -1;
    repaintWord(pressed);
    if (pressed >= 0 && wordAtPoint(event->position().toPoint()) == pressed) {
        m_focused = pressed;
        emit activated(pressed);
    }
}

void _WordFlowView::mouseMoveEvent(QMouseEvent *event)
{
    int hovered = wordAtPoint(event->position().toPoint());
    if (hovered == m_hovered)
        return;
    std::swap(hovered, m_hovered);
    repaintWord(hovered);
    repaintWord(m_hovered);
    viewport()->setCursor(m_hovered >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void _WordFlowView::leaveEvent(QEvent *event)
{
    QAbstractScrollArea::leaveEvent(event);
    const int hovered = m_hovered;
    m_hovered = -1;
    repaintWord(hovered);
}

void _WordFlowView::keyPressEvent(QKeyEvent *event)
{
    if (m_words.empty())
        return QAbstractScrollArea::keyPressEvent(event);
    const int before = m_focused;
    switch (event->key()) {
    case Qt::Key_Right:
        m_focused = std::min(wordCount() - 1, m_focused + 1);
        break;
    case Qt::Key_Left:
        m_focused = std::max(0, m_focused - 1);
        break;
    case Qt::Key_Home:
        m_focused = 0;
        break;
    case Qt::Key_End:
        m_focused = wordCount() - 1;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (m_focused >= 0) {
            m_bouncing = m_focused;
            m_bounce.stop();
            m_bounce.start();
            emit activated(m_focused);
        }
        return;
    default:
        return QAbstractScrollArea::keyPressEvent(event);
    }
    showWord(m_focused);
    repaintWord(before);
    repaintWord(m_focused);
}

void _WordFlowView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    if (m_focused < 0 && !m_words.empty() && event->reason() != Qt::MouseFocusReason)
        m_focused = std::min(firstWordBelow(verticalScrollBar()->value()), wordCount() - 1);
    repaintWord(m_focused);
}

void _WordFlowView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    repaintWord(m_focused);
}

ClickableTextView::ClickableTextView(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_flow(new _WordFlowView(text, this))
{
    setUp();
}

ClickableTextView::ClickableTextView(const QTextDocument *document, QList<TextTail> tails, QWidget *parent)
    : QWidget(parent)
    , m_flow(new _WordFlowView(document, std::move(tails), this))
{
    setUp();
}

void ClickableTextView::setUp()
{
    setObjectName(QStringLiteral("clickableTextView"));
    setFixedHeight(kHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(m_flow);
    connect(m_flow, &_WordFlowView::activated, this, [this](int index) {
        const QPointer<ClickableTextView> self(this);
        QTimer::singleShot(kBounceMs, this, [self, index] {
            if (self)
                self->openSheet(index);
        });
    });
}

QString ClickableTextView::lookupWord(const QString &word)
{
    QString cleaned = word;
    cleaned.remove(QLatin1Char('.'));
    cleaned.remove(QLatin1Char(','));
    cleaned.remove(QLatin1Char('/'));
    cleaned.remove(QLatin1Char(';'));
    return cleaned;
}

void ClickableTextView::openSheet(int index)
{
    const QPointer<ClickableTextView> self(this);
    // The search ends when the sheet closes, however it closes, while this view lives.
    openWordSheet(lookupWord(m_flow->wordAt(index)), [self] {
        if (self)
            cancelWordSearch(self);
    });
}

void ClickableTextView::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(hoverColour(this, 0.06));
    const QRect area = event->rect();
    for (int top = area.top(); top <= area.bottom(); top += kBandLines) {
        p.setClipRect(QRect(area.left(), top, area.width(), std::min(kBandLines, area.bottom() + 1 - top)));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
}
