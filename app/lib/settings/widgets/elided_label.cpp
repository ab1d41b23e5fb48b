#include "lib/settings/widgets/elided_label.h"

#include "lib/core/utils/bidi_isolation.h"

#include <QEvent>
#include <QFontMetrics>

ElidedLabel::ElidedLabel(QString text, QWidget *parent)
    : QLabel(parent)
    , m_fullText(std::move(text))
{
    setTextFormat(Qt::PlainText);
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
    return {metrics.horizontalAdvance(QStringLiteral("…")) + 2, metrics.height()};
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(m_fullText) + 2, metrics.height()};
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
    const QString cut = QFontMetrics(font()).elidedText(m_fullText, Qt::ElideRight, qMax(0, width() - 2));
    // An isolate: no direction mark of the name reorders its ellipsis.
    const QString shown = isolatedLine(cut, cut != m_fullText);
    if (shown != text())
        QLabel::setText(shown);
}
