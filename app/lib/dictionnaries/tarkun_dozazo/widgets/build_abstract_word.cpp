/*
 * Word cards of the dictionary lists. WordCardFrame places a painted _CardHeader and, on its first
 * opening only, a content row with a body label and a save button. It places them by hand, not
 * through a layout: its height is the insets plus the header's height plus the content's height
 * when open. The header caches its measurements per width and font. BuildWordWidget wraps the card
 * of one of three word kinds, chosen by the entry's dynamic type. It forwards sizing to that card
 * and reuses it in refill when the kind stays the same.
 */
#include "lib/dictionnaries/tarkun_dozazo/widgets/build_abstract_word.h"

#include "lib/core/utils/colors.h"
#include "lib/core/utils/utils.h"
#include "lib/core/widgets/card_frame.h"
#include "lib/core/widgets/keyboard_focus.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/build_custom_word.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/build_dunhaver_word.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/build_tarkun_word.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/word_save_button.h"
#include "lib/models/custom_word.h"
#include "lib/models/dunhaver_word.h"
#include "lib/models/tarkun_word.h"

#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>
#include <QResizeEvent>

namespace {

constexpr int kEdge = 5;
// Inner padding of the header, horizontal then vertical.
constexpr int kTileX = 16;
constexpr int kTileY = 8;
// The header is never shorter than this, even for a one-line word without a badge.
constexpr int kMinTileHeight = 48;
// Width reserved for the arrow at the right, and the gap between it and the text. At a header
// width of 240, the text gets 240 − 32 − 24 − 16 = 168.
constexpr int kArrowBox = 24;
constexpr int kArrowGap = 16;
constexpr int kBadgeGap = 2;
// The card's parts sit this far inside its edge (the frame's margin and its border).
constexpr int kInset = kEdge + 1;

QFont wordFont(const QFont &base)
{
    // Built from the widget's font, so the family follows the theme and only size, weight and
    // spacing are fixed.
    QFont f = base;
    f.setPixelSize(16);
    f.setWeight(QFont::Medium);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return f;
}

QFont badgeFont(const QFont &base, BadgeLook look)
{
    QFont f = base;
    // Custom badges are 8 px bold; source badges are 6 px at normal weight.
    f.setPixelSize(look == BadgeLook::Custom ? 8 : 6);
    f.setWeight(look == BadgeLook::Custom ? QFont::Bold : QFont::Normal);
    return f;
}

// The card's arrow, drawn once per colour and pixel ratio and copied by every card: a
// downward chevron centred on (kChevronHalfWidth, kChevronHalfHeight) of its picture.
constexpr int kChevronHalfWidth = 8;
constexpr int kChevronHalfHeight = 5;

const QPixmap &chevronPicture(const QColor &colour, qreal ratio)
{
    // Static and keyed by colour and pixel ratio, so all cards share one picture per combination.
    static QHash<QPair<QRgb, qreal>, QPixmap> cache;
    const QPair<QRgb, qreal> key(colour.rgba(), ratio);
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    // A theme change passes through many colours: the cache starts afresh.
    if (cache.size() >= 16)
        cache.clear();
    // The picture is sized in device pixels: 16×10 logical pixels at ratio 2 gives 32×20.
    QPixmap picture(QSize(2 * kChevronHalfWidth, 2 * kChevronHalfHeight) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        const QPointF c(kChevronHalfWidth, kChevronHalfHeight);
        QPainterPath chevron;
        // The chevron runs from (2,2) down to (8,8) and back up to (14,2) in logical pixels,
        // leaving room for the 2.2-pixel round-capped pen inside the 16×10 picture.
        chevron.moveTo(c + QPointF(-6, -3));
        chevron.lineTo(c + QPointF(0, 3));
        chevron.lineTo(c + QPointF(6, -3));
        p.drawPath(chevron);
    }
    return *cache.insert(key, picture);
}

} // namespace

void paintCardFrame(QPainter &painter, const QWidget *card)
{
    // A palette without a valid text colour falls back to white for the tints.
    QColor text = card->palette().color(QPalette::WindowText);
    if (!text.isValid())
        text = Qt::white;
    // The frame is inset by kEdge on every side, drawn with two faint tints of the text colour and
    // a corner radius of 12.
    card_frame::paint(painter, card->rect().adjusted(kEdge, kEdge, -kEdge, -kEdge), withAlpha(text, 0.05), withAlpha(text, 0.06), 12);
}

// The always-visible row of a card: badge over headword, and the arrow. Painted
// directly (no child widgets), since lists hold hundreds of them.
class _CardHeader : public QWidget {
public:
    // The header is a focusable child of the card. It has a fixed vertical policy that asks for
    // height-for-width, and its accessible name is the headword.
    _CardHeader(WordCardFrame *card, BadgeLook look)
        : QWidget(card)
        , m_card(card)
        , m_look(look)
    {
        setObjectName(QStringLiteral("cardHeader"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setAccessibleName(card->word());
    }

    bool hasHeightForWidth() const override { return true; }
    // Asked for at every layout pass of a long list: remembered for the last width.
    int heightForWidth(int width) const override
    {
        // Only the last width is remembered; a list measuring many rows at one width reuses it.
        if (width != m_cachedWidth) {
            m_cachedWidth = width;
            m_cachedHeight = measureHeight(width);
        }
        return m_cachedHeight;
    }
    int measureHeight(int width) const
    {
        // Worked: width 240, a one-line word 20 high and no badge gives max(48, 20 + 16) = 48.
        const int textWidth = qMax(1, width - 2 * kTileX - kArrowBox - kArrowGap);
        int h = wordHeight(textWidth);
        if (!m_card->badge().isEmpty())
            h += badgeSize().height() + kBadgeGap;
        return qMax(kMinTileHeight, h + 2 * kTileY);
    }
    // The headword's height at a text width, laid out once per width; a headword on one
    // line is kept as a prepared text, drawn without being shaped again.
    int wordHeight(int textWidth) const
    {
        if (textWidth == m_wordWidth)
            return m_wordHeight;
        m_wordWidth = textWidth;
        const QFont words = wordFont(font());
        const QFontMetrics wm(words);
        m_wordHeight = wm.boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap, m_card->word()).height();
        // One line means the wrapped box is no taller than a line and the whole word's advance
        // fits the width.
        m_oneLine = m_wordHeight <= wm.height() && wm.horizontalAdvance(m_card->word()) <= textWidth;
        // The prepared text is made once, and only forgetLayout clears it, so a later width that
        // still fits one line reuses it.
        if (m_oneLine && m_prepared.text().isEmpty()) {
            m_prepared.setTextFormat(Qt::PlainText);
            m_prepared.setText(m_card->word());
            m_prepared.prepare(QTransform(), words);
        }
        return m_wordHeight;
    }
    QSize sizeHint() const override { return {240, heightForWidth(240)}; }
    QSize minimumSizeHint() const override { return {2 * kTileX + kArrowBox, kMinTileHeight}; }

    // The card shows another headword or badge: measured and prepared again.
    void refill()
    {
        forgetLayout();
        setAccessibleName(m_card->word());
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPalette &pal = palette();
        const QRect inner = rect().adjusted(kTileX, kTileY, -kTileX, -kTileY);
        const int textWidth = qMax(1, inner.width() - kArrowBox - kArrowGap);
        const QFont words = wordFont(font());
        const int wordBoxHeight = wordHeight(textWidth);
        int blockHeight = wordBoxHeight;
        const bool hasBadge = !m_card->badge().isEmpty();
        // The badge's font is looked up only for a card that shows one.
        const QSize badge = hasBadge ? badgeSize() : QSize();
        if (hasBadge)
            blockHeight += badge.height() + kBadgeGap;
        // The badge-and-word block is centred vertically: an inner height of 32 and a block of 20
        // start it 6 pixels below the inner top.
        int y = inner.top() + (inner.height() - blockHeight) / 2;
        if (hasBadge) {
            const QRectF box(inner.left(), y, badge.width(), badge.height());
            p.setPen(Qt::NoPen);
            const QColor primary = pal.color(QPalette::Highlight);
            // A custom badge is a 15% tint of the highlight with highlight-coloured text; a source
            // badge is a solid LinkVisited fill with white text.
            if (m_look == BadgeLook::Custom) {
                p.setBrush(withAlpha(primary, 0.15));
                p.drawRoundedRect(box, 4, 4);
                p.setPen(primary);
            } else {
                p.setBrush(pal.color(QPalette::LinkVisited));
                p.drawRoundedRect(box, 2, 2);
                p.setPen(Qt::white);
            }
            p.setFont(badgeFont(font(), m_look));
            p.drawText(box, Qt::AlignCenter, m_card->badge());
            y += badge.height() + kBadgeGap;
        }
        p.setFont(words);
        p.setPen(pal.color(QPalette::WindowText));
        // wordHeight above has just set m_oneLine and the prepared text for this width, so the
        // choice here matches the measurement.
        if (m_oneLine)
            p.drawStaticText(inner.left(), y, m_prepared);
        else
            p.drawText(QRect(inner.left(), y, textWidth, wordBoxHeight), Qt::TextWordWrap | Qt::AlignLeft, m_card->word());

        // The arrow: downward, in the primary colour while the card is open.
        const QColor arrow = m_card->isExpanded() ? pal.color(QPalette::Highlight) : withAlpha(pal.color(QPalette::WindowText), 0.6);
        // The arrow's centre sits half the arrow box in from the inner right edge, on the header's
        // vertical middle. The picture is offset by its half-sizes so the chevron lands there.
        const QPoint c(inner.right() - kArrowBox / 2, rect().center().y());
        p.drawPixmap(c - QPoint(kChevronHalfWidth, kChevronHalfHeight), chevronPicture(arrow, devicePixelRatioF()));
        if (hasFocus())
            paintFocusRing(p, this, QRectF(rect()).adjusted(2, 2, -2, -2), 10);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A press released outside the header, e.g. after dragging away, does not toggle the card.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_card->setExpanded(!m_card->isExpanded());
        else
            QWidget::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Space, Return and Enter toggle the card like a click; other keys go to QWidget.
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            m_card->setExpanded(!m_card->isExpanded());
        else
            QWidget::keyPressEvent(event);
    }

private:
    void changeEvent(QEvent *event) override
    {
        // The badge size and the word heights depend on the font, so a font or style change drops
        // them before QWidget handles the event.
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            forgetLayout();
        QWidget::changeEvent(event);
    }

    void forgetLayout()
    {
        // −1 never equals a real width, so the next heightForWidth and wordHeight measure afresh.
        m_badgeSize = QSize();
        m_cachedWidth = -1;
        m_wordWidth = -1;
        m_prepared = QStaticText();
    }

    // Measured once per badge and font.
    QSize badgeSize() const
    {
        if (!m_badgeSize.isValid()) {
            const QFontMetrics bm(badgeFont(font(), m_look));
            // The badge box pads its text by 10 pixels in width and 4 in height.
            m_badgeSize = {bm.horizontalAdvance(m_card->badge()) + 10, bm.height() + 4};
        }
        return m_badgeSize;
    }

    WordCardFrame *m_card;
    BadgeLook m_look;
    mutable int m_cachedWidth = -1;
    mutable int m_cachedHeight = 0;
    mutable int m_wordWidth = -1;
    mutable int m_wordHeight = 0;
    mutable bool m_oneLine = false;
    mutable QStaticText m_prepared;
    mutable QSize m_badgeSize;
};

// Only the header is made here; the content waits for the first opening in setExpanded.
WordCardFrame::WordCardFrame(QString word, QString badge, BadgeLook look, std::optional<QString> query, QWidget *parent)
    : QWidget(parent)
    , m_word(std::move(word))
    , m_badge(std::move(badge))
    , m_query(std::move(query))
{
    setObjectName(QStringLiteral("wordCard"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_header = new _CardHeader(this, look);
}

int WordCardFrame::contentHeight(int innerWidth) const
{
    // Content adds height only when it exists and the card is open.
    if (!m_content || !m_expanded)
        return 0;
    return m_content->hasHeightForWidth() ? m_content->heightForWidth(innerWidth) : m_content->sizeHint().height();
}

int WordCardFrame::heightForWidth(int width) const
{
    // Worked: width 300 gives an inner width of 288, and the height is 12 + header(288) +
    // content(288).
    const int inner = qMax(1, width - 2 * kInset);
    return 2 * kInset + m_header->heightForWidth(inner) + contentHeight(inner);
}

QSize WordCardFrame::sizeHint() const
{
    // Starts from the header's 240-pixel hint, so the card's hint is 252 wide.
    const int width = m_header->sizeHint().width() + 2 * kInset;
    return {width, heightForWidth(width)};
}

QSize WordCardFrame::minimumSizeHint() const
{
    return m_header->minimumSizeHint() + QSize(2 * kInset, 2 * kInset);
}

void WordCardFrame::placeChildren()
{
    // The header sits at the top inset, and the content directly under it at the same inner width.
    const int inner = qMax(1, width() - 2 * kInset);
    const int headerHeight = m_header->heightForWidth(inner);
    m_header->setGeometry(kInset, kInset, inner, headerHeight);
    if (m_content)
        m_content->setGeometry(kInset, kInset + headerHeight, inner, contentHeight(inner));
}

void WordCardFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

bool WordCardFrame::event(QEvent *event)
{
    // A part shown, hidden or resized: placed again, and the list measures the card again.
    if (event->type() == QEvent::LayoutRequest) {
        // Children are placed again, then updateGeometry lets the parent measure the card anew.
        placeChildren();
        updateGeometry();
    }
    return QWidget::event(event);
}

QWidget *WordCardFrame::header() const
{
    return m_header;
}

void WordCardFrame::setExpanded(bool expanded)
{
    // An unchanged state returns early, so expandedChanged is emitted only on a real change.
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    // Content is built on the first opening; later openings and closings only show or hide it.
    if (expanded && !m_content)
        buildContent();
    if (m_content)
        m_content->setVisible(expanded);
    // Placed before updateGeometry so the new height is known when the parent asks; the header
    // repaints because the arrow's colour follows the open state.
    placeChildren();
    updateGeometry();
    m_header->update();
    Q_EMIT expandedChanged(expanded);
}

void WordCardFrame::refill(QString word, QString badge, std::optional<QString> query)
{
    m_word = std::move(word);
    m_badge = std::move(badge);
    m_query = std::move(query);
    // A refilled card starts closed, and its content is built again for the new word when next
    // opened.
    m_expanded = false;
    if (m_content) {
        // Later: its bookmark may still be finishing what a tap started.
        m_content->hide();
        // Detaching takes the old content out of the card's children at once, while deleteLater
        // defers its destruction.
        m_content->setParent(nullptr);
        m_content->deleteLater();
        m_content = nullptr;
        m_body = nullptr;
        m_saveButton = nullptr;
    }
    m_header->refill();
    placeChildren();
    updateGeometry();
    update();
}

void WordCardFrame::buildContent()
{
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("cardContent"));
    auto *row = new QHBoxLayout(m_content);
    row->setContentsMargins(kTileX, 0, kTileX - 8, kTileY);
    row->setSpacing(8);
    // makeBody supplies the body's text together with its format.
    const CardBody body = makeBody();
    m_body = new QLabel(m_content);
    m_body->setObjectName(QStringLiteral("cardBody"));
    m_body->setTextFormat(body.format);
    m_body->setTextInteractionFlags(Qt::NoTextInteraction);
    m_body->setOpenExternalLinks(false);
    m_body->setWordWrap(true);
    m_body->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Ignored horizontally so a long body does not widen the card; it wraps to whatever width it
    // gets.
    m_body->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_body->setText(body.text);
    row->addWidget(m_body, 1);
    m_saveButton = makeSaveButton(m_content);
    row->addWidget(m_saveButton, 0, Qt::AlignVCenter);
    // The content is placed under the header before it is shown, so it does not appear at its
    // default position.
    placeChildren();
    m_content->show();
}

void WordCardFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintCardFrame(p, this);
}

// The card is built with the concrete type of the entry's kind, and the optional query is passed
// to it.
BuildWordWidget::BuildWordWidget(std::shared_ptr<Word> entry, std::optional<QString> query, QWidget *parent)
    : QWidget(parent)
    , m_entry(std::move(entry))
    , m_kind(kindOf(*m_entry))
{
    setObjectName(QStringLiteral("buildWordWidget"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    switch (m_kind) {
    case Kind::Custom:
        m_card = new BuildCustomWordWidget(std::static_pointer_cast<CustomWord>(m_entry), std::move(query), true, this);
        break;
    case Kind::Dunhaver:
        m_card = new BuildDunhaverWordWidget(std::static_pointer_cast<DunhaverWord>(m_entry), std::move(query), true, this);
        break;
    case Kind::Tarkun:
        m_card = new BuildTarkunWordWidget(std::dynamic_pointer_cast<TarkunWord>(m_entry), std::move(query), true, this);
        break;
    }
}

// Custom is tested first, then Dunhaver; any other Word is taken as Tarkun.
BuildWordWidget::Kind BuildWordWidget::kindOf(const Word &entry)
{
    if (dynamic_cast<const CustomWord *>(&entry))
        return Kind::Custom;
    if (dynamic_cast<const DunhaverWord *>(&entry))
        return Kind::Dunhaver;
    return Kind::Tarkun;
}

bool BuildWordWidget::refill(std::shared_ptr<Word> entry, std::optional<QString> query)
{
    // A null entry or a change of kind returns false and leaves the widget as it was, so the
    // caller must build a new one.
    if (!entry || kindOf(*entry) != m_kind)
        return false;
    m_entry = std::move(entry);
    switch (m_kind) {
    case Kind::Custom:
        static_cast<BuildCustomWordWidget *>(m_card)->setEntry(std::static_pointer_cast<CustomWord>(m_entry), std::move(query));
        break;
    case Kind::Dunhaver:
        static_cast<BuildDunhaverWordWidget *>(m_card)->setEntry(std::static_pointer_cast<DunhaverWord>(m_entry), std::move(query));
        break;
    case Kind::Tarkun:
        static_cast<BuildTarkunWordWidget *>(m_card)->setEntry(std::dynamic_pointer_cast<TarkunWord>(m_entry), std::move(query));
        break;
    }
    // A new entry can change the card's height, so the list measures the row again.
    updateGeometry();
    return true;
}

int BuildWordWidget::heightForWidth(int width) const
{
    // Sizing comes from the inner card alone; the wrapper adds no margin.
    return m_card->heightForWidth(width);
}

QSize BuildWordWidget::sizeHint() const
{
    return m_card->sizeHint();
}

QSize BuildWordWidget::minimumSizeHint() const
{
    return m_card->minimumSizeHint();
}

void BuildWordWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The inner card always fills the whole row.
    m_card->setGeometry(rect());
}

bool BuildWordWidget::event(QEvent *event)
{
    // The card opened or closed: the list measures this row again.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::event(event);
}

namespace cards {

// Each pair is the font of one part of a closed row, with a sample text: the word font with no
// text, the source badge font with "TarkunDunhaver" and the custom badge font with "L".
std::vector<std::pair<QFont, QString>> closedRowFonts(const QFont &base)
{
    return {{wordFont(base), QString()},
            {badgeFont(base, BadgeLook::Source), QStringLiteral("TarkunDunhaver")},
            {badgeFont(base, BadgeLook::Custom), QStringLiteral("L")}};
}

std::optional<QString> normalisedQuery(const std::optional<QString> &query)
{
    // An absent or empty query gives nothing; any other query goes through
    // Utils::placePalotchkInQuery.
    if (!query || query->isEmpty())
        return std::nullopt;
    return Utils::placePalotchkInQuery(*query);
}

} // namespace cards
