#include "lib/models/tarkun_word.h"

#include "lib/models/favourites_lookup.h"
#include "lib/models/row_values.h"

#include <QRegularExpression>

TarkunWord::TarkunWord(Fields fields)
    : m_f(std::move(fields))
{
}

std::shared_ptr<TarkunWord> TarkunWord::fromSupabase(const QVariantMap &row)
{
    return fromRow(row);
}

std::shared_ptr<TarkunWord> TarkunWord::fromRow(const models::RowView &row)
{
    const qint64 id = models::rowId(row);
    Fields f;
    f.id = id;
    f.word = models::textOrEmpty(row, QStringLiteral("word"));
    f.word1 = models::textOrEmpty(row, QStringLiteral("word1"));
    f.translation = models::textOrEmpty(row, QStringLiteral("translate"));
    f.translation1 = models::optionalText(row, QStringLiteral("translate1"));
    f.tagIndex = models::letterTag(models::optionalText(row, QStringLiteral("word")));
    f.isSaved = isInFavourites(QString::number(id));
    return std::make_shared<TarkunWord>(std::move(f));
}

QString TarkunWord::getPureWord() const
{
    static const QRegularExpression markup(QStringLiteral("<[^>]*>|\\^"));
    QString pure = m_f.word1;
    return pure.remove(markup);
}

void TarkunWord::changeIsSaved(bool saved)
{
    m_f.isSaved = saved;
    emit changed();
}

bool TarkunWord::isInFavourites(const QString &id)
{
    return models::isInFavourites(models::TarkunFavourite, id);
}
