/*
 * Builds the dictionary screen's top bar and its information sheet. DozazoAppBar stacks a row of
 * back button, title and info button over a DozazoTabBar holding the two dictionaries. Back calls
 * the supplied callback, and info opens DozazoInfoSheet through showDozazoInfoSheet. dozazoIcon
 * paints the icons at run time in the palette's text colour, and they are repainted on each
 * palette change. The sheet hosts a DozazoInfoBottomSheet that lists each dictionary with its
 * cover, a collapsible legend, and paragraphs on how the search works.
 */
#include "lib/dictionnaries/tarkun_dozazo/widgets/dozazo_appbar.h"

#include "engine/engine.h"
#include "lib/core/utils/globals.h"
#include "lib/core/widgets/keyboard_focus.h"
#include "packages/localization/localization.h"
#include "packages/router/root_navigator.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>


// Draws the icon into a pixmap at twice the requested size with a device pixel ratio of 2, so it
// stays sharp on dense screens yet measures size logical pixels. All coordinates are fractions of
// size. Example: size 24 gives a 48×48 pixmap and a pen width of max(1.5, 24/12) = 2.
QIcon dozazoIcon(DozazoIcon kind, const QColor &colour, int size)
{
    const qreal ratio = 2.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // The pixmap is cleared to transparent first, because a new QPixmap's content is undefined.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    QPen pen(colour, std::max(1.5, s / 12.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    switch (kind) {
    case DozazoIcon::back: {
        QPainterPath path;
        // A horizontal shaft is drawn from right to left, then the two strokes of the head meet at
        // its left end.
        path.moveTo(s * 0.8, s * 0.5);
        path.lineTo(s * 0.2, s * 0.5);
        path.moveTo(s * 0.45, s * 0.25);
        path.lineTo(s * 0.2, s * 0.5);
        path.lineTo(s * 0.45, s * 0.75);
        p.drawPath(path);
        break;
    }
    case DozazoIcon::info:
        p.drawEllipse(QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8));
        p.drawLine(QPointF(s * 0.5, s * 0.45), QPointF(s * 0.5, s * 0.7));
        // The brush is set only after the circle and stem are stroked, so they stay hollow and
        // only the dot above the stem is filled.
        p.setBrush(colour);
        p.drawEllipse(QPointF(s * 0.5, s * 0.3), s * 0.03, s * 0.03);
        break;
    case DozazoIcon::search:
        p.drawEllipse(QRectF(s * 0.15, s * 0.15, s * 0.5, s * 0.5));
        // The handle starts near the lens edge and runs diagonally to the lower right.
        p.drawLine(QPointF(s * 0.58, s * 0.58), QPointF(s * 0.85, s * 0.85));
        break;
    case DozazoIcon::clear:
        p.drawLine(QPointF(s * 0.25, s * 0.25), QPointF(s * 0.75, s * 0.75));
        p.drawLine(QPointF(s * 0.75, s * 0.25), QPointF(s * 0.25, s * 0.75));
        break;
    }
    // The painter is ended before the pixmap is wrapped in QIcon, since it is still painting on it
    // until then.
    p.end();
    return QIcon(pixmap);
}

namespace {

QColor bodyText(const QWidget *w)
{
    return w->palette().color(QPalette::WindowText);
}

// Makes a wrapped plain-text label whose size, bold weight and grey colour come from its own style
// sheet, so they apply to this label only.
QLabel *plainLabel(const QString &text, int size, QWidget *parent, bool bold = false, bool grey = false)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setProperty("textStyle", QStringLiteral("bodySmall"));
    QString css = QStringLiteral("font-size: %1px;").arg(size);
    if (bold)
        css += QStringLiteral(" font-weight: 700;");
    if (grey)
        css += QStringLiteral(" color: grey;");
    label->setStyleSheet(css);
    return label;
}

QWidget *thinDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QStringLiteral("infoDivider"));
    line->setFixedHeight(1);
    // A 1-pixel line in half-transparent grey that does not depend on the palette.
    line->setStyleSheet(QStringLiteral("background-color: rgba(128,128,128,0.5); border: none;"));
    return line;
}

// The cover of a dictionary at height 130, corners rounded 4; a tinted card with the
// title's initial when the image is not among the assets.
class CoverImage : public QWidget {
public:
    CoverImage(const QString &asset, QString title, QWidget *parent)
        : QWidget(parent)
        , m_pixmap(engine::Engine::instance()->assetPath(asset))
        , m_title(std::move(title))
    {
        setObjectName(QStringLiteral("infoCover"));
        // The width keeps the image's aspect ratio at height 130; a 200×260 cover gives
        // 200*130/260 = 100. Without an image the placeholder is 92 wide. The max(1, …) guards
        // avoid division by zero and a zero width.
        const int width = m_pixmap.isNull() ? 92 : std::max(1, m_pixmap.width() * 130 / std::max(1, m_pixmap.height()));
        setFixedSize(width, 130);
    }
    bool hasImage() const { return !m_pixmap.isNull(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 4, 4);
        // Clipping to the rounded rectangle rounds the corners of both the image and the
        // placeholder.
        p.setClipPath(clip);
        if (!m_pixmap.isNull()) {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawPixmap(rect(), m_pixmap);
            return;
        }
        QColor fill = palette().color(QPalette::Highlight);
        fill.setAlphaF(0.35);
        p.fillRect(rect(), fill);
        QFont f = font();
        f.setPixelSize(40);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        // For an empty title, left(1) is empty, so the placeholder then shows no letter.
        p.drawText(rect(), Qt::AlignCenter, m_title.left(1));
    }

private:
    QPixmap m_pixmap;
    QString m_title;
};

} // namespace

DozazoTabBar::DozazoTabBar(QStringList labels, QWidget *parent)
    : QWidget(parent)
    , m_labels(std::move(labels))
{
    setObjectName(QStringLiteral("dozazoTabBar"));
    setFixedHeight(46);
    setCursor(Qt::PointingHandCursor);
    // With tab focus only, clicking selects a tab through mousePressEvent without giving the bar
    // keyboard focus.
    setFocusPolicy(Qt::TabFocus);
}

QSize DozazoTabBar::sizeHint() const
{
    return QSize(200, 46);
}

QRect DozazoTabBar::tabRect(int index) const
{
    if (m_labels.isEmpty())
        return {};
    // The tabs share the width equally, and the last one also takes the remainder of the integer
    // division. Example: width 301 with two labels gives 150 and 151. An empty label list returns
    // a null rect before dividing by zero.
    const int w = width() / int(m_labels.size());
    return QRect(index * w, 0, index == m_labels.size() - 1 ? width() - index * w : w, height());
}

void DozazoTabBar::setCurrentIndex(int index)
{
    // Out-of-range and unchanged indices are ignored, so currentChanged fires only on a real
    // change.
    if (index < 0 || index >= m_labels.size() || index == m_current)
        return;
    m_current = index;
    update();
    Q_EMIT currentChanged(index);
}

void DozazoTabBar::mousePressEvent(QMouseEvent *event)
{
    for (int i = 0; i < m_labels.size(); ++i) {
        if (tabRect(i).contains(event->position().toPoint())) {
            setCurrentIndex(i);
            event->accept();
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void DozazoTabBar::keyPressEvent(QKeyEvent *event)
{
    const int to = steppedIndex(event, Qt::Horizontal, m_current, int(m_labels.size()));
    // A negative result means the key does not move the selection, so the event goes on to the
    // base class.
    if (to < 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    setCurrentIndex(to);
    event->accept();
}

void DozazoTabBar::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // A repaint is needed on focus changes because the focus ring is drawn only while the bar has
    // focus.
    update();
}

void DozazoTabBar::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void DozazoTabBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = font();
    f.setPixelSize(14);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    for (int i = 0; i < m_labels.size(); ++i) {
        const QRect r = tabRect(i);
        p.setPen(bodyText(this));
        // The label is raised 2 pixels so it clears the 3-pixel underline drawn along the bottom
        // of the current tab.
        p.drawText(r.adjusted(0, 0, 0, -2), Qt::AlignCenter, m_labels.at(i));
        if (i == m_current)
            p.fillRect(QRect(r.left(), r.bottom() - 2, r.width(), 3), palette().color(QPalette::Highlight));
    }
    // Over the chosen tab, clear of its underline.
    if (hasFocus())
        paintFocusRing(p, this, QRectF(tabRect(m_current)).adjusted(4, 3, -4, -5), 8);
}

DozazoAppBar::DozazoAppBar(std::function<void()> onBack, QWidget *parent)
    : QWidget(parent)
    , m_onBack(std::move(onBack))
    , m_back(new QToolButton(this))
    , m_title(new QLabel(localization::tr(QStringLiteral("dictionary")), this))
    , m_info(new QToolButton(this))
    , m_tabs(new DozazoTabBar({localization::tr(QStringLiteral("tarkun")), localization::tr(QStringLiteral("dunhaver"))}, this))
{
    setObjectName(QStringLiteral("dozazoAppBar"));
    setFixedHeight(kHeight);
    m_back->setObjectName(QStringLiteral("dozazoBack"));
    m_back->setAutoRaise(true);
    m_back->setAccessibleName(QStringLiteral("back"));
    m_back->setIconSize(QSize(24, 24));
    m_back->setFixedSize(48, 48);
    m_info->setObjectName(QStringLiteral("dozazoInfo"));
    m_info->setAutoRaise(true);
    m_info->setAccessibleName(QStringLiteral("information"));
    m_info->setIconSize(QSize(24, 24));
    m_info->setFixedSize(48, 48);
    m_title->setObjectName(QStringLiteral("dozazoTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(16);
    titleFont.setBold(true);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    m_title->setFont(titleFont);
    m_title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700;"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(4, 3, 4, 3);
    row->addWidget(m_back);
    row->addWidget(m_title, 1);
    row->addWidget(m_info);
    column->addLayout(row);
    column->addWidget(m_tabs);

    connect(m_back, &QToolButton::clicked, this, [this] {
        // The callback may be empty; the back button then does nothing.
        if (m_onBack)
            m_onBack();
    });
    connect(m_info, &QToolButton::clicked, this, [] { showDozazoInfoSheet(); });
    // Icons are painted once here and again in changeEvent whenever the palette changes.
    paintIcons();
}

QSize DozazoAppBar::sizeHint() const
{
    // The width follows the parent so the bar asks to span it, or is 400 without a parent; the
    // height is always kHeight.
    return QSize(parentWidget() ? parentWidget()->width() : 400, kHeight);
}

void DozazoAppBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        paintIcons();
}

void DozazoAppBar::paintIcons()
{
    const QColor colour = palette().color(QPalette::WindowText);
    m_back->setIcon(dozazoIcon(DozazoIcon::back, colour, 24));
    m_info->setIcon(dozazoIcon(DozazoIcon::info, colour, 24));
}

DozazoInfoBottomSheet::DozazoInfoBottomSheet(QScrollArea *scrollController, QWidget *parent)
    : QWidget(parent)
    , m_scrollController(scrollController)
{
    setObjectName(QStringLiteral("dozazoInfoBottomSheet"));
    // One column, top to bottom: the first dictionary row, the legend toggle and text, a divider,
    // the second dictionary row, a divider, then the search heading and its paragraphs. The final
    // stretch keeps everything at the top when the sheet is taller than its content.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);

    column->addWidget(dictionaryRow(QStringLiteral("images/dictionnaries_covers/tarkun.png"), localization::tr(QStringLiteral("tarkunInfoTitle")),
                                    localization::tr(QStringLiteral("tarkunInfoAuthor")), localization::tr(QStringLiteral("tarkunInfoSubtitle")),
                                    localization::tr(QStringLiteral("tarkunInfoGeneral"))));
    column->addSpacing(10);

    m_legendButton = new QToolButton(this);
    m_legendButton->setObjectName(QStringLiteral("infoLegend"));
    m_legendButton->setText(QStringLiteral("Légende"));
    m_legendButton->setCheckable(true);
    m_legendButton->setAutoRaise(true);
    m_legendButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_legendButton->setArrowType(Qt::RightArrow);
    m_legendButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_legendButton->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; font-size: 14px; }"));
    column->addWidget(m_legendButton);
    m_legend = plainLabel(localization::tr(QStringLiteral("tarkunInfoPrefixes")), 12, this);
    m_legend->setObjectName(QStringLiteral("infoLegendText"));
    m_legend->setContentsMargins(8, 8, 8, 8);
    // The legend starts hidden. Toggling the button shows it with the arrow pointing down, and
    // toggling again hides it with the arrow pointing right.
    m_legend->hide();
    column->addWidget(m_legend);
    connect(m_legendButton, &QToolButton::toggled, this, [this](bool open) {
        m_legend->setVisible(open);
        m_legendButton->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });

    column->addWidget(thinDivider(this));
    column->addSpacing(30);
    column->addWidget(dictionaryRow(QStringLiteral("images/dictionnaries_covers/dunhaver.png"), localization::tr(QStringLiteral("dunhaverInfoTitle")),
                                    localization::tr(QStringLiteral("dunhaverInfoAuthor")), localization::tr(QStringLiteral("dunhaverInfoSubtitle")),
                                    localization::tr(QStringLiteral("dunhaverInfoGeneral"))));
    column->addWidget(thinDivider(this));

    QLabel *heading = plainLabel(localization::tr(QStringLiteral("howSearchWorks")), 16, this, true);
    heading->setObjectName(QStringLiteral("infoHowSearchWorks"));
    column->addWidget(heading);
    // Each key is a translation key, shown in this order, and each paragraph gets the same 8-pixel
    // margins as the legend text.
    for (const char *key : {"completeResearch", "orthographicCorrection", "automatedTranslation", "revisedConventions",
                            "integrationOfReligiousTexts"}) {
        QLabel *paragraph = plainLabel(localization::tr(QString::fromLatin1(key)), 12, this);
        paragraph->setObjectName(QStringLiteral("infoParagraph"));
        paragraph->setContentsMargins(8, 8, 8, 8);
        column->addWidget(paragraph);
    }
    column->addStretch(1);
}

// Builds one dictionary entry: the cover on the left, aligned to the top, and beside it the title,
// author, grey subtitle and general text stacked with small gaps. The text column takes the
// remaining width (stretch 1).
QWidget *DozazoInfoBottomSheet::dictionaryRow(const QString &cover, const QString &title, const QString &author,
                                              const QString &subtitle, const QString &general)
{
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("infoDictionaryRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new CoverImage(cover, title, row), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(8, 8, 8, 8);
    texts->setSpacing(0);
    QLabel *titleLabel = plainLabel(title, 16, row, true);
    titleLabel->setObjectName(QStringLiteral("infoTitle"));
    // Only the title does not wrap, so it stays on a single line.
    titleLabel->setWordWrap(false);
    texts->addWidget(titleLabel);
    texts->addSpacing(4);
    texts->addWidget(plainLabel(author, 12, row));
    texts->addSpacing(4);
    texts->addWidget(plainLabel(subtitle, 12, row, false, true));
    texts->addSpacing(6);
    texts->addWidget(plainLabel(general, 12, row));
    texts->addStretch(1);
    layout->addLayout(texts, 1);
    return row;
}

// The sheet's sizes come from the class constants, and the factory lambda builds the content
// inside the sheet's scroll area. m_content is that content cast back to the DozazoInfoBottomSheet
// the factory makes.
DozazoInfoSheet::DozazoInfoSheet(QWidget *parent)
    : DraggableSheet({.initial = kInitialChildSize, .minimum = kMinChildSize, .maximum = kMaxChildSize, .room = kRoom, .topRadius = 12},
                     [](QScrollArea *scroll) { return new DozazoInfoBottomSheet(scroll); }, parent)
    , m_content(static_cast<DozazoInfoBottomSheet *>(DraggableSheet::content()))
{
    setObjectName(QStringLiteral("dozazoInfoSheet"));
    scrollArea()->setObjectName(QStringLiteral("dozazoInfoScroll"));
}

void showDozazoInfoSheet()
{
    // Each call builds a new sheet and passes it, with its object name, to DraggableSheet::show.
    DraggableSheet::show(new DozazoInfoSheet, QStringLiteral("dozazoInfoSheet"));
}
