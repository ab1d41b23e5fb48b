/*
 * Turns a poem document's field map into a shared Poem record and back, and renders the record as
 * text. fromMap reads the three required texts, checks that the date is a Timestamp and that likes
 * is a whole number, then builds the record with make_shared. toMap writes the ten keys that
 * mapKeys lists, and an absent optional text is written as an invalid QVariant. The two setters
 * change the likes and the liked mark in place and emit changed() each time, so every holder of
 * the shared pointer sees the new values.
 */
#include "lib/poems/model/poem.h"

#include "lib/models/favourites_lookup.h"

using cloud_firestore::DocumentReference;
using cloud_firestore::Timestamp;

namespace {

const QString kTitle = QStringLiteral("title");
const QString kAuthor = QStringLiteral("author");
const QString kMediaLink = QStringLiteral("mediaLink");
const QString kContent = QStringLiteral("poemContent");
const QString kSocialLink = QStringLiteral("socialLink");
const QString kLikes = QStringLiteral("likes");
const QString kAuthorEmail = QStringLiteral("authorEmail");
const QString kPublisherName = QStringLiteral("publisherName");
const QString kReader = QStringLiteral("reader");
const QString kDate = QStringLiteral("date");

// A key missing from the map gives an invalid QVariant from value(), while a stored null gives a
// valid but null one; both count as absent.
bool absent(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

// A missing or null likes field reads as 0. Only the four integer metatypes pass, so a Double such
// as 3.0 falls to the default case and throws instead of being converted.
qint64 likesOf(const QVariantMap &data)
{
    const QVariant value = data.value(kLikes);
    if (absent(value))
        return 0;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toLongLong();
    default:
        throw PoemFormatException("poem field \"likes\" is not a whole number");
    }
}

// Uses the same "null" text that toString prints for an unset liked mark.
QString orNull(const std::optional<QString> &text)
{
    return text ? *text : QStringLiteral("null");
}

} // namespace

Poem::Poem(QString title, QString author, std::optional<QString> mediaLink, QString content, std::optional<QString> socialLink,
           Timestamp date, DocumentReference documentReference, qint64 likes, std::optional<QString> reader,
           QString publisherName, QString publisherEmail)
    : m_title(std::move(title))
    , m_author(std::move(author))
    , m_mediaLink(std::move(mediaLink))
    , m_content(std::move(content))
    , m_socialLink(std::move(socialLink))
    , m_date(date)
    , m_documentReference(std::move(documentReference))
    , m_likes(likes)
    , m_reader(std::move(reader))
    , m_publisherName(std::move(publisherName))
    , m_publisherEmail(std::move(publisherEmail))
{
}

std::shared_ptr<Poem> Poem::fromMap(const QVariantMap &data, const DocumentReference &reference)
{
    using models::optionalText;
    QString title = models::requiredText(data, kTitle);
    QString author = models::requiredText(data, kAuthor);
    QString content = models::requiredText(data, kContent);
    // A missing key yields an invalid QVariant whose type id never equals Timestamp's, so one
    // check covers both a missing and a mistyped date.
    const QVariant date = data.value(kDate);
    if (date.typeId() != qMetaTypeId<Timestamp>())
        throw PoemFormatException("poem field \"date\" is missing or not a time stamp");
    // optionalText and likesOf can still throw here, after the required fields have passed, and
    // then no record is made. The publisher's email is read from "authorEmail", the same key toMap
    // writes it back under.
    return std::make_shared<Poem>(std::move(title), std::move(author), optionalText(data, kMediaLink), std::move(content),
                                  optionalText(data, kSocialLink), date.value<Timestamp>(), reference, likesOf(data),
                                  optionalText(data, kReader), models::textOrEmpty(data, kPublisherName),
                                  models::textOrEmpty(data, kAuthorEmail));
}

// QVariantMap iterates in key order, not insertion order, so this list is what carries the field
// order. The static list is built once, on the first call.
const QStringList &Poem::mapKeys()
{
    static const QStringList keys{kTitle, kAuthor, kMediaLink, kContent, kSocialLink, kLikes, kAuthorEmail, kPublisherName, kReader, kDate};
    return keys;
}

QVariantMap Poem::toMap() const
{
    // An unset optional becomes an invalid QVariant, so its key is still present in the map rather
    // than left out.
    const auto text = [](const std::optional<QString> &value) { return value ? QVariant(*value) : QVariant(); };
    QVariantMap map;
    map.insert(kTitle, m_title);
    map.insert(kAuthor, m_author);
    map.insert(kMediaLink, text(m_mediaLink));
    map.insert(kContent, m_content);
    map.insert(kSocialLink, text(m_socialLink));
    // fromValue<qint64> stores a LongLong, which likesOf accepts, so toMap followed by fromMap
    // keeps the likes.
    map.insert(kLikes, QVariant::fromValue<qint64>(m_likes));
    map.insert(kAuthorEmail, m_publisherEmail);
    map.insert(kPublisherName, m_publisherName);
    map.insert(kReader, text(m_reader));
    map.insert(kDate, QVariant::fromValue(m_date));
    return map;
}

// Static, and it leaves every record's m_haveILikedThisPoem alone; a caller has to store the
// answer with setHaveILikedThisPoem.
bool Poem::isInFavourites(const QString &id)
{
    return models::isInFavourites(models::PoemFavourite, id);
}

QString Poem::toString() const
{
    // For example, 5 seconds and 0 nanoseconds prints "Timestamp(seconds=5, nanoseconds=0)".
    const QString date = QStringLiteral("Timestamp(seconds=%1, nanoseconds=%2)").arg(m_date.seconds()).arg(m_date.nanoseconds());
    const QString reference = QStringLiteral("DocumentReference(%1)").arg(m_documentReference.path());
    const QString liked = m_haveILikedThisPoem ? (*m_haveILikedThisPoem ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("null");
    // The reader, publisher name and publisher email do not appear in the text.
    return QStringLiteral("Poem{title: ") + m_title + QStringLiteral(", author: ") + m_author + QStringLiteral(", mediaLink: ")
        + orNull(m_mediaLink) + QStringLiteral(", content: ") + m_content + QStringLiteral(", socialLink: ") + orNull(m_socialLink)
        + QStringLiteral(", date: ") + date + QStringLiteral(", documentReference: ") + reference + QStringLiteral(", likes: ")
        + QString::number(m_likes) + QStringLiteral(", haveILikedThisPoem: ") + liked + QLatin1Char('}');
}

// Emits even when the value has not changed.
void Poem::setLikes(qint64 likes)
{
    m_likes = likes;
    emit changed();
}

void Poem::setHaveILikedThisPoem(bool liked)
{
    m_haveILikedThisPoem = liked;
    emit changed();
}
