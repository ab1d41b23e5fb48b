// One poem document of the "poems" collection as every poem screen holds it. The record
// is shared: the like buttons change its likes and liked mark in place and tell the
// screens that show it.
#pragma once

#include "lib/models/change_notifier.h"
#include "lib/models/row_values.h"
#include "packages/cloud_firestore/cloud_firestore.h"

#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

// A document that cannot be read as a poem: a required field missing or of another type.
using PoemFormatException = models::EntryFormatException;

// Held by shared pointers (fromMap makes them so): a page given the record by reference
// shares the same one.
class Poem : public ChangeNotifier, public std::enable_shared_from_this<Poem> {
    Q_OBJECT
public:
    Poem(QString title, QString author, std::optional<QString> mediaLink, QString content, std::optional<QString> socialLink,
         cloud_firestore::Timestamp date, cloud_firestore::DocumentReference documentReference, qint64 likes = 0,
         std::optional<QString> reader = std::nullopt, QString publisherName = {}, QString publisherEmail = {});

    // Throws PoemFormatException when "title", "author", "poemContent" or "date" is
    // missing or of another type, or an optional field holds something other than a text.
    static std::shared_ptr<Poem> fromMap(const QVariantMap &data, const cloud_firestore::DocumentReference &reference);
    // The document's fields (without "isApproved", "deviceToken" and "category").
    QVariantMap toMap() const;
    // The keys of toMap() in the order the document lists them.
    static const QStringList &mapKeys();

    // True when the signed-in user's poem favourites (type 5) hold the id; false when
    // they do not or cannot be read.
    static bool isInFavourites(const QString &id);

    QString toString() const;

    const QString &title() const { return m_title; }
    const QString &author() const { return m_author; }
    const std::optional<QString> &mediaLink() const { return m_mediaLink; }
    const QString &content() const { return m_content; }
    const std::optional<QString> &socialLink() const { return m_socialLink; }
    const cloud_firestore::Timestamp &date() const { return m_date; }
    const cloud_firestore::DocumentReference &documentReference() const { return m_documentReference; }
    QString id() const { return m_documentReference.id(); }
    qint64 likes() const { return m_likes; }
    const std::optional<QString> &reader() const { return m_reader; }
    const QString &publisherName() const { return m_publisherName; }
    const QString &publisherEmail() const { return m_publisherEmail; }
    // Unset until the poems holder looks at the favourites.
    const std::optional<bool> &haveILikedThisPoem() const { return m_haveILikedThisPoem; }

    // Change the record in place; every change is announced with changed().
    void setLikes(qint64 likes);
    void setHaveILikedThisPoem(bool liked);

private:
    QString m_title;
    QString m_author;
    std::optional<QString> m_mediaLink;
    QString m_content;
    std::optional<QString> m_socialLink;
    cloud_firestore::Timestamp m_date;
    cloud_firestore::DocumentReference m_documentReference;
    qint64 m_likes;
    std::optional<QString> m_reader;
    QString m_publisherName;
    QString m_publisherEmail;
    std::optional<bool> m_haveILikedThisPoem;
};
