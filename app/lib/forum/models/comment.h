// One comment on a forum post, or one reply to a comment, as the comments sheet shows it.
#pragma once

#include "packages/cloud_firestore/cloud_firestore.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <stdexcept>

class CommentFormatException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Comment {
public:
    std::optional<QString> author;
    std::optional<QString> content;
    // The id of the document holding the collection the entry came from: the post for a
    // comment, the parent comment for a reply read from the store.
    QString parentId;
    QString id;
    qint64 nbReplies = 0;
    // Absent until the replies are loaded or one is added.
    std::optional<QList<Comment>> replies;
    std::optional<QString> authorEmail;
    std::optional<cloud_firestore::Timestamp> createdAt;
    // Replies only: the comment answered.
    std::optional<QString> parentCommentId;

    // A comment document. Throws CommentFormatException for a field of the wrong type.
    static Comment fromMap(const QVariantMap &map, const cloud_firestore::DocumentReference &reference);
    // A reply document, with the id of the comment it answers.
    static Comment fromMapSubComments(const QVariantMap &map, const cloud_firestore::DocumentReference &reference,
                                      const QString &parentCommentId);

    // Same author, content, creation time and replies; ids are not compared.
    bool operator==(const Comment &other) const;
    QString toString() const;
};
