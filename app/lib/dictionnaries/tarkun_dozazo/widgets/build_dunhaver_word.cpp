/*
 * Builds the card of a second-dictionary entry on WordCardFrame. The frame gets the headword and
 * gets the "Dunhaver" badge only when showBadge is set. shownText assembles the body text, which
 * goes through the rich-text highlighter under a non-empty normalised query and is shown plain
 * otherwise. The bookmark button is made from the entry the card holds.
 */
#include "lib/dictionnaries/tarkun_dozazo/widgets/build_dunhaver_word.h"

#include "lib/dictionnaries/tarkun_dozazo/widgets/word_save_button.h"
#include "lib/dictionnaries/widgets/rich_text.h"
#include "packages/localization/localization.h"

BuildDunhaverWordWidget::BuildDunhaverWordWidget(std::shared_ptr<DunhaverWord> entry, std::optional<QString> query,
                                                 bool showBadge, QWidget *parent)
    : WordCardFrame(entry->word(), showBadge ? QStringLiteral("Dunhaver") : QString(), BadgeLook::Source,
                    std::move(query), parent)
    , m_entry(std::move(entry))
{
}

// Example: translation "a", plural "b" and example "c" give "a\nplural: b\nexamples:\n\nc", with
// the labels localised. A missing plural or example drops its whole line, label included.
QString BuildDunhaverWordWidget::shownText(const DunhaverWord &entry)
{
    QString text = entry.translation();
    if (entry.plural())
        text += QLatin1Char('\n') + localization::tr(QStringLiteral("plural")) + QStringLiteral(": ") + *entry.plural();
    if (entry.example())
        text += QLatin1Char('\n') + localization::tr(QStringLiteral("examples")) + QStringLiteral(":\n\n") + *entry.example();
    return text;
}

CardBody BuildDunhaverWordWidget::makeBody() const
{
    const QString text = shownText(*m_entry);
    // normalisedQuery turns an empty query into none, so an empty search shows plain text rather
    // than rich text with nothing marked.
    if (const std::optional<QString> q = cards::normalisedQuery(query()))
        return {rich_text::highlighted(text, *q), Qt::RichText};
    return {text, Qt::PlainText};
}

WordSaveButton *BuildDunhaverWordWidget::makeSaveButton(QWidget *parent)
{
    return new WordSaveButton(m_entry, parent);
}

void BuildDunhaverWordWidget::setEntry(std::shared_ptr<DunhaverWord> entry, std::optional<QString> query)
{
    m_entry = std::move(entry);
    // The current badge is passed back, so a card built without a badge stays without one after
    // being refilled.
    refill(m_entry->word(), badge(), std::move(query));
}
