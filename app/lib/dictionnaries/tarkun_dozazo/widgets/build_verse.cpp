/*
 * Shows one verse as a non-expandable card: a word-wrapped label inside the shared card frame,
 * filled by fill from the stored verse and query. fill runs at construction, on setVerse and on
 * every palette change. The highlight colour is written into the label's rich text, so it would
 * not follow a palette switch without that refill.
 */
#include "lib/dictionnaries/tarkun_dozazo/widgets/build_verse.h"

#include "lib/dictionnaries/tarkun_dozazo/widgets/build_abstract_word.h"
#include "lib/dictionnaries/widgets/rich_text.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

BuildVerseWidget::BuildVerseWidget(Verse verse, std::optional<QString> query, QWidget *parent)
    : QWidget(parent)
    , m_verse(std::move(verse))
    , m_query(std::move(query))
    , m_label(new QLabel(this))
{
    setObjectName(QStringLiteral("verseCard"));
    m_label->setObjectName(QStringLiteral("verseText"));
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::NoTextInteraction);
    // With the Ignored horizontal policy the label accepts whatever width the card gives it, so
    // wrapping follows the card's width rather than the longest line.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *layout = new QVBoxLayout(this);
    // Each margin is the 5-pixel inset of the painted frame plus inner padding, which keeps the
    // text inside the frame.
    layout->setContentsMargins(5 + 16, 5 + 10, 5 + 16, 5 + 10);
    layout->addWidget(m_label);
    fill();
}

QString BuildVerseWidget::shownText(const Verse &verse)
{
    // A verse without a reference shows its text alone, without empty brackets.
    if (!verse.reference || verse.reference->isEmpty())
        return verse.text;
    // Example: text "x" with reference "1:2" gives "x [1:2]".
    return verse.text + QStringLiteral(" [") + *verse.reference + QLatin1Char(']');
}

void BuildVerseWidget::setVerse(Verse verse, std::optional<QString> query)
{
    m_verse = std::move(verse);
    m_query = std::move(query);
    fill();
}

void BuildVerseWidget::fill()
{
    const QString text = shownText(m_verse);
    // An absent or empty query shows plain text, so characters in the verse that look like markup
    // are never interpreted.
    if (!m_query || m_query->isEmpty()) {
        m_label->setTextFormat(Qt::PlainText);
        m_label->setText(text);
        return;
    }
    QColor tint = palette().color(QPalette::Highlight);
    tint.setAlphaF(0.5f);
    // The tint is the palette highlight at half opacity, written as a CSS colour. Example: a
    // highlight of rgb(0,120,215) gives roughly "rgba(0,120,215,0.5)".
    const QString css = QStringLiteral("rgba(%1,%2,%3,%4)").arg(tint.red()).arg(tint.green()).arg(tint.blue()).arg(tint.alphaF());
    m_label->setTextFormat(Qt::RichText);
    m_label->setText(rich_text::highlightedOn(text, *m_query, css));
}

void BuildVerseWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        fill();
}

void BuildVerseWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintCardFrame(p, this);
}
