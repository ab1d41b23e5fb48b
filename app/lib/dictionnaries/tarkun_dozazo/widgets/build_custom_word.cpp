/*
 * Builds the card of a custom word on top of WordCardFrame. The frame keeps the headword, badge
 * and query, while this class keeps the entry and supplies the opened body and the bookmark button
 * when the frame asks for them.
 */
#include "lib/dictionnaries/tarkun_dozazo/widgets/build_custom_word.h"

#include "lib/dictionnaries/tarkun_dozazo/widgets/word_save_button.h"
#include "lib/dictionnaries/widgets/rich_text.h"

BuildCustomWordWidget::BuildCustomWordWidget(std::shared_ptr<CustomWord> entry, std::optional<QString> query,
                                             bool showBadge, QWidget *parent)
    : WordCardFrame(entry->word(), QStringLiteral("L"), BadgeLook::Custom, std::move(query), parent)
    , m_entry(std::move(entry))
{
    Q_UNUSED(showBadge);
}

CardBody BuildCustomWordWidget::makeBody() const
{
    if (const std::optional<QString> q = cards::normalisedQuery(query()))
        return {rich_text::highlighted(m_entry->translation(), *q), Qt::RichText};
    return {m_entry->translation(), Qt::PlainText};
}

WordSaveButton *BuildCustomWordWidget::makeSaveButton(QWidget *parent)
{
    return new WordSaveButton(m_entry, parent);
}

void BuildCustomWordWidget::setEntry(std::shared_ptr<CustomWord> entry, std::optional<QString> query)
{
    m_entry = std::move(entry);
    // The entry is swapped before refill because the opened part made after refill comes from
    // makeBody, which reads m_entry.
    refill(m_entry->word(), badge(), std::move(query));
}
