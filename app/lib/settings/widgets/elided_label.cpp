/*
 * Keeps the full text apart from what QLabel shows. updateShown elides it to the contents width,
 * wraps it with isolatedLine, and runs again on resize, on font or style change and on
 * setFullText. The size hints measure the full text and a lone ellipsis, so a layout may shrink
 * the label down to the ellipsis.
 */
#include "lib/settings/widgets/elided_label.h"

#include "lib/core/utils/bidi_isolation.h"
#include "lib/core/widgets/keyboard_focus.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

ElidedLabel::ElidedLabel(QString text, QWidget *parent)
    : QLabel(parent)
    , m_fullText(std::move(text))
{
    setTextFormat(Qt::PlainText);
    // Ignored horizontally, so the label takes the width the layout gives rather than its text's
    // width.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    updateShown();
}

void ElidedLabel::setFullText(const QString &text)
{
    m_fullText = text;
    updateShown();
    updateGeometry();
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    const QMargins m = contentsMargins();
    // The 2 added here matches the 2 kept free in updateShown.
    return {metrics.horizontalAdvance(QStringLiteral("…")) + 2 + m.left() + m.right(), metrics.height() + m.top() + m.bottom()};
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    const QMargins m = contentsMargins();
    return {metrics.horizontalAdvance(m_fullText) + 2 + m.left() + m.right(), metrics.height() + m.top() + m.bottom()};
}

void ElidedLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    // Around the text shown, with the label's margins.
    const QMargins m = contentsMargins();
    // The ring spans the shown text plus the margins, capped at the label's width.
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text()) + 2;
    QPainter painter(this);
    paintFocusRing(painter, this, QRectF(0, 0, qMin(width(), textWidth + m.left() + m.right()), height()), 6);
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    updateShown();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateShown();
}

void ElidedLabel::updateShown()
{
    // qMax keeps the width from going negative on a label narrower than its margins.
    const QString cut = QFontMetrics(font()).elidedText(m_fullText, Qt::ElideRight, qMax(0, contentsRect().width() - 2));
    // An isolate: no direction mark of the name reorders its ellipsis.
    const QString shown = isolatedLine(cut, cut != m_fullText);
    // Only a different string is set, so a resize that changes nothing leaves the label as it is.
    if (shown != text())
        QLabel::setText(shown);
}
