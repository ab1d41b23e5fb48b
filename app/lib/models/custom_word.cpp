#include "lib/models/custom_word.h"

#include "lib/models/favourites_lookup.h"
#include "lib/models/row_values.h"

#include <QRegularExpression>

std::shared_ptr<CustomWord> CustomWord::fromSupabase(const QVariantMap &row)
{
    return fromRow(row);
}

std::shared_ptr<CustomWord> CustomWord::fromRow(const models::RowView &row)
{
    auto entry = std::make_shared<CustomWord>();
    entry->setId(models::rowId(row));
    entry->setWord(models::textOrEmpty(row, QStringLiteral("word")));
    entry->setTranslation(models::textOrEmpty(row, QStringLiteral("translation")));
    entry->setTagIndex(models::letterTag(models::optionalText(row, QStringLiteral("word"))));
    entry->setIsSaved(isInFavourites(QString::number(entry->id())));
    return entry;
}

QString CustomWord::getPureWord() const
{
    static const QRegularExpression markup(QStringLiteral("<[^>]*>|\\^"));
    QString pure = m_word;
    return pure.remove(markup);
}

void CustomWord::changeIsSaved(bool saved)
{
    m_isSaved = saved;
    emit changed();
}

bool CustomWord::isInFavourites(const QString &id)
{
    return models::isInFavourites(models::CustomFavourite, id);
}
