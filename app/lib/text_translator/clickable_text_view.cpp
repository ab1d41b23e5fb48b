#include "lib/text_translator/clickable_text_view.h"

#include "lib/core/widgets/card_frame.h"
#include "lib/core/widgets/keyboard_focus.h"
#include "lib/core/widgets/list_scroll_bar.h"
#include "lib/text_translator/bottom_sheet.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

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
    for (std::size_t i = 0; i < m_firstOf.size(); ++i)
        m_distinct.insert(viewOf(m_words[std::size_t(m_firstOf[i])]), qint32(i));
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
    m_widths.clear();
    m_firstOf.clear();
    m_pictures.clear();
    m_nextLine = 0;
    m_nextPos = 0;
    const QFontMetrics metrics(m_font);
    m_rowHeight = metrics.height() + 2 * kPaddingY;
    m_blank = metrics.horizontalAdvance(QLatin1Char(' '));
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
    const QFontMetrics metrics(m_font);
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
        if (it == m_distinct.cend()) {
            // Each distinct word is measured once: long texts repeat most of their words.
            m_widths.push_back(metrics.horizontalAdvance(text.toString()) + 2 * kPaddingX);
            m_firstOf.push_back(qint32(m_words.size()));
            it = m_distinct.insert(text, qint32(m_widths.size() - 1));
        }
        m_words.push_back({qint32(m_nextLine), qint32(start), qint32(i - start), *it, {}});
        if (placing)
            place(m_words.back());
        if (++sinceLook == kWordsPerLook) {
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

void _WordFlowView::scrollContentsBy(int, int)
{
    viewport()->update();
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
    QPainter p(viewport());
    p.setFont(m_font);
    const int offset = verticalScrollBar()->value();
    const QRect area = event->rect().translated(0, offset);
    const QColor text = palette().color(QPalette::WindowText);
    const QColor chip = hoverColour(this, 0.05);
    const QColor lit = hoverColour(this, 0.12);
    const QColor pressed = hoverColour(this, 0.2);
    // The text's top and baseline in a chip, centred as its row's middle.
    const QFontMetricsF metrics(m_font);
    const qreal top = (qreal(m_rowHeight - 2) - metrics.height()) / 2;
    const qreal baseline = top + metrics.ascent();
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
            p.drawText(QPointF(box.left() + kPaddingX, box.top() + baseline), viewOf(w).toString());
            p.restore();
            continue;
        }
        const bool cut = box.width() < widthOf(w) - 2;
        const bool plain = i != m_pressed && i != m_hovered && i != m_focused;
        if (plain && !cut) {
            // A word in its plain look: the picture of its chip and text, made once while
            // it is among the words drawn lately (long texts repeat most of their words).
            if (const QPixmap *picture = pictureOf(w, box.size(), chip, text)) {
                p.drawPixmap(box.topLeft(), *picture);
                continue;
            }
        }
        if (cut) {
            // Wider than the box: cut at its edge.
            p.save();
            p.setClipRect(box);
        }
        paintWord(p, QRectF(box), fill, text, viewOf(w));
        if (cut)
            p.restore();
    }
}

void _WordFlowView::paintWord(QPainter &p, const QRectF &box, const QColor &fill, const QColor &text, QStringView word) const
{
    // The chip copies its cached corners and fills its sides (a rounded path per word
    // would cost most of the frame); the text is drawn on it.
    card_frame::paint(p, box.toRect(), fill, Qt::transparent, 6);
    const QFontMetricsF metrics(m_font);
    const qreal top = (qreal(m_rowHeight - 2) - metrics.height()) / 2;
    p.setPen(text);
    p.drawText(QPointF(box.left() + kPaddingX, box.top() + top + metrics.ascent()), word.toString());
}

const QPixmap *_WordFlowView::pictureOf(const FlowWord &w, const QSize &box, const QColor &fill, const QColor &text)
{
    const qreal ratio = devicePixelRatioF();
    if (m_picturesFill != fill.rgba() || m_picturesText != text.rgba() || m_picturesRatio != ratio) {
        // Made in other colours (a new theme) or for another screen.
        m_pictures.clear();
        m_picturesFill = fill.rgba();
        m_picturesText = text.rgba();
        m_picturesRatio = ratio;
    }
    if (QPixmap *kept = m_pictures.object(w.distinct))
        return kept;
    auto *picture = new QPixmap(box * ratio);
    picture->setDevicePixelRatio(ratio);
    picture->fill(Qt::transparent);
    {
        QPainter painter(picture);
        painter.setFont(m_font);
        paintWord(painter, QRectF(QPointF(0, 0), QSizeF(box)), fill, text, viewOf(w));
    }
    const int kilobytes = std::max(1, int(qint64(picture->width()) * picture->height() * 4 / 1024));
    // (One that would not fit is deleted at once.)
    if (!m_pictures.insert(w.distinct, picture, kilobytes))
        return nullptr;
    return m_pictures.object(w.distinct);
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

void ClickableTextView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(hoverColour(this, 0.06));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}
