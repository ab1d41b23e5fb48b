/*
 * Builds entries of the second word dictionary from back-end rows and tracks whether each is
 * saved. Maps and table rows both pass through one template build, which reads each column by its
 * place in kColumns. Table rows use places that tableColumns finds once per table. The saved flag
 * comes from the installed favourites lookup under DunhaverFavourite, and changeIsSaved updates it
 * and notifies listeners.
 */
#include "lib/models/dunhaver_word.h"

#include "lib/models/favourites_lookup.h"
#include "lib/models/pure_word.h"
#include "lib/models/row_values.h"


DunhaverWord::DunhaverWord(Fields fields)
    : m_f(std::move(fields))
{
}

std::shared_ptr<DunhaverWord> DunhaverWord::fromSupabase(const QVariantMap &row)
{
    return fromRow(row);
}

namespace {

// The enumerators are places in kColumns and in TableColumns, so their order must match the names,
// and ColumnCount (6) must stay within TableColumns::kMax (8).
enum Column { ColId, ColWord, ColTranslation, ColExample, ColPlural, ColPronunciation, ColumnCount };
const QString kColumns[ColumnCount] = {QStringLiteral("id"), QStringLiteral("word"), QStringLiteral("translation"),
                                       QStringLiteral("example"), QStringLiteral("plural"), QStringLiteral("pronunciation")};

} // namespace

// A similar search's entry is never saved.
template<typename Row>
std::shared_ptr<DunhaverWord> DunhaverWord::build(const Row &row, bool similar)
{
    const qint64 id = models::rowId(row, ColId, kColumns[ColId]);
    Fields f;
    f.id = id;
    std::optional<QString> word = models::optionalText(row, ColWord, kColumns[ColWord]);
    f.translation = models::textOrEmpty(row, ColTranslation, kColumns[ColTranslation]);
    f.example = models::optionalText(row, ColExample, kColumns[ColExample]);
    f.plural = models::optionalText(row, ColPlural, kColumns[ColPlural]);
    models::optionalText(row, ColPronunciation, kColumns[ColPronunciation]); // read (and type-checked), not kept
    // The tag is taken before word is moved from; an absent word gives the tag " ".
    f.tagIndex = models::letterTag(word);
    if (word)
        f.word = std::move(*word);
    // A similar entry skips the lookup, so the favourites are never consulted for it and its flag
    // stays false.
    f.isSaved = !similar && isInFavourites(QString::number(id));
    return std::make_shared<DunhaverWord>(std::move(f));
}

std::shared_ptr<DunhaverWord> DunhaverWord::fromRow(const models::RowView &row)
{
    return build(row, false);
}

std::shared_ptr<DunhaverWord> DunhaverWord::fromTableRow(const models::TableRow &row, bool similar)
{
    return build(row, similar);
}

models::TableColumns DunhaverWord::tableColumns(const backend::dictionary::RowSet &rows)
{
    return models::TableColumns(rows, kColumns, ColumnCount);
}

QString DunhaverWord::getPureWord() const
{
    return models::withoutTagsDigitsGroupsAndBlanks(m_f.word);
}

void DunhaverWord::changeIsSaved(bool saved)
{
    m_f.isSaved = saved;
    notifyChanged();
}

bool DunhaverWord::isInFavourites(const QString &id)
{
    return models::isInFavourites(models::DunhaverFavourite, id);
}
