// The client of the application's callable functions in "europe-central2": favourites,
// poem likes, the user's language, token revocation and the deletion of forum entries.
// Every call has a time-out of 5 seconds. Calls marked "started" complete at once and
// their failure only reaches the log; the others show their failure as an error snack
// bar and never throw.
#pragma once

#include "packages/cloud_functions/cloud_functions.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <memory>

class CloudFunctionsRepository {
public:
    static inline const QString kRegion = QStringLiteral("europe-central2");
    static constexpr std::chrono::seconds kTimeout{5};

    // The one instance, made at first use.
    static CloudFunctionsRepository &instance();

    // Favourites and poem likes of one user reach the back end in the order they were asked
    // for: a removal made while a save of the same user is in flight is sent after it.
    // Waits for the function.
    QCoro::Task<> saveUserFavouriteData(QString email, int typeOfFavourite, QString id);
    // The same save, answering whether it went through (its failure is shown all the same).
    QCoro::Task<bool> trySaveUserFavouriteData(QString email, int typeOfFavourite, QString id);
    // Started.
    QCoro::Task<> unSaveUserFavouriteData(QString email, int typeOfFavourite, QString id);
    // Started, in the signed-in user's line of favourites calls.
    QCoro::Task<> incrementLikesOfPoem(QString poemId);
    QCoro::Task<> decrementLikesOfPoem(QString poemId);
    QCoro::Task<> updateUserLocale(QString email, QString locale);
    // Waits; the function's answer, false when it failed or did not answer a bool.
    QCoro::Task<bool> revokeToken(QString refreshToken);
    // Started.
    QCoro::Task<> deletePostCall(QString postId);
    QCoro::Task<> deleteCommentCall(QString postId, QString commentId);
    QCoro::Task<> deleteSubCommentCall(QString postId, QString commentId, QString subCommentId);

private:
    CloudFunctionsRepository();

    static cloud_functions::HttpsCallable prepare(const QString &name);
    static QCoro::Task<> callAndForget(cloud_functions::HttpsCallable callable, QVariantMap payload);
    // Runs the favourites or poem like call once the user's earlier ones have ended.
    QCoro::Task<> favouriteInTurn(cloud_functions::HttpsCallable callable, QString email, QVariantMap payload);
    void start(const cloud_functions::HttpsCallable &callable, QVariantMap payload);
    void startLikeInTurn(const cloud_functions::HttpsCallable &callable, const QString &poemId);

    cloud_functions::HttpsCallable m_incrementPoemLikes;
    cloud_functions::HttpsCallable m_saveUserFavourite;
    cloud_functions::HttpsCallable m_unSaveUserFavourite;
    cloud_functions::HttpsCallable m_decrementPoemLikes;
    cloud_functions::HttpsCallable m_setUserDeviceToken; // prepared, never called
    cloud_functions::HttpsCallable m_updateUserLocale;
    cloud_functions::HttpsCallable m_revokeToken;
    cloud_functions::HttpsCallable m_deletePost;
    cloud_functions::HttpsCallable m_deleteComment;
    cloud_functions::HttpsCallable m_deleteSubComment;

    // The last favourites call of each user, until it ends.
    QHash<QString, std::shared_ptr<QObject>> m_lastFavouriteTurn;
};
