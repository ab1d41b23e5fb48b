#include "lib/text_translator/clickable_text_view.h"

#include "lib/core/widgets/card_frame.h"
#include "lib/text_translator/bottom_sheet.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kPaddingX = 4;
constexpr int kPaddingY = 5;

// The pieces of a line between runs of white space; none for white space alone.
void splitWords(const QString &line, int lineIndex, const std::function<void(QString, int)> &add)
{
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && line.at(i).isSpace())
            ++i;
        const qsizetype start = i;
        while (i < n && !line.at(i).isSpace())
            ++i;
        if (i > start)
            add(line.mid(start, i - start), lineIndex);
    }
}

QColor hoverColour(const QWidget *widget, double opacity)
{
    QColor c = widget->palette().color(QPalette::WindowText);
    c.setAlphaF(float(opacity));
    return c;
}

} // namespace

_WordFlowView::_WordFlowView(const QStringList &lines, QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("wordFlow"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    m_font = font();
    m_font.setPixelSize(15);
    m_font.setWeight(QFont::Medium);
    for (qsizetype l = 0; l < lines.size(); ++l)
        splitWords(lines.at(l), int(l), [this](QString word, int line) { m_words.push_back({std::move(word), line, 0, {}}); });
    m_bounce.setDuration(ClickableTextView::kBounceMs);
    m_bounce.setStartValue(0.0);
    m_bounce.setEndValue(1.0);
    connect(&m_bounce, &QVariantAnimation::valueChanged, this, [this] { repaintWord(m_bouncing); });
    connect(&m_bounce, &QVariantAnimation::finished, this, [this] {
        const int done = m_bouncing;
        m_bouncing = -1;
        repaintWord(done);
    });
}

void _WordFlowView::layoutWords()
{
    const int available = viewport()->width();
    if (available <= 0)
        return;
    const QFontMetrics metrics(m_font);
    m_rowHeight = metrics.height() + 2 * kPaddingY;
    if (m_words.empty() || m_words.front().width == 0) {
        // Each distinct word is measured once: long texts repeat most of their words.
        QHash<QString, int> widths;
        for (FlowWord &w : m_words) {
            auto it = widths.constFind(w.text);
            if (it == widths.cend())
                it = widths.insert(w.text, metrics.horizontalAdvance(w.text));
            w.width = *it + 2 * kPaddingX;
        }
    }
    // Each word is followed by one blank.
    const int blank = metrics.horizontalAdvance(QLatin1Char(' '));
    int x = 0;
    int y = 0;
    int line = -1;
    for (FlowWord &w : m_words) {
        if (w.line != line) {
            if (line >= 0)
                y += m_rowHeight;
            x = 0;
            line = w.line;
        } else if (x > 0 && x + w.width > available) {
            // The word does not fit after the others: it starts the next row.
            y += m_rowHeight;
            x = 0;
        }
        w.rect = QRect(x, y, std::min(w.width, available), m_rowHeight);
        x += w.width + blank;
    }
    m_contentHeight = m_words.empty() ? 0 : y + m_rowHeight;
    m_laidOutWidth = available;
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
        verticalScrollBar()->setRange(0, std::max(0, m_contentHeight - viewport()->height()));
}

void _WordFlowView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange && font().family() != m_font.family()) {
        // The theme's family came (through the style sheet): the words are measured again.
        m_font.setFamily(font().family());
        m_sprites.clear();
        for (FlowWord &w : m_words)
            w.width = 0;
        m_laidOutWidth = -1;
        layoutWords();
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

const QPixmap *_WordFlowView::sprite(const FlowWord &word, const QRect &box, const QColor &text, const QColor &chip, qreal textTop)
{
    if (word.rect.width() != word.width)
        return nullptr;
    const qreal ratio = viewport()->devicePixelRatioF();
    if (text.rgba() != m_spriteText || chip.rgba() != m_spriteChip || ratio != m_spriteRatio) {
        m_sprites.clear();
        m_spriteText = text.rgba();
        m_spriteChip = chip.rgba();
        m_spriteRatio = ratio;
    }
    auto it = m_sprites.find(word.text);
    if (it != m_sprites.end())
        return &*it;
    // A long text of many distinct words starts afresh now and then rather than keep
    // them all (a sprite is a few kilobytes).
    constexpr qsizetype kMostSprites = 2048;
    if (m_sprites.size() >= kMostSprites)
        m_sprites.clear();
    QPixmap pixmap(QSize(box.width(), box.height()) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        card_frame::paint(p, QRect(QPoint(0, 0), box.size()), chip, Qt::transparent, 6);
        p.setFont(m_font);
        p.setPen(text);
        p.drawText(QPointF(kPaddingX, textTop + QFontMetricsF(m_font).ascent()), word.text);
    }
    return &*m_sprites.insert(word.text, pixmap);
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
            if (i == m_focused && hasFocus()) {
                p.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
                p.setBrush(Qt::NoBrush);
                p.drawRoundedRect(round, 6, 6);
            }
            p.setPen(text);
            p.drawText(QPointF(box.left() + kPaddingX, box.top() + baseline), w.text);
            p.restore();
            continue;
        }
        // A word at rest is copied from its sprite.
        if (&fill == &chip) {
            if (const QPixmap *drawn = sprite(w, box, text, chip, top)) {
                p.drawPixmap(box.topLeft(), *drawn);
                continue;
            }
        }
        // The others copy the chip's cached corners and fill its sides: a rounded path
        // per word would cost most of the frame.
        card_frame::paint(p, box, fill, Qt::transparent, 6);
        p.drawText(QPointF(box.left() + kPaddingX, box.top() + baseline), w.text);
    }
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

ClickableTextView::ClickableTextView(QStringList lines, QWidget *parent)
    : QWidget(parent)
    , m_lines(std::move(lines))
    , m_flow(new _WordFlowView(m_lines, this))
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
