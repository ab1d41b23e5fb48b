/*
 * Builds CustomWord entries from database rows. fromRow and fromTableRow both go through the one
 * template build, and each column is read by both its index and its name. The saved flag comes
 * from the custom-word favourites, except for entries from a similar search. changeIsSaved sets
 * the flag and then notifies listeners.
 */
#include "lib/models/custom_word.h"

#include "lib/models/favourites_lookup.h"
#include "lib/models/pure_word.h"
#include "lib/models/row_values.h"


std::shared_ptr<CustomWord> CustomWord::fromSupabase(const QVariantMap &row)
{
    return fromRow(row);
}

namespace {

enum Column { ColId, ColWord, ColTranslation, ColumnCount };
// The names must stay in the same order as the Column enum, since each one is indexed by its enum
// value.
const QString kColumns[ColumnCount] = {QStringLiteral("id"), QStringLiteral("word"), QStringLiteral("translation")};

} // namespace

// A similar search's entry is never saved.
template<typename Row>
std::shared_ptr<CustomWord> CustomWord::build(const Row &row, bool similar)
{
    auto entry = std::make_shared<CustomWord>();
    entry->setId(models::rowId(row, ColId, kColumns[ColId]));
    std::optional<QString> word = models::optionalText(row, ColWord, kColumns[ColWord]);
    entry->setTranslation(models::textOrEmpty(row, ColTranslation, kColumns[ColTranslation]));
    // The tag is taken from the optional word before the word is moved into the entry.
    entry->setTagIndex(models::letterTag(word));
    // A missing word leaves the entry's word at its default value.
    if (word)
        entry->setWord(std::move(*word));
    // The id is looked up as decimal text, so 42 becomes "42". A similar search skips the lookup
    // entirely.
    entry->setIsSaved(!similar && isInFavourites(QString::number(entry->id())));
    return entry;
}

std::shared_ptr<CustomWord> CustomWord::fromRow(const models::RowView &row)
{
    return build(row, false);
}

std::shared_ptr<CustomWord> CustomWord::fromTableRow(const models::TableRow &row, bool similar)
{
    return build(row, similar);
}

models::TableColumns CustomWord::tableColumns(const backend::dictionary::RowSet &rows)
{
    return models::TableColumns(rows, kColumns, ColumnCount);
}

QString CustomWord::getPureWord() const
{
    return models::withoutTagsAndCarets(m_word);
}

void CustomWord::changeIsSaved(bool saved)
{
    m_isSaved = saved;
    // Listeners are notified after the flag is set, so they read the new value.
    notifyChanged();
}

bool CustomWord::isInFavourites(const QString &id)
{
    return models::isInFavourites(models::CustomFavourite, id);
}
