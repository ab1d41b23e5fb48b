/*
 * Reads a word pair from a document's map and writes it back. Both words must be texts, or
 * SentenceFormatException is thrown; the author email is optional but must be text when given.
 * Only the document id is kept from the reference.
 */
#include "lib/cleaning/sentence.h"

namespace {

QString requiredText(const QVariantMap &map, const QString &key)
{
    const QVariant v = map.value(key);
    // A missing key gives an invalid variant, which fails this check too.
    if (v.typeId() != QMetaType::QString)
        throw SentenceFormatException(QStringLiteral("\"%1\" is missing or not a text").arg(key).toStdString());
    return v.toString();
}

} // namespace

Sentence Sentence::fromMap(const QVariantMap &map, const cloud_firestore::DocumentReference &reference)
{
    Sentence s;
    s.russian = requiredText(map, QStringLiteral("russian"));
    s.chechen = requiredText(map, QStringLiteral("chechen"));
    const auto email = map.constFind(QStringLiteral("authorEmail"));
    // An absent or null email leaves authorEmail empty.
    if (email != map.cend() && email->isValid() && !email->isNull()) {
        if (email->typeId() != QMetaType::QString)
            throw SentenceFormatException("\"authorEmail\" is not a text");
        s.authorEmail = email->toString();
    }
    s.ref = reference.id();
    return s;
}

QVariantMap Sentence::toMap() const
{
    return {{QStringLiteral("russian"), russian},
            {QStringLiteral("chechen"), chechen},
            {QStringLiteral("ref"), ref},
            {QStringLiteral("authorEmail"), authorEmail ? QVariant(*authorEmail) : QVariant()}};
}
