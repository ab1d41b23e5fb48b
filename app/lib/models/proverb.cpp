/*
 * Builds proverbs from back-end rows and from the proverb-of-the-day document, and tracks whether
 * each is saved. Rows give the text from "kic" and the Russian translation from "translation_ru".
 * The document gives them from "title" and "content". Only the row builder consults the favourites
 * lookup, under ProverbFavourite; changeIsSaved updates the flag and emits changed.
 */
#include "lib/models/proverb.h"

#include "lib/models/favourites_lookup.h"
#include "lib/models/row_values.h"

Proverb::Proverb(qint64 id, QString kic, std::optional<QString> translationRu, Named named)
    : m_id(id)
    , m_kic(std::move(kic))
    , m_translationRu(std::move(translationRu))
    , m_translationFr(std::move(named.translationFr))
    , m_translationEn(std::move(named.translationEn))
    , m_isSaved(named.isSaved)
{
}

std::shared_ptr<Proverb> Proverb::fromSupabase(const QVariantMap &row)
{
    return fromRow(row);
}

std::shared_ptr<Proverb> Proverb::fromRow(const models::RowView &row)
{
    using models::optionalText;
    const qint64 id = models::rowId(row);
    Named named;
    named.translationFr = optionalText(row, QStringLiteral("translation_fr"));
    named.translationEn = optionalText(row, QStringLiteral("translation_en"));
    // The lookup's key is the id as text, for example "7" for 7.
    named.isSaved = isInFavourites(QString::number(id));
    return std::make_shared<Proverb>(id, models::textOrEmpty(row, QStringLiteral("kic")), optionalText(row, QStringLiteral("translation_ru")), std::move(named));
}

std::shared_ptr<Proverb> Proverb::fromJson(const QVariantMap &document)
{
    using models::optionalText;
    // A document without an id gets 1. A text or null id is refused, even one that rowId would
    // parse.
    qint64 id = 1;
    if (document.contains(QStringLiteral("id"))) {
        const QVariant value = document.value(QStringLiteral("id"));
        if (value.typeId() == QMetaType::QString || value.isNull())
            throw models::EntryFormatException("\"id\" is not a whole number");
        id = models::rowId(document);
    }
    QString kic = models::requiredText(document, QStringLiteral("title"));
    Named named;
    named.translationFr = optionalText(document, QStringLiteral("translation_fr"));
    named.translationEn = optionalText(document, QStringLiteral("translation_en"));
    // named.isSaved stays false, because a document's proverb is never looked up in the
    // favourites.
    return std::make_shared<Proverb>(id, std::move(kic), optionalText(document, QStringLiteral("content")), std::move(named));
}

bool Proverb::isInFavourites(const QString &id)
{
    return models::isInFavourites(models::ProverbFavourite, id);
}

void Proverb::changeIsSaved(bool saved)
{
    m_isSaved = saved;
    emit changed();
}
