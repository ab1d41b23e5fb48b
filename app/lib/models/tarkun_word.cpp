/*
 * Builds entries of the first word dictionary from back-end rows and tracks whether each is saved.
 * Maps and table rows both pass through one template build, which reads five columns by their
 * place in kColumns. Table rows use places that tableColumns finds once per table. The saved flag
 * comes from the favourites lookup under TarkunFavourite, and changeIsSaved updates it and
 * notifies listeners.
 */
#include "lib/models/tarkun_word.h"

#include "lib/models/favourites_lookup.h"
#include "lib/models/pure_word.h"
#include "lib/models/row_values.h"


TarkunWord::TarkunWord(Fields fields)
    : m_f(std::move(fields))
{
}

std::shared_ptr<TarkunWord> TarkunWord::fromSupabase(const QVariantMap &row)
{
    return fromRow(row);
}

namespace {

// These are places in kColumns and TableColumns, so their order must match the names, and
// ColumnCount (5) must stay within TableColumns::kMax.
enum Column { ColId, ColWord, ColWord1, ColTranslate, ColTranslate1, ColumnCount };
const QString kColumns[ColumnCount] = {QStringLiteral("id"), QStringLiteral("word"), QStringLiteral("word1"),
                                       QStringLiteral("translate"), QStringLiteral("translate1")};

} // namespace

// A similar search's entry takes its letter from word1 and is never saved.
template<typename Row>
std::shared_ptr<TarkunWord> TarkunWord::build(const Row &row, bool similar)
{
    const qint64 id = models::rowId(row, ColId, kColumns[ColId]);
    Fields f;
    f.id = id;
    std::optional<QString> word = models::optionalText(row, ColWord, kColumns[ColWord]);
    std::optional<QString> word1 = models::optionalText(row, ColWord1, kColumns[ColWord1]);
    f.translation = models::textOrEmpty(row, ColTranslate, kColumns[ColTranslate]);
    f.translation1 = models::optionalText(row, ColTranslate1, kColumns[ColTranslate1]);
    // The tag is computed before word and word1 are moved from; an absent chosen word gives the
    // tag " ".
    f.tagIndex = models::letterTag(similar ? word1 : word);
    if (word)
        f.word = std::move(*word);
    if (word1)
        f.word1 = std::move(*word1);
    // A similar entry skips the lookup, so its flag stays false.
    f.isSaved = !similar && isInFavourites(QString::number(id));
    return std::make_shared<TarkunWord>(std::move(f));
}

std::shared_ptr<TarkunWord> TarkunWord::fromRow(const models::RowView &row)
{
    return build(row, false);
}

std::shared_ptr<TarkunWord> TarkunWord::fromTableRow(const models::TableRow &row, bool similar)
{
    return build(row, similar);
}

models::TableColumns TarkunWord::tableColumns(const backend::dictionary::RowSet &rows)
{
    return models::TableColumns(rows, kColumns, ColumnCount);
}

QString TarkunWord::getPureWord() const
{
    return models::withoutTagsAndCarets(m_f.word1);
}

void TarkunWord::changeIsSaved(bool saved)
{
    m_f.isSaved = saved;
    notifyChanged();
}

bool TarkunWord::isInFavourites(const QString &id)
{
    return models::isInFavourites(models::TarkunFavourite, id);
}
