/*
 * Wraps the back end's callable functions, each prepared once with the region and time-out when
 * the single instance is built. Most calls are started detached and can only report a failure to
 * start. Favourites and poem likes go through favouriteInTurn, which runs each user's calls one
 * after another in the order they were asked for. m_lastFavouriteTurn, keyed by e-mail, is the
 * state that links those chains. Failures are turned into a text by failureText and shown with
 * Utils::showError.
 */
#include "lib/core/repositories/cloud_functions_repository.h"

#include "engine/task_helpers.h"
#include "lib/core/utils/globals.h"
#include "lib/core/utils/utils.h"

#include <QObject>

#include <qcoro/qcorosignal.h>

using cloud_functions::FirebaseFunctions;
using cloud_functions::FirebaseFunctionsException;
using cloud_functions::HttpsCallable;
using cloud_functions::HttpsCallableOptions;
using cloud_functions::HttpsCallableResult;

namespace {

// One favourites call's place in its user's line: ended once the call has ended.
class Turn : public QObject {
    Q_OBJECT
public:
    // Set once the call has run, so a later turn can tell whether it must wait.
    bool ended = false;
    void end()
    {
        ended = true;
        // Wakes the turn waiting on this one; a turn that looks after this point sees ended and
        // does not wait.
        emit endedNow();
    }
signals:
    void endedNow();
};

QString failureText(const std::exception &e)
{
    // A functions failure gives its message, or its code when the message is empty; any other
    // exception gives what().
    if (const auto *f = dynamic_cast<const FirebaseFunctionsException *>(&e))
        return f->message.isEmpty() ? f->code : f->message;
    return QString::fromUtf8(e.what());
}

QVariantMap favouritePayload(const QString &email, int typeOfFavourite, const QString &id)
{
    QVariantMap payload;
    payload.insert(QStringLiteral("userEmail"), email);
    // The type code is sent as a 64-bit integer.
    payload.insert(QStringLiteral("typeOfFavourite"), QVariant::fromValue<qint64>(typeOfFavourite));
    payload.insert(QStringLiteral("id"), id);
    return payload;
}

} // namespace

CloudFunctionsRepository &CloudFunctionsRepository::instance()
{
    // A function-local static is built once, on the first call, and lives until the program ends.
    static CloudFunctionsRepository _apiProvider;
    return _apiProvider;
}

HttpsCallable CloudFunctionsRepository::prepare(const QString &name)
{
    HttpsCallableOptions options;
    options.timeout = kTimeout;
    options.limitedUseAppCheckToken = false;
    // Every callable shares the same region and the time-out from kTimeout.
    return FirebaseFunctions::instanceFor(kRegion).httpsCallable(name, options);
}

CloudFunctionsRepository::CloudFunctionsRepository()
    : m_incrementPoemLikes(prepare(QStringLiteral("onIncrementPoemLikes")))
    , m_saveUserFavourite(prepare(QStringLiteral("saveUserFavourite")))
    , m_unSaveUserFavourite(prepare(QStringLiteral("unSaveUserFavourite")))
    , m_decrementPoemLikes(prepare(QStringLiteral("onDecrementPoemLikes")))
    , m_setUserDeviceToken(prepare(QStringLiteral("onSetUserDeviceToken")))
    , m_updateUserLocale(prepare(QStringLiteral("updateUserLocale")))
    , m_revokeToken(prepare(QStringLiteral("revokeToken")))
    , m_deletePost(prepare(QStringLiteral("deletePost")))
    , m_deleteComment(prepare(QStringLiteral("deleteComment")))
    , m_deleteSubComment(prepare(QStringLiteral("deleteSubComment")))
{
}

QCoro::Task<> CloudFunctionsRepository::callAndForget(HttpsCallable callable, QVariantMap payload)
{
    // Lets a callable be handed to startDetached as a task; the result of the call is dropped.
    co_await callable.call(std::move(payload));
}

void CloudFunctionsRepository::start(const HttpsCallable &callable, QVariantMap payload)
{
    try {
        // Only an exception thrown while starting is caught here; a failure of the call itself
        // happens later inside the detached task.
        engine::startDetached(callAndForget(callable, std::move(payload)), QStringLiteral("callable ") + callable.name());
    } catch (const std::exception &e) {
        Utils::showError(failureText(e));
    }
}

QCoro::Task<> CloudFunctionsRepository::favouriteInTurn(HttpsCallable callable, QString email, QVariantMap payload)
{
    // Takes the user's last turn and stores this one in its place before waiting, so a call made
    // in the meantime waits for this one. For example, if a save is followed by a removal for the
    // same e-mail, the removal finds the save's turn, waits for endedNow, and then runs.
    const auto previous = std::static_pointer_cast<Turn>(m_lastFavouriteTurn.value(email));
    const auto turn = std::make_shared<Turn>();
    m_lastFavouriteTurn.insert(email, turn);
    // A turn that has already ended must not be awaited, because its signal has already fired and
    // the wait would never wake.
    if (previous && !previous->ended)
        co_await qCoro(previous.get(), &Turn::endedNow);

    // The failure is held so that the turn is ended and the map tidied before it is thrown again;
    // otherwise the calls waiting behind this one would never start.
    std::exception_ptr failure;
    try {
        co_await callable.call(std::move(payload));
    } catch (...) {
        failure = std::current_exception();
    }
    turn->end();
    // Removes the entry only if no later call has replaced it, so the map keeps each user's newest
    // turn and empties once that user's line is done.
    if (m_lastFavouriteTurn.value(email) == turn)
        m_lastFavouriteTurn.remove(email);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> CloudFunctionsRepository::saveUserFavouriteData(QString email, int typeOfFavourite, QString id)
{
    co_await trySaveUserFavouriteData(std::move(email), typeOfFavourite, std::move(id));
}

QCoro::Task<bool> CloudFunctionsRepository::trySaveUserFavouriteData(QString email, int typeOfFavourite, QString id)
{
    QString text;
    try {
        co_await favouriteInTurn(m_saveUserFavourite, email, favouritePayload(email, typeOfFavourite, id));
    } catch (const std::exception &e) {
        text = failureText(e);
    } catch (...) {
        text = QStringLiteral("saveUserFavourite failed");
    }
    // A null text means no exception was caught and the save went through.
    if (text.isNull())
        co_return true;
    Utils::showError(text);
    co_return false;
}

QCoro::Task<> CloudFunctionsRepository::unSaveUserFavouriteData(QString email, int typeOfFavourite, QString id)
{
    try {
        engine::startDetached(favouriteInTurn(m_unSaveUserFavourite, email, favouritePayload(email, typeOfFavourite, id)),
                              QStringLiteral("callable unSaveUserFavourite"));
    } catch (const std::exception &e) {
        Utils::showError(failureText(e));
    }
    co_return;
}

void CloudFunctionsRepository::startLikeInTurn(const HttpsCallable &callable, const QString &poemId)
{
    QVariantMap payload;
    payload.insert(QStringLiteral("poemId"), poemId);
    // The back end likes a poem only while it is not among the user's poem favourites, so
    // a like waits for that user's favourites calls started before it, and theirs for it.
    const QString email = Globals::signedInUser ? Globals::signedInUser->email : QString();
    try {
        engine::startDetached(favouriteInTurn(callable, email, std::move(payload)), QStringLiteral("callable ") + callable.name());
    } catch (const std::exception &e) {
        Utils::showError(failureText(e));
    }
}

QCoro::Task<> CloudFunctionsRepository::incrementLikesOfPoem(QString poemId)
{
    startLikeInTurn(m_incrementPoemLikes, poemId);
    co_return;
}

QCoro::Task<> CloudFunctionsRepository::decrementLikesOfPoem(QString poemId)
{
    startLikeInTurn(m_decrementPoemLikes, poemId);
    co_return;
}

QCoro::Task<> CloudFunctionsRepository::updateUserLocale(QString email, QString locale)
{
    QVariantMap payload;
    payload.insert(QStringLiteral("userEmail"), email);
    payload.insert(QStringLiteral("locale"), locale);
    start(m_updateUserLocale, std::move(payload));
    co_return;
}

QCoro::Task<bool> CloudFunctionsRepository::revokeToken(QString refreshToken)
{
    QVariantMap payload;
    payload.insert(QStringLiteral("refresh_token"), refreshToken);
    QString text;
    try {
        const HttpsCallableResult result = co_await m_revokeToken.call(std::move(payload));
        // An answer of any other type counts as failure, and its type name goes into the shown
        // message.
        if (result.data.typeId() == QMetaType::Bool)
            co_return result.data.toBool();
        text = QStringLiteral("The answer of revokeToken is not a bool: %1").arg(QString::fromLatin1(result.data.typeName() ? result.data.typeName() : "null"));
    } catch (const std::exception &e) {
        text = failureText(e);
    }
    Utils::showError(text);
    co_return false;
}

QCoro::Task<> CloudFunctionsRepository::deletePostCall(QString postId)
{
    QVariantMap payload;
    payload.insert(QStringLiteral("postId"), postId);
    start(m_deletePost, std::move(payload));
    co_return;
}

QCoro::Task<> CloudFunctionsRepository::deleteCommentCall(QString postId, QString commentId)
{
    QVariantMap payload;
    payload.insert(QStringLiteral("postId"), postId);
    payload.insert(QStringLiteral("commentId"), commentId);
    start(m_deleteComment, std::move(payload));
    co_return;
}

QCoro::Task<> CloudFunctionsRepository::deleteSubCommentCall(QString postId, QString commentId, QString subCommentId)
{
    QVariantMap payload;
    payload.insert(QStringLiteral("postId"), postId);
    payload.insert(QStringLiteral("commentId"), commentId);
    payload.insert(QStringLiteral("subCommentId"), subCommentId);
    start(m_deleteSubComment, std::move(payload));
    co_return;
}

#include "cloud_functions_repository.moc"
