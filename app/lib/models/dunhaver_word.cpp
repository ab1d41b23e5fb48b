#include "lib/models/dunhaver_word.h"

#include "lib/models/favourites_lookup.h"
#include "lib/models/row_values.h"

#include <QRegularExpression>

DunhaverWord::DunhaverWord(Fields fields)
    : m_f(std::move(fields))
{
}

std::shared_ptr<DunhaverWord> DunhaverWord::fromSupabase(const QVariantMap &row)
{
    return fromRow(row);
}

std::shared_ptr<DunhaverWord> DunhaverWord::fromRow(const models::RowView &row)
{
    const qint64 id = models::rowId(row);
    Fields f;
    f.id = id;
    f.word = models::textOrEmpty(row, QStringLiteral("word"));
    f.translation = models::textOrEmpty(row, QStringLiteral("translation"));
    f.example = models::optionalText(row, QStringLiteral("example"));
    f.plural = models::optionalText(row, QStringLiteral("plural"));
    models::optionalText(row, QStringLiteral("pronunciation")); // read (and type-checked), not kept
    f.tagIndex = models::letterTag(models::optionalText(row, QStringLiteral("word")));
    f.isSaved = isInFavourites(QString::number(id));
    return std::make_shared<DunhaverWord>(std::move(f));
}

QString DunhaverWord::getPureWord() const
{
    static const QRegularExpression markup(QStringLiteral("<[^>]*>|\\^|[1-9]|\\(.*?\\)|\\s"));
    QString pure = m_f.word;
    return pure.remove(markup);
}

void DunhaverWord::changeIsSaved(bool saved)
{
    m_f.isSaved = saved;
    emit changed();
}

bool DunhaverWord::isInFavourites(const QString &id)
{
    return models::isInFavourites(models::DunhaverFavourite, id);
}
