// The document store access shared by several features: the signed-in user's favourites
// and counters, the forum's posts, comments, replies, likes and reports, the cleaning
// proposals and the administrator's decisions on submitted poems.
//
// The author of what is written is the signed-in user (display name and e-mail address)
// at the moment of the call. Writes marked "started" below complete at once; their
// failure only reaches the log.
#pragma once

#include "lib/core/models/user_favourites.h"
#include "lib/core/models/user_stats.h"
#include "lib/forum/models/comment.h"
#include "packages/cloud_firestore/cloud_firestore.h"

#include <QString>

#include <optional>

class FirestoreRepository {
public:
    // Written where a document needs the author's address and the user has none.
    static inline const QString kPlaceholderEmail = QStringLiteral("no-email@lumivar.invalid");
    // Shown when the rules refuse a comment or a reply.
    static inline const QString kCommentRefusedText = QStringLiteral("An error have occured");
    // Shown when the rules refuse a report.
    static inline const QString kReportRefusedText = QStringLiteral("You're not allowed to do this action");

    // The one instance, made at first use, over the default document store.
    static FirestoreRepository &instance();
    // An instance over another client (tests).
    explicit FirestoreRepository(cloud_firestore::FirebaseFirestore &firestore);

    // users/{email}/favourites; empty without a signed-in address. Failures propagate.
    QCoro::Task<UserFavourites> getUserFavourites();
    // lastlyAddedQuestions/chechen "timestamp"; a missing one fails.
    QCoro::Task<cloud_firestore::Timestamp> getLastChangesInForum();
    // A new post; true once written, false after any failure.
    QCoro::Task<bool> addQuestion(QString content);
    // A new comment, or nothing after a failure (a refused one shows an error first).
    QCoro::Task<std::optional<Comment>> addCommentToQuestion(QString postId, QString content);
    QCoro::Task<std::optional<Comment>> addResponseToComment(QString postId, QString commentId, QString content,
                                                             QString responseToEmail);
    // The server adds 1 or -1 to the post's "likes". Failures propagate.
    QCoro::Task<> incrementLikesOfQuestion(QString postId);
    QCoro::Task<> decrementLikesOfQuestion(QString postId);
    // A refused report shows an error; other store errors are dropped; anything else
    // propagates.
    // A post's report names the post; a comment's also the comment and, for a reply,
    // the comment it answers.
    QCoro::Task<> setReportCommentOrQuestion(QString content, QString language, QString postId, std::optional<QString> commentId = {},
                                             std::optional<QString> parentId = {});
    QCoro::Task<> reportUser(QString email);
    // Started.
    QCoro::Task<> setNewClean(QString russian, QString chechen);
    QCoro::Task<> setCleanReviewed(QString id);
    QCoro::Task<> deleteClean(QString id);
    QCoro::Task<> acceptPoemSubmission(QString id);
    QCoro::Task<> deletePoemSubmission(QString id);
    // users/{email}: nothing when the document does not exist. Failures propagate.
    QCoro::Task<std::optional<UserStats>> getUserStats(QString email);

private:
    QCoro::Task<> changeLikes(QString postId, qint64 by);
    QCoro::Task<> addReport(QString collectionPath, QVariantMap data);
    // Adds the comment or reply document (its "content" is the text) and builds the record.
    QCoro::Task<std::optional<Comment>> addEntry(cloud_firestore::CollectionReference collection, QVariantMap data,
                                                 QString postId, std::optional<QString> parentCommentId);
    static QCoro::Task<> updateDocument(cloud_firestore::FirebaseFirestore *firestore, QString collection, QString id,
                                        QVariantMap fields);
    static QCoro::Task<> deleteDocument(cloud_firestore::FirebaseFirestore *firestore, QString collection, QString id);
    static QCoro::Task<> addDocument(cloud_firestore::FirebaseFirestore *firestore, QString collection, QVariantMap data);

    cloud_firestore::FirebaseFirestore *m_firestore;
};
