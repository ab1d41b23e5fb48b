/*
 * Draws a letter index bar and turns presses, drags and keys on it into drag reports. BaseIndexBar
 * owns a column of letter widgets made through a builder that IndexBar supplies. Its mouse and key
 * handlers post reports to the shared notifier. IndexBar listens to that notifier and records the
 * touched index, letter and action. It shows or removes the single hint bubble, which is parented
 * to the top-level window, and it can rebuild the letters so that buildItem paints the touched one
 * pressed. IndexBar's resize shrinks the cell height so every letter fits.
 */
#include "lib/alphabet_list_view/index_bar.h"

#include "lib/core/widgets/keyboard_focus.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace {

// A press becomes a drag once the pointer has moved this far vertically (a mouse is
// a precise pointer).
constexpr double kDragSlop = 1.0;

QFont styledFont(const QFont &base, const IndexBarTextStyle &style)
{
    // Only the pixel size comes from the style; the colour is applied separately as the painter's
    // pen.
    QFont font = base;
    font.setPixelSize(style.size);
    return font;
}

QColor orPrimary(const QColor &colour, const QWidget *widget)
{
    // An invalid colour falls back to the widget palette's Highlight, so a pressed letter or the
    // bubble always gets a circle.
    return colour.isValid() ? colour : widget->palette().color(QPalette::Highlight);
}

// The hint bubble: a filled circle in its box with the letter placed by the alignment.
class IndexHintBubble : public QWidget {
public:
    explicit IndexHintBubble(QWidget *window)
        : QWidget(window)
    {
        setObjectName(QStringLiteral("indexBarHint"));
        // The bubble ignores the mouse, so it never takes the press or drag away from the bar
        // beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

    void set(QString text, QColor decoration, IndexBarTextStyle style, QPointF alignment)
    {
        m_text = std::move(text);
        m_decoration = std::move(decoration);
        m_style = std::move(style);
        m_alignment = alignment;
        setAccessibleName(m_text);
        update();
    }
    const QString &text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The circle uses the shorter side and is centred. A 60×50 box gives a 50-wide circle
        // spanning x 5 to 55.
        const double diameter = std::min(width(), height());
        const QRectF circle((width() - diameter) / 2.0, (height() - diameter) / 2.0, diameter, diameter);
        p.setPen(Qt::NoPen);
        p.setBrush(m_decoration);
        p.drawEllipse(circle);
        p.setFont(styledFont(font(), m_style));
        p.setPen(m_style.color);
        const QFontMetricsF metrics(p.font());
        const QSizeF text(metrics.horizontalAdvance(m_text), metrics.height());
        // The alignment maps -1..1 onto the free space. With a box width of 60, text 20 wide and x
        // -0.25, the free space is 40 and the text is placed at 0.75/2×40 = 15; a y of 0 centres
        // the text vertically.
        const double x = (m_alignment.x() + 1.0) / 2.0 * (width() - text.width());
        const double y = (m_alignment.y() + 1.0) / 2.0 * (height() - text.height());
        p.drawText(QRectF(QPointF(x, y), text), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    QColor m_decoration;
    IndexBarTextStyle m_style;
    QPointF m_alignment;
};

// The one bubble of the application.
QPointer<IndexHintBubble> &hintEntry()
{
    // The pointer nulls itself when the bubble is deleted, whoever deletes it. It is the only
    // handle every bar uses to find the bubble.
    static QPointer<IndexHintBubble> entry;
    return entry;
}

} // namespace

IndexBarItem::IndexBarItem(QString text, IndexBarTextStyle style, QColor decoration, QWidget *parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_style(std::move(style))
    , m_decoration(std::move(decoration))
{
    setObjectName(QStringLiteral("indexBarItem"));
    setAccessibleName(m_text);
    // Letters ignore the mouse, so presses land on BaseIndexBar, which works out the letter from
    // the y position.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IndexBarItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Without a valid decoration only the centred letter is drawn.
    if (m_decoration.isValid()) {
        const double diameter = std::min(width(), height());
        p.setPen(Qt::NoPen);
        p.setBrush(m_decoration);
        p.drawEllipse(QRectF((width() - diameter) / 2.0, (height() - diameter) / 2.0, diameter, diameter));
    }
    p.setFont(styledFont(font(), m_style));
    p.setPen(m_style.color);
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

BaseIndexBar::BaseIndexBar(QStringList data, int width, int itemHeight, ItemBuilder itemBuilder,
                           IndexBarDragNotifier *indexBarDragNotifier, QWidget *parent)
    : QWidget(parent)
    , m_data(std::move(data))
    , m_width(width)
    , m_itemHeight(itemHeight)
    , m_cellHeight(itemHeight)
    , m_itemBuilder(std::move(itemBuilder))
    , m_notifier(indexBarDragNotifier)
{
    setObjectName(QStringLiteral("baseIndexBar"));
    // The bar starts at the nominal cell height. Its height is cells times letters, fixed, so
    // IndexBar decides the cell size and the position.
    setFixedSize(m_width, m_cellHeight * int(m_data.size()));
    setFocusPolicy(Qt::TabFocus);
    rebuildItems();
}

void BaseIndexBar::rebuildItems()
{
    // The old letter widgets are deleted, so the builder must return a new widget on each call.
    // This builds the current look from the builder's state.
    for (QWidget *item : m_items)
        delete item;
    m_items.clear();
    for (int i = 0; i < m_data.size(); ++i) {
        QWidget *item = m_itemBuilder(i, m_data.at(i));
        item->setParent(this);
        item->show();
        m_items.push_back(item);
    }
    placeItems();
}

void BaseIndexBar::setCellHeight(int height)
{
    // Cells never grow past the nominal height and never reach 0, which keeps the division in
    // getIndex defined.
    height = std::clamp(height, 1, m_itemHeight);
    if (height == m_cellHeight)
        return;
    m_cellHeight = height;
    setFixedSize(m_width, m_cellHeight * int(m_data.size()));
    placeItems();
}

void BaseIndexBar::placeItems()
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->setGeometry(0, int(i) * m_cellHeight, m_width, m_cellHeight);
}

void BaseIndexBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeItems();
}

int BaseIndexBar::getIndex(double offsetY) const
{
    // With a cell of 15, y -5 gives 0 (the first letter) and y -15 gives -1. With no letters,
    // min(index, -1) is -1 for every y.
    const int index = int(std::trunc(offsetY / m_cellHeight));
    return std::min(index, int(m_data.size()) - 1);
}

void BaseIndexBar::mousePressEvent(QMouseEvent *event)
{
    // Buttons other than the left one go to the base class and start no gesture.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    m_pressed = true;
    m_dragging = false;
    // The press position is kept so the first moves can be measured against the slop.
    m_pressY = event->position().y();
    onDragDown(m_pressY);
}

void BaseIndexBar::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    const double y = event->position().y();
    if (!m_dragging) {
        // Until the pointer has moved 1 px vertically, moves are swallowed. After that, each move
        // is checked for a change of letter.
        if (std::abs(y - m_pressY) < kDragSlop)
            return;
        m_dragging = true;
    }
    onDragUpdate(y);
}

void BaseIndexBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    m_pressed = false;
    // A press that never became a drag ends as cancel; the same report follows an Enter or Space.
    report(m_dragging ? IndexBarDragDetails::actionEnd : IndexBarDragDetails::actionCancel);
    m_dragging = false;
}

void BaseIndexBar::keyPressEvent(QKeyEvent *event)
{
    // A navigation key gives a non-negative index and only moves the ring. Nothing is reported
    // until activation.
    if (const int to = steppedIndex(event, Qt::Vertical, m_keyIndex, int(m_data.size())); to >= 0) {
        m_keyIndex = to;
        update();
    } else if (isActivationKey(event)) {
        // Holding Enter or Space chooses the letter once, not once per auto-repeat.
        if (!event->isAutoRepeat())
            chooseKeyLetter();
    } else {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void BaseIndexBar::chooseKeyLetter()
{
    if (m_keyIndex < 0 || m_keyIndex >= m_data.size() || !isVisible() || !window())
        return;
    // What a click on the letter reports: its press, then the release of a mere click.
    m_barTop = mapTo(window(), QPoint(0, 0)).y();
    m_selectIndex = m_keyIndex;
    report(IndexBarDragDetails::actionDown);
    report(IndexBarDragDetails::actionCancel);
}

void BaseIndexBar::focusInEvent(QFocusEvent *event)
{
    // The keyboard starts on the letter chosen last, else on the first.
    if (m_keyIndex < 0 || m_keyIndex >= m_data.size())
        m_keyIndex = m_selectIndex >= 0 && m_selectIndex < m_data.size() ? m_selectIndex : 0;
    QWidget::focusInEvent(event);
    update();
}

void BaseIndexBar::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void BaseIndexBar::paintEvent(QPaintEvent *)
{
    // Beneath the letters, which draw nothing behind their text: a ring round the letter
    // the keyboard is on, across the bar and a little taller than its cell.
    if (!hasFocus() || m_keyIndex < 0 || m_keyIndex >= m_data.size())
        return;
    QPainter p(this);
    // The ring spans the bar less 2 px on each side. It is kFocusRingWidth taller above and below
    // the cell, and a radius of half its height rounds its ends.
    const QRectF ring(2, m_keyIndex * m_cellHeight - kFocusRingWidth, m_width - 4, m_cellHeight + 2 * kFocusRingWidth);
    paintFocusRing(p, this, ring, ring.height() / 2.0);
}

void BaseIndexBar::onDragDown(double y)
{
    if (!isVisible() || !window())
        return;
    // The bar's top is measured only at the press and used for the whole gesture.
    m_barTop = mapTo(window(), QPoint(0, 0)).y();
    const int index = getIndex(y);
    // For a press inside the bar, a negative index occurs only when there are no letters.
    if (index < 0)
        return;
    m_selectIndex = index;
    report(IndexBarDragDetails::actionDown);
}

void BaseIndexBar::onDragUpdate(double y)
{
    const int index = getIndex(y);
    // A report goes out only when the letter changes. Dragging a whole cell or more above the bar
    // reports nothing; dragging below stays on the last letter.
    if (index < 0 || index == m_selectIndex)
        return;
    m_selectIndex = index;
    report(IndexBarDragDetails::actionUpdate);
}

void BaseIndexBar::report(int action)
{
    if (!m_notifier || m_selectIndex < 0 || m_selectIndex >= m_data.size())
        return;
    IndexBarDragDetails details;
    details.action = action;
    details.index = m_selectIndex;
    details.tag = m_data.at(m_selectIndex);
    // The value is the top of the cell in window coordinates. With index 3, a cell of 15 and a bar
    // top of 100, it is 145.
    details.globalPositionY = double(m_selectIndex) * m_cellHeight + m_barTop;
    m_notifier->setDragDetails(std::move(details));
}

IndexBar::IndexBar(QStringList data, int width, int itemHeight, IndexBarDragNotifier *indexBarDragNotifier,
                   IndexBarOptions options, IndexBarController *controller, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
    , m_width(width)
    , m_itemHeight(itemHeight)
    , m_notifier(indexBarDragNotifier)
    , m_options(std::move(options))
    , m_controller(controller)
    , m_base(nullptr)
{
    setObjectName(QStringLiteral("indexBar"));
    setFixedWidth(m_width);
    // One pixel per letter is the least height, matching the 1 px floor in setCellHeight.
    setMinimumHeight(int(m_data.size()));
    m_base = new BaseIndexBar(std::move(data), width, itemHeight,
                              [this](int index, const QString &tag) { return buildItem(index, tag); }, m_notifier, this);
    if (m_notifier)
        connect(m_notifier, &IndexBarDragNotifier::dragDetailsChanged, this, &IndexBar::onDragDetails);
    if (m_controller)
        m_controller->attach(this);
}

IndexBar::~IndexBar()
{
    // Detaching first leaves the controller with no bar, so later calls on it do nothing.
    if (m_controller)
        m_controller->detach(this);
    // The bubble is static, so this removes it even if another bar is showing it.
    removeHint();
}

QSize IndexBar::sizeHint() const
{
    // The nominal height: a cell of itemHeight for each letter, before any shrinking.
    return QSize(m_width, m_itemHeight * int(m_data.size()));
}

bool IndexBar::isDragging() const
{
    // A gesture counts as a drag from its down report until an end or cancel arrives.
    return m_action == IndexBarDragDetails::actionDown || m_action == IndexBarDragDetails::actionUpdate;
}

QWidget *IndexBar::overlayEntry()
{
    return hintEntry().data();
}

void IndexBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Every letter stays reachable when the bar has less room than its nominal height.
    const int count = std::max<int>(1, int(m_data.size()));
    m_base->setCellHeight(std::min(m_itemHeight, height() / count));
    m_base->move((width() - m_base->width()) / 2, (height() - m_base->height()) / 2);
}

QWidget *IndexBar::buildItem(int index, const QString &tag)
{
    // The touched letter is pressed only while dragging and only when the letters are rebuilt.
    // Outside a drag, every letter is built plain.
    if (isDragging() && index == m_selectIndex)
        return new IndexBarItem(tag, m_options.selectTextStyle, orPrimary(m_options.selectItemDecorationColor, this));
    return new IndexBarItem(tag, m_options.textStyle, QColor());
}

void IndexBar::onDragDetails()
{
    if (!m_notifier)
        return;
    const IndexBarDragDetails &details = m_notifier->dragDetails();
    m_selectIndex = details.index;
    m_indexTag = details.tag;
    m_action = details.action;
    const int cell = m_base->cellHeight();
    // This centres the bubble on the letter's cell. A cell top of 145, a cell of 15 and a bubble
    // 50 high give 145 + 7.5 − 25 = 127.5.
    m_floatTop = details.globalPositionY + cell / 2.0 - m_options.indexHintSize.height() / 2.0;
    if (isDragging())
        showHint();
    else
        removeHint();
    // The letters are rebuilt on reports only when the options ask for it. When ignoreDragCancel
    // is set, a cancel leaves the pressed look in place.
    if (m_options.needRebuild && !(m_options.ignoreDragCancel && m_action == IndexBarDragDetails::actionCancel))
        rebuild();
}

void IndexBar::updateTagIndex(const QString &tag)
{
    if (isDragging())
        return;
    // A letter not in the bar gives -1, and the rebuilt letters show none selected.
    m_selectIndex = int(m_data.indexOf(tag));
    rebuild();
}

void IndexBar::rebuild()
{
    m_base->rebuildItems();
}

void IndexBar::showHint()
{
    QWidget *top = window();
    if (!top)
        return;
    QPointer<IndexHintBubble> &entry = hintEntry();
    // A bubble left in another window is deleted and a new one is made in this window.
    if (entry && entry->parentWidget() != top) {
        delete entry.data();
    }
    if (!entry)
        entry = new IndexHintBubble(top);
    const QSize size = m_options.indexHintSize;
    // The bubble is placed relative to the window's right edge, as if the bar sat there. A window
    // 400 wide, a bar of 30, a bubble of 60 and an offset of -20 give 290.
    const double left = top->width() - m_width - size.width() + m_options.indexHintOffset.x();
    const double hintTop = m_floatTop + m_options.indexHintOffset.y();
    entry->setGeometry(int(std::lround(left)), int(std::lround(hintTop)), size.width(), size.height());
    entry->set(m_indexTag, orPrimary(m_options.indexHintDecorationColor, this), m_options.indexHintTextStyle,
               m_options.indexHintChildAlignment);
    entry->show();
    // Raising keeps the bubble above the window's other children, which were created before it.
    entry->raise();
}

void IndexBar::removeHint()
{
    QPointer<IndexHintBubble> &entry = hintEntry();
    if (entry) {
        entry->hide();
        // The bubble is hidden at once and deleted from the event loop later. Clearing the entry
        // makes the next showHint create a new one.
        entry->deleteLater();
        entry = nullptr;
    }
}
