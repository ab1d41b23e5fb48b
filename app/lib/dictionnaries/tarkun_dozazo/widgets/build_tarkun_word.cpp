/*
 * Builds the card of a first-dictionary entry, whose translation is HTML and is always sanitised
 * before display. Under a search, the highlighted term is the translation's own spelling of the
 * query, found by getTermWithDiacritics, so stress marks in the written word do not keep it from
 * being marked. The frame gets the "Tarkun" badge only when showBadge is set.
 */
#include "lib/dictionnaries/tarkun_dozazo/widgets/build_tarkun_word.h"

#include "lib/dictionnaries/tarkun_dozazo/widgets/word_save_button.h"
#include "lib/dictionnaries/widgets/rich_text.h"

#include <vector>

BuildTarkunWordWidget::BuildTarkunWordWidget(std::shared_ptr<TarkunWord> entry, std::optional<QString> query,
                                             bool showBadge, QWidget *parent)
    : WordCardFrame(entry->word(), showBadge ? QStringLiteral("Tarkun") : QString(), BadgeLook::Source, std::move(query),
                    parent)
    , m_entry(std::move(entry))
{
}

CardBody BuildTarkunWordWidget::makeBody() const
{
    // With a query the card reads exactly as without one (formatting and spacing
    // kept), the term drawn bold in it.
    const QString html = rich_text::sanitizeHtml(m_entry->translation());
    const std::optional<QString> q = cards::normalisedQuery(query());
    // Without a usable query the sanitised HTML is shown as it is, still as rich text so its
    // formatting stays.
    if (!q)
        return {html, Qt::RichText};
    // When no piece of the translation contains the query, getTermWithDiacritics hands back the
    // query itself, so the highlight falls back to the typed text.
    return {rich_text::highlightedHtml(html, getTermWithDiacritics(m_entry->translation(), *q)), Qt::RichText};
}

WordSaveButton *BuildTarkunWordWidget::makeSaveButton(QWidget *parent)
{
    return new WordSaveButton(m_entry, parent);
}

QString BuildTarkunWordWidget::getTermWithDiacritics(const QString &translation, const QString &query)
{
    // An insertion-ordered map: a later piece with the same plain form replaces the
    // value but keeps the earlier position.
    std::vector<std::pair<QString, QString>> pieces;
    QHash<QString, std::size_t> position;
    // Splitting is on each single blank, so two blanks in a row yield an empty piece. Each piece
    // is keyed by its diacritics-free form, so variants that differ only in accents share one
    // slot.
    for (const QString &piece : translation.split(QLatin1Char(' '))) {
        const QString plain = rich_text::removeDiacritics(piece);
        if (auto it = position.constFind(plain); it != position.constEnd()) {
            pieces[*it].second = piece;
        } else {
            position.insert(plain, pieces.size());
            pieces.emplace_back(plain, piece);
        }
    }
    // The test is a case-sensitive substring match on the plain form. The earliest plain form
    // wins, and the piece returned is its latest written variant. Example: for "kélo kelo" with
    // query "el", if both pieces reduce to "kelo", the slot holds "kelo" and that is returned.
    for (const auto &[plain, piece] : pieces)
        if (plain.contains(query))
            return piece;
    return query;
}

void BuildTarkunWordWidget::setEntry(std::shared_ptr<TarkunWord> entry, std::optional<QString> query)
{
    m_entry = std::move(entry);
    // The badge is kept from the current card, so refilling never adds or removes it.
    refill(m_entry->word(), badge(), std::move(query));
}
