#include "lib/dictionnaries/tarkun_dozazo/widgets/sliver_list_section.h"

#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int kSide = 5;
constexpr int kBelowHeader = 5;
constexpr int kHeaderHeight = 48;
constexpr int kTitleInset = 16;

QFont titleFont(const QFont &base)
{
    QFont f = base;
    f.setPixelSize(16);
    return f;
}

} // namespace

SectionHeader::SectionHeader(QColor colour, QString title, QWidget *trailing, QWidget *parent)
    : QWidget(parent)
    , m_colour(colour)
    , m_title(std::move(title))
    , m_trailing(trailing)
{
    setObjectName(QStringLiteral("sectionHeader"));
    setAccessibleName(m_title);
    if (m_trailing)
        m_trailing->setParent(this);
}

void SectionHeader::setColour(QColor colour)
{
    m_colour = colour;
    update();
}

QSize SectionHeader::sizeHint() const
{
    return {320, kHeaderHeight};
}

void SectionHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_trailing) {
        const QSize s = m_trailing->sizeHint();
        m_trailing->setGeometry(width() - kSide - kTitleInset - s.width(), (height() - s.height()) / 2, s.width(), s.height());
    }
}

void SectionHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_colour);
    const QRectF box = QRectF(rect()).adjusted(kSide, 0, -kSide, 0);
    p.drawRoundedRect(box, 10, 10);
    const int trailingWidth = m_trailing ? m_trailing->sizeHint().width() + 8 : 0;
    const QRectF textBox = box.adjusted(kTitleInset, 0, -kTitleInset - trailingWidth, 0);
    const QFont f = titleFont(font());
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(f).elidedText(m_title, Qt::ElideRight, int(textBox.width())));
}

Section::Section(QColor colour, QList<QWidget *> entries, QString title, QWidget *trailing, QWidget *parent)
    : QWidget(parent)
    , m_entries(std::move(entries))
{
    setObjectName(QStringLiteral("section"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, kHeaderHeight + kBelowHeader, 0, 0);
    column->setSpacing(0);
    for (QWidget *entry : m_entries)
        column->addWidget(entry);
    // Made last so that it is drawn over the entries scrolling under it.
    m_header = new SectionHeader(colour, std::move(title), trailing, this);
    m_header->raise();
}

void Section::setPinOffset(int offset)
{
    const int bounded = qBound(0, offset, qMax(0, height() - kHeaderHeight));
    if (bounded == m_pinOffset)
        return;
    m_pinOffset = bounded;
    placeHeader();
}

void Section::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeHeader();
}

void Section::placeHeader()
{
    m_header->setGeometry(0, m_pinOffset, width(), kHeaderHeight);
    m_header->raise();
}

_SectionTag::_SectionTag(QString text, QWidget *parent)
    : QWidget(parent)
    , m_text(std::move(text))
{
    setObjectName(QStringLiteral("sectionTag"));
}

QSize _SectionTag::sizeHint() const
{
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    const QFontMetrics m(f);
    return {m.horizontalAdvance(m_text) + 16, m.height() + 6};
}

void _SectionTag::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor fill = Qt::white;
    fill.setAlphaF(0.25f);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 6, 6);
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

SectionScrollView::SectionScrollView(QWidget *parent)
    : QScrollArea(parent)
    , m_content(new QWidget)
    , m_column(new QVBoxLayout(m_content))
{
    setObjectName(QStringLiteral("sectionScrollView"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content->setObjectName(QStringLiteral("sectionColumn"));
    m_content->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addStretch(1);
    setWidget(m_content);
    m_content->installEventFilter(this);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { pinHeaders(); });
}

void SectionScrollView::addSection(Section *section)
{
    m_column->insertWidget(m_column->count() - 1, section);
    m_sections.append(section);
}

Section *SectionScrollView::pinnedSection() const
{
    const int top = verticalScrollBar()->value();
    for (Section *s : m_sections)
        if (s->y() <= top && top < s->y() + s->height())
            return s;
    return m_sections.isEmpty() ? nullptr : m_sections.first();
}

bool SectionScrollView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        pinHeaders();
    return QScrollArea::eventFilter(watched, event);
}

void SectionScrollView::pinHeaders()
{
    const int top = verticalScrollBar()->value();
    for (Section *s : m_sections)
        s->setPinOffset(top - s->y());
}
