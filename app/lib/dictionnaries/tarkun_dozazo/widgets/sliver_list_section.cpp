#include "lib/dictionnaries/tarkun_dozazo/widgets/sliver_list_section.h"

#include "lib/dictionnaries/tarkun_dozazo/widgets/build_abstract_word.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kSide = 5;
constexpr int kBelowHeader = 5;
constexpr int kHeaderHeight = 48;
constexpr int kTitleInset = 16;
// A closed word card, until measured.
constexpr int kEntryEstimate = 60;
// The kinds of rows' widgets: entries take the section's kinds, below these.
constexpr int kEntryKind = 0;
constexpr int kHeaderKind = 1000;
constexpr int kTaggedHeaderKind = 1001;
// Released widgets kept per kind: a screen and a half of cards, so the next list of
// sections refills rather than makes the cards it shows first.
constexpr int kPoolPerKind = 48;
// The time each later step of making the cards around the view may take.
constexpr int kStepBudgetUs = 1500;

QFont titleFont(const QFont &base)
{
    QFont f = base;
    f.setPixelSize(16);
    return f;
}

QFont tagFont(const QFont &base)
{
    QFont f = base;
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    return f;
}

// The letters the headers' titles and the cards' headwords are likely to hold: both
// alphabets, the palochka, digits and the signs the titles use.
QString likelyCharacters()
{
    QString text;
    for (char16_t c = u'А'; c <= u'я'; ++c)
        text += QChar(c);
    text += QStringLiteral("ЁёӀӏ");
    for (char c = 'A'; c <= 'Z'; ++c) {
        text += QLatin1Char(c);
        text += QLatin1Char(char(c - 'A' + 'a'));
    }
    text += QStringLiteral("0123456789\"'«»“”„’()[],.;:!?-–— ");
    return text;
}

// The glyphs a font draws are made (rasterised) once per process at their first use:
// drawn here a few at a time, each call for about `budget`; true once all are made.
bool makeGlyphs(const std::vector<std::pair<QFont, QString>> &runs, qreal ratio, std::chrono::microseconds budget)
{
    static std::size_t run = 0;
    static int at = 0;
    QImage canvas(QSize(48, 48) * ratio, QImage::Format_RGB32);
    canvas.setDevicePixelRatio(ratio);
    QPainter p(&canvas);
    QElapsedTimer clock;
    clock.start();
    for (; run < runs.size(); ++run, at = 0) {
        p.setFont(runs[run].first);
        const QString &text = runs[run].second;
        while (at < text.size()) {
            p.drawText(8, 32, text.mid(at, 1));
            ++at;
            if (clock.nsecsElapsed() >= qint64(budget.count()) * 1000)
                return false;
        }
    }
    return true;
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

void SectionHeader::refill(QColor colour, QString title)
{
    m_colour = colour;
    m_title = std::move(title);
    setAccessibleName(m_title);
    update();
}

QColor SectionHeader::colour() const
{
    return m_colour.isValid() ? m_colour : palette().color(QPalette::Highlight);
}

int SectionHeader::boxHeight()
{
    return kHeaderHeight;
}

QSize SectionHeader::sizeHint() const
{
    return {320, kHeaderHeight + kBelowHeader};
}

void SectionHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_trailing) {
        const QSize s = m_trailing->sizeHint();
        m_trailing->setGeometry(width() - kSide - kTitleInset - s.width(), (kHeaderHeight - s.height()) / 2, s.width(), s.height());
    }
}

void SectionHeader::paintEvent(QPaintEvent *)
{
    // Drawn once per look into a picture that later paints copy (the pinned header is
    // painted again at every step of a scroll).
    const qreal ratio = devicePixelRatioF();
    const int trailingWidth = m_trailing ? m_trailing->sizeHint().width() + 8 : 0;
    const QColor fill = colour();
    const QFont f = titleFont(font());
    const bool current = !m_picture.isNull() && m_picture.deviceIndependentSize() == QSizeF(size()) && m_picture.devicePixelRatio() == ratio
        && m_pictureColour == fill && m_pictureTitle == m_title && m_pictureTrailing == trailingWidth && m_pictureFont == f;
    if (!current) {
        // A picture of the same size is drawn over again, not made anew (a new one of a
        // header's size is fresh memory, which the system hands over page by page).
        const QSize pixels = (QSizeF(size()) * ratio).toSize();
        if (m_picture.size() != pixels)
            m_picture = QPixmap(pixels);
        m_picture.setDevicePixelRatio(ratio);
        m_picture.fill(Qt::transparent);
        m_pictureColour = fill;
        m_pictureTitle = m_title;
        m_pictureTrailing = trailingWidth;
        m_pictureFont = f;
        QPainter p(&m_picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        const QRectF box = QRectF(0, 0, width(), kHeaderHeight).adjusted(kSide, 0, -kSide, 0);
        p.drawRoundedRect(box, 10, 10);
        const QRectF textBox = box.adjusted(kTitleInset, 0, -kTitleInset - trailingWidth, 0);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(f).elidedText(m_title, Qt::ElideRight, int(textBox.width())));
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_picture);
}

_SectionTag::_SectionTag(QString text, QWidget *parent)
    : QWidget(parent)
    , m_text(std::move(text))
{
    setObjectName(QStringLiteral("sectionTag"));
}

void _SectionTag::setText(QString text)
{
    if (text == m_text)
        return;
    m_text = std::move(text);
    updateGeometry();
    update();
}

QSize _SectionTag::sizeHint() const
{
    const QFontMetrics m(tagFont(font()));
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
    p.setFont(tagFont(font()));
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

SectionScrollView::SectionScrollView(QWidget *parent)
    : LazyListView(parent)
{
    setObjectName(QStringLiteral("sectionScrollView"));
    setTabMovesBetweenCards(false);
    setBuilder([this](int row, QWidget *reuse) { return buildRow(row, reuse); });
    setKindOf([this](int row) { return kindOfRow(row); });
    setPoolLimit(kPoolPerKind);
    setEstimator([this](int row, int) { return locate(row).second < 0 ? kHeaderHeight + kBelowHeader : kEntryEstimate; });
    setPinnedRows([this](int row) { return locate(row).second < 0; });
    // The rows around the view are made a few at a time, between the events of the
    // results arriving and of their painting.
    setStepBudget(std::chrono::microseconds(kStepBudgetUs));
    // After the rows: the place of those still to come while a list of sections comes
    // in over a few events. It paints nothing and takes no input.
    m_toCome = new QWidget;
    m_toCome->setObjectName(QStringLiteral("rowsToCome"));
    m_toCome->setFixedHeight(0);
    setTrailingWidget(m_toCome);
    m_toCome->hide();
}

void SectionScrollView::adopt(std::vector<Section> sections)
{
    ++m_generation;
    m_sections = std::move(sections);
    m_firstRows.clear();
    int rows = 0;
    for (const Section &s : m_sections) {
        m_firstRows.push_back(rows);
        rows += 1 + s.count;
    }
    m_totalRows = rows;
}

void SectionScrollView::setSections(std::vector<Section> sections)
{
    adopt(std::move(sections));
    m_toCome->setFixedHeight(0);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    reset(m_totalRows);
}

void SectionScrollView::showSections(std::vector<Section> sections, int rowsPerEvent)
{
    adopt(std::move(sections));
    m_rowsPerEvent = std::max(1, rowsPerEvent);
    // The rows still to come hold their estimated place from the first step on, so the
    // scroll bar is the whole list's at once; and it is there before the first row is
    // laid out when the whole list will reach past the view's end (a bar coming in later
    // would narrow the view and have every row shown so far laid out and painted again).
    const int height = estimatedHeight(0, m_totalRows);
    m_toCome->setFixedHeight(height);
    setVerticalScrollBarPolicy(height > viewport()->height() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    reset(0);
    showRows(m_rowsPerEvent);
    showNextRowsLater();
}

void SectionScrollView::prepare(std::vector<Section> samples, QSize size)
{
    if (m_prepareStep != 0 || isVisible() || rowCount() > 0 || size.isEmpty())
        return;
    m_prepareStep = 1;
    m_samples = std::move(samples);
    resize(size);
    QTimer::singleShot(0, this, [this] { prepareNext(); });
}

void SectionScrollView::drawOnce(QWidget *part)
{
    const QRect area = QRect(part->mapTo(this, QPoint(0, 0)), part->size()) & rect();
    if (area.isEmpty())
        return;
    const qreal ratio = devicePixelRatioF();
    QImage canvas(area.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::transparent);
    part->render(&canvas, QPoint(), QRegion(area.translated(-part->mapTo(this, QPoint(0, 0)))), QWidget::DrawChildren);
}

void SectionScrollView::prepareNext()
{
    // Sections shown meanwhile: what is not done yet comes with them.
    if (m_prepareStep <= 0 || isVisible() || m_generation != m_prepareGeneration) {
        m_prepareStep = -1;
        m_samples.clear();
        return;
    }
    const auto later = [this] { QTimer::singleShot(0, this, [this] { prepareNext(); }); };
    QScrollBar *bar = verticalScrollBar();
    // The style's look of parts of the bar, as the first results show it (its handle at
    // the top of a long list): the style finds its rules for each part at its first paint.
    const auto drawBarParts = [bar](QStyle::SubControls parts) {
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.rect = QRect(0, 0, bar->sizeHint().width(), 600);
        option.orientation = Qt::Vertical;
        option.minimum = 0;
        option.maximum = 1200;
        option.pageStep = 600;
        option.singleStep = 20;
        option.sliderPosition = option.sliderValue = 0;
        option.subControls = parts;
        QImage canvas(option.rect.size() * bar->devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(bar->devicePixelRatioF());
        canvas.fill(Qt::transparent);
        QPainter p(&canvas);
        bar->style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &p, bar);
    };
    enum Step { Polish = 1, Glyphs, Groove, Arrows, Handle, Samples, EmptyBar, Bar, FirstRow };
    const int row = m_prepareStep - FirstRow;
    switch (m_prepareStep) {
    case Polish: {
        ensurePolished();
        // A hidden widget gets its resize only when shown: the view and its parts are
        // placed at their size now.
        QResizeEvent resized(size(), QSize());
        QCoreApplication::sendEvent(this, &resized);
        break;
    }
    case Glyphs: {
        const QFont base = viewport()->font();
        std::vector<std::pair<QFont, QString>> runs{{titleFont(base), likelyCharacters()}, {tagFont(base), QStringLiteral("Quran")}};
        for (auto &[font, text] : cards::closedRowFonts(base))
            runs.emplace_back(font, text.isEmpty() ? likelyCharacters() : text);
        if (!makeGlyphs(runs, devicePixelRatioF(), std::chrono::microseconds(kStepBudgetUs))) {
            later();
            return;
        }
        break;
    }
    case Groove:
        drawBarParts(QStyle::SC_ScrollBarGroove | QStyle::SC_ScrollBarAddPage | QStyle::SC_ScrollBarSubPage);
        break;
    case Arrows:
        drawBarParts(QStyle::SC_ScrollBarAddLine | QStyle::SC_ScrollBarSubLine | QStyle::SC_ScrollBarFirst | QStyle::SC_ScrollBarLast);
        break;
    case Handle:
        drawBarParts(QStyle::SC_ScrollBarSlider);
        break;
    case Samples:
        setSections(std::move(m_samples));
        m_samples.clear();
        m_prepareGeneration = m_generation;
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        break;
    default:
        if (hasPendingRows() || (m_prepareStep == Bar && bar->maximum() == 0 && ++m_prepareWaits < 50)) {
            // The rows' widgets are made, and the rows laid out, in the list's own steps.
            later();
            return;
        }
        if (m_prepareStep == EmptyBar || m_prepareStep == Bar) {
            // The bar as the sample rows give it (its groove), then, below them a place as
            // long as the view, as the first results show it: its handle at the top.
            drawOnce(bar);
            if (m_prepareStep == EmptyBar)
                m_toCome->setFixedHeight(2 * height());
        } else if (row < rowCount()) {
            // One row a step, drawn as the view shows it.
            if (QWidget *w = widgetAt(row))
                drawOnce(w);
        } else {
            // The widgets go to the kept ones, for the first results to refill.
            setSections({});
            m_prepareGeneration = m_generation;
            m_prepareStep = -1;
            return;
        }
        break;
    }
    ++m_prepareStep;
    later();
}

int SectionScrollView::estimatedHeight(int fromRow, int toRow) const
{
    int height = 0;
    for (int row = fromRow; row < toRow; ++row)
        height += locate(row).second < 0 ? kHeaderHeight + kBelowHeader : kEntryEstimate;
    return height;
}

void SectionScrollView::showRows(int most)
{
    // One at a time, while the step's time lasts: the first card of a kind is made and
    // polished afresh and costs many refilled ones.
    QElapsedTimer clock;
    clock.start();
    const int end = std::min(m_totalRows, rowCount() + most);
    while (rowCount() < end) {
        addRows(1);
        if (clock.nsecsElapsed() >= qint64(kStepBudgetUs) * 1000)
            break;
    }
}

void SectionScrollView::addRows(int count)
{
    // The place to come gives up the estimate of the rows that come now (not the sum
    // over every row still to come again, at each row).
    m_toCome->setFixedHeight(std::max(0, heightToCome() - estimatedHeight(rowCount(), rowCount() + count)));
    appendRows(count);
}

void SectionScrollView::showNextRowsLater()
{
    if (allRowsShown()) {
        // All rows in: the bar stays while they reach past the view's end.
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        return;
    }
    const quint64 generation = m_generation;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == m_generation)
            showMoreRows();
    });
}

void SectionScrollView::showMoreRows()
{
    // Once the rows reach past the view's end, the others are not made now: they come
    // in all at once.
    const int shown = rowCount();
    const int shownHeight = shown > 0 ? rowTop(shown - 1) + rowHeight(shown - 1) : 0;
    if (shownHeight >= viewport()->height())
        addRows(m_totalRows - shown);
    else
        showRows(m_rowsPerEvent);
    showNextRowsLater();
}

QStringList SectionScrollView::titles() const
{
    QStringList t;
    for (const Section &s : m_sections)
        t << s.title;
    return t;
}

QColor SectionScrollView::colourOf(int index) const
{
    const QColor own = section(index).colour;
    return own.isValid() ? own : palette().color(QPalette::Highlight);
}

std::pair<int, int> SectionScrollView::locate(int row) const
{
    auto it = std::upper_bound(m_firstRows.begin(), m_firstRows.end(), row);
    if (it == m_firstRows.begin())
        return {-1, -1};
    const int section = int(std::distance(m_firstRows.begin(), it)) - 1;
    return {section, row - m_firstRows[std::size_t(section)] - 1};
}

int SectionScrollView::kindOfRow(int row) const
{
    const auto [s, index] = locate(row);
    if (s < 0)
        return kEntryKind;
    const Section &section = m_sections[std::size_t(s)];
    if (index < 0)
        return section.tag.isEmpty() ? kHeaderKind : kTaggedHeaderKind;
    return section.kind ? section.kind(index) : kEntryKind;
}

QWidget *SectionScrollView::buildRow(int row, QWidget *reuse)
{
    const auto [s, index] = locate(row);
    if (s < 0)
        return nullptr;
    const Section &section = m_sections[std::size_t(s)];
    if (index < 0) {
        if (auto *header = qobject_cast<SectionHeader *>(reuse)) {
            header->refill(section.colour, section.title);
            if (auto *tag = qobject_cast<_SectionTag *>(header->trailing()))
                tag->setText(section.tag);
            return header;
        }
        return new SectionHeader(section.colour, section.title, section.tag.isEmpty() ? nullptr : new _SectionTag(section.tag));
    }
    return section.entry ? section.entry(index, reuse) : nullptr;
}

SectionHeader *SectionScrollView::header(int section) const
{
    return static_cast<SectionHeader *>(widgetAt(headerRow(section)));
}

QWidget *SectionScrollView::entry(int section, int index) const
{
    return widgetAt(entryRow(section, index));
}

int SectionScrollView::pinnedSection() const
{
    const int row = pinnedRow();
    return row < 0 ? -1 : locate(row).first;
}
