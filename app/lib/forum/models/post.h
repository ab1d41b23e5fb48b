// One forum post (question) as the post list reads it from its document.
#pragma once

#include "packages/cloud_firestore/cloud_firestore.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

class Post {
public:
    QString language;
    QString category;
    qint64 nbComments = 0;
    QString authorEmail;
    // The post's age as a phrase of the system's language, at the moment it was read.
    QString date;
    std::optional<QString> content;
    qint64 likes = 0;
    cloud_firestore::DocumentReference documentReference;
    QString authorName;
    bool haveILikedThisComment = false;

    // The last segment of the reference: the id the forum uses everywhere.
    QString id() const { return documentReference.id(); }

    // A document without "createdAt" (its server time still pending) reads as new.
    static Post fromMap(const QVariantMap &map, const cloud_firestore::DocumentReference &reference,
                        const QDateTime &now = QDateTime::currentDateTime());
    static Post fromSnapshot(const cloud_firestore::DocumentSnapshot &snapshot, const QDateTime &now = QDateTime::currentDateTime());
    QVariantMap toMap() const;
};
