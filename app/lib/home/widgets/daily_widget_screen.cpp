/*
 * Builds the scrolling content of the daily cards. DailyCardContent is a vertical column that
 * takes texts and gaps in the order they are added. DailyAlar fills it from an expression's
 * fields, with an optional WrapRow of _MiniTag synonym and antonym tags, and opens the
 * expression's details sheet on a click or an activation key. DailyKic shows a proverb with its
 * translation for the current locale. Translations and examples get U+04C0 and U+04CF replaced by
 * a Latin l, and most of them also turn "/n" into a blank line.
 */
#include "lib/home/widgets/daily_widget_screen.h"

#include "lib/core/utils/colors.h"
#include "lib/core/utils/globals.h"
#include "lib/core/widgets/keyboard_focus.h"
#include "lib/dictionnaries/orlevant_dozazo/widgets/expression_widget.h"
#include "packages/localization/localization.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using home::PaintedText;

namespace {

QString palochkaAsL(QString text)
{
    // Every occurrence of either code point is replaced, wherever it stands in the text.
    text.replace(QChar(0x04C0), QLatin1Char('l'));
    text.replace(QChar(0x04CF), QLatin1Char('l'));
    return text;
}

// A numbered translation: "/n" two line breaks, its own number mark removed.
QString numberedTranslation(QString text, const QString &mark)
{
    // With mark "2.", the text "2.to go/nto walk" becomes "to go", a blank line, then "to walk";
    // remove() drops every occurrence of the mark, not only a leading one.
    text.replace(QStringLiteral("/n"), QStringLiteral("\n\n"));
    text.remove(mark);
    return palochkaAsL(text);
}

PaintedText::Look look(int size, int weight, QPalette::ColorRole role, double opacity, Qt::Alignment alignment,
                       double lineHeight = 1.0, bool italic = false, double spacing = 0)
{
    PaintedText::Look l;
    l.size = size;
    l.weight = weight;
    l.role = role;
    l.opacity = opacity;
    l.alignment = alignment;
    l.lineHeight = lineHeight;
    l.italic = italic;
    l.letterSpacing = spacing;
    return l;
}

// The small heading of a card ("expressionOfDay", "proverbOfDay").
PaintedText::Look headingLook(Qt::Alignment alignment)
{
    // Both card kinds use this look, so their headings match: size 11, weight 600, the highlight
    // colour at 0.7 and letter spacing 1.2.
    return look(11, 600, QPalette::Highlight, 0.7, alignment, 1.0, false, 1.2);
}

} // namespace

_MiniTag::_MiniTag(QString text, QString label, QColor color, QWidget *parent)
    : QWidget(parent)
    , m_text(palochkaAsL(std::move(text)))
    , m_label(std::move(label))
    , m_color(std::move(color))
{
    // Any label other than "syn" is treated as an antonym, both in the object name and in the
    // shown prefix.
    setObjectName(m_label == QLatin1String("syn") ? QStringLiteral("synonymTag") : QStringLiteral("antonymTag"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString _MiniTag::shownText() const
{
    return (m_label == QLatin1String("syn") ? QStringLiteral("syn") : QStringLiteral("ant")) + QLatin1Char(' ') + m_text;
}

QFont _MiniTag::tagFont() const
{
    return home::homeFont(this, 11, 500);
}

QSize _MiniTag::sizeHint() const
{
    const QFontMetrics metrics(tagFont());
    // Allows 8 of padding on each side and 3 above and below, matching the rect that paintEvent
    // draws the text into, plus one spare pixel of width.
    return {metrics.horizontalAdvance(shownText()) + 16 + 1, metrics.height() + 6};
}

void _MiniTag::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 6, 6);
    p.fillPath(box, home::withOpacity(m_color, 0.10));
    p.setFont(tagFont());
    p.setPen(home::withOpacity(m_color, 0.70));
    p.drawText(rect().adjusted(8, 3, -8, -3), Qt::AlignCenter, shownText());
}

namespace home {

QString cleanDailyText(QString text)
{
    text.replace(QStringLiteral("/n"), QStringLiteral("\n\n"));
    return palochkaAsL(text);
}

WrapRow::WrapRow(int spacing, int runSpacing, QWidget *parent)
    : QWidget(parent)
    , m_spacing(spacing)
    , m_runSpacing(runSpacing)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width lets the parent layout give the row as many lines as its width needs.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WrapRow::addWidget(QWidget *child)
{
    child->setParent(this);
    m_children << child;
    updateGeometry();
}

int WrapRow::place(int width, bool apply) const
{
    // Rows of children that fit the width, each row centred.
    int y = 0;
    int i = 0;
    while (i < m_children.size()) {
        int rowWidth = 0, rowHeight = 0, j = i;
        while (j < m_children.size()) {
            const QSize s = m_children[j]->sizeHint();
            const int next = rowWidth + (j > i ? m_spacing : 0) + s.width();
            // The first child of a row is always taken, even when wider than the row, so the loop
            // always advances; with widths 40, 50 and 60, spacing 6 and width 100, the first row
            // holds 40 and 50 (96 wide) and 60 starts a second row.
            if (j > i && next > width)
                break;
            rowWidth = next;
            rowHeight = qMax(rowHeight, s.height());
            ++j;
        }
        if (apply) {
            // In that example the first row starts at (100 - 96) / 2 = 2 and the second at 20; a
            // lone child wider than the row starts at 0 and is cut to the width.
            int x = qMax(0, (width - rowWidth) / 2);
            for (int k = i; k < j; ++k) {
                const QSize s = m_children[k]->sizeHint();
                m_children[k]->setGeometry(x, y, qMin(s.width(), width), s.height());
                x += s.width() + m_spacing;
            }
        }
        // Run spacing goes only between rows, so the height is the sum of the row heights plus one
        // run spacing fewer than there are rows; with no children it is 0.
        y += rowHeight + (j < m_children.size() ? m_runSpacing : 0);
        i = j;
    }
    return y;
}

int WrapRow::heightForWidth(int width) const
{
    return place(width, false);
}

QSize WrapRow::sizeHint() const
{
    int width = 0;
    for (QWidget *child : m_children)
        width += child->sizeHint().width() + m_spacing;
    return {width, heightForWidth(qMax(1, width))};
}

void WrapRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Geometry is applied only here; heightForWidth runs the same pass without moving anything.
    place(width(), true);
}

DailyCardContent::DailyCardContent(QWidget *parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(16, 12, 16, 24);
    m_column->setSpacing(0);
}

PaintedText *DailyCardContent::addText(const QString &objectName, const QString &text, PaintedText::Look look)
{
    auto *label = new PaintedText(text, look, this);
    label->setObjectName(objectName);
    m_column->addWidget(label);
    return label;
}

void DailyCardContent::addGap(int height)
{
    m_column->addSpacing(height);
}

QList<PaintedText *> DailyCardContent::texts() const
{
    return findChildren<PaintedText *>(Qt::FindDirectChildrenOnly);
}

PaintedText *DailyCardContent::text(const QString &objectName) const
{
    return findChild<PaintedText *>(objectName, Qt::FindDirectChildrenOnly);
}

} // namespace home

DailyAlar::DailyAlar(std::shared_ptr<Expression> expression, QWidget *parent)
    : DailyCardContent(parent)
    , m_expression(std::move(expression))
{
    setObjectName(QStringLiteral("DailyAlar"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    const Expression::Fields &f = m_expression->fields();
    // An expression is compact unless it has both a second translation and an example. Compact
    // cards get a 20-point headline and a centred 14-point translation; the others get 18 and a
    // left-aligned 13.
    const bool compact = isCompact();
    addText(QStringLiteral("dailyHeading"), localization::tr(QStringLiteral("expressionOfDay")), headingLook(Qt::AlignHCenter));
    addGap(14);
    addText(QStringLiteral("dailyHeadline"), m_expression->replaceSpecialCharacters(),
            look(compact ? 20 : 18, 700, QPalette::WindowText, 1.0, Qt::AlignHCenter, 1.0, false, 0.5));
    // The tag row and its gap are added only when at least one tag exists.
    if (f.synonym || f.synonym2 || f.antonym) {
        addGap(8);
        auto *row = new home::WrapRow(6, 4, this);
        row->setObjectName(QStringLiteral("dailyTags"));
        const QColor primary = home::primaryColor(this);
        if (f.synonym)
            row->addWidget(new _MiniTag(*f.synonym, QStringLiteral("syn"), primary));
        if (f.synonym2)
            row->addWidget(new _MiniTag(*f.synonym2, QStringLiteral("syn"), primary));
        if (f.antonym)
            row->addWidget(new _MiniTag(*f.antonym, QStringLiteral("ant"), kRedAccent));
        column()->addWidget(row);
    }
    addGap(12);
    if (f.translation)
        addText(QStringLiteral("dailyTranslation"), home::cleanDailyText(Globals::getLocaleLanguageTranslation(f)),
                compact ? look(14, 400, QPalette::WindowText, 0.55, Qt::AlignHCenter, 1.4)
                        : look(13, 400, QPalette::WindowText, 0.55, Qt::AlignLeft, 1.4));
    // The two example blocks exclude each other: without a second translation the example gets its
    // own label, otherwise it follows the first translation unlabelled, so at most one text is
    // named dailyExample.
    if (f.example && !f.translation2) {
        addGap(10);
        addText(QStringLiteral("dailyExampleLabel"), QStringLiteral("Массалш"),
                look(11, 600, QPalette::Highlight, 0.6, Qt::AlignLeft, 1.0, false, 0.8));
        addGap(4);
        addText(QStringLiteral("dailyExample"), home::cleanDailyText(*f.example),
                look(13, 400, QPalette::WindowText, 0.4, Qt::AlignLeft, 1.4, true));
    }
    if (f.translation2 && f.example) {
        addGap(6);
        addText(QStringLiteral("dailyExample"), home::cleanDailyText(*f.example),
                look(13, 400, QPalette::WindowText, 0.4, Qt::AlignLeft, 1.4, true));
    }
    if (f.translation2) {
        addGap(8);
        // The number is removed from the text and put back as a "2. " prefix, so it shows once
        // whether or not the stored text held it.
        addText(QStringLiteral("dailyTranslation2"),
                QStringLiteral("2. ") + numberedTranslation(Globals::getLocaleLanguageTranslation2(f), QStringLiteral("2.")),
                look(13, 400, QPalette::WindowText, 0.55, Qt::AlignLeft, 1.4));
    }
    if (f.example2) {
        addGap(8);
        addText(QStringLiteral("dailyExample2"), home::cleanDailyText(*f.example2),
                look(13, 400, QPalette::WindowText, 0.4, Qt::AlignLeft, 1.0, true));
    }
    if (f.translation3) {
        addGap(8);
        addText(QStringLiteral("dailyTranslation3"),
                QStringLiteral("3. ") + numberedTranslation(Globals::getLocaleLanguageTranslation3(f), QStringLiteral("3.")),
                look(13, 400, QPalette::WindowText, 0.55, Qt::AlignLeft, 1.4));
    }
    if (f.example3) {
        addGap(8);
        addText(QStringLiteral("dailyExample3"), palochkaAsL(*f.example3),
                look(13, 400, QPalette::WindowText, 0.4, Qt::AlignLeft, 1.0, true));
    }
    column()->addStretch(1);
}

bool DailyAlar::isCompact() const
{
    return !m_expression->fields().translation2 || !m_expression->fields().example;
}

QList<_MiniTag *> DailyAlar::tags() const
{
    return findChildren<_MiniTag *>();
}

void DailyAlar::mouseReleaseEvent(QMouseEvent *event)
{
    // A left-button release inside the content opens the details sheet; any other release goes to
    // the base class.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        ExpressionWidget::showDetailsSheet(this, m_expression);
        event->accept();
        return;
    }
    DailyCardContent::mouseReleaseEvent(event);
}

void DailyAlar::keyPressEvent(QKeyEvent *event)
{
    // Auto-repeats are passed on, so holding an activation key opens only one sheet.
    if (!isActivationKey(event) || event->isAutoRepeat())
        return DailyCardContent::keyPressEvent(event);
    ExpressionWidget::showDetailsSheet(this, m_expression);
}

void DailyAlar::paintEvent(QPaintEvent *event)
{
    DailyCardContent::paintEvent(event);
    // The ring is drawn only while the card has keyboard focus, which it can get because its card
    // box's scroll area takes none.
    if (!hasFocus())
        return;
    QPainter p(this);
    paintFocusRing(p, this, QRectF(rect()), 12);
}

DailyKic::DailyKic(std::shared_ptr<Proverb> proverb, QWidget *parent)
    : DailyCardContent(parent)
    , m_proverb(std::move(proverb))
{
    // No focus policy is set here, so the proverb card is not a Tab stop.
    setObjectName(QStringLiteral("DailyKic"));
    addText(QStringLiteral("dailyHeading"), localization::tr(QStringLiteral("proverbOfDay")), headingLook(Qt::AlignHCenter));
    addGap(20);
    addText(QStringLiteral("dailyHeadline"), m_proverb->kic(), look(18, 700, QPalette::WindowText, 1.0, Qt::AlignHCenter));
    addGap(16);
    // value_or gives an empty translation when pickProverbTranslation returns no value for the
    // locale.
    addText(QStringLiteral("dailyTranslation"), palochkaAsL(Globals::pickProverbTranslation(Globals::_getLocale(), m_proverb->translationRu(), m_proverb->translationEn(), m_proverb->translationFr()).value_or(QString())),
            look(14, 400, QPalette::WindowText, 0.5, Qt::AlignHCenter, 1.4));
    column()->addStretch(1);
}
