/*
 * Passes the email, the expressions category and the id to the cloud functions repository,
 * returning its answer unchanged.
 */
#include "lib/dictionnaries/orlevant_dozazo/expression_favourites.h"

#include "lib/core/models/user_favourites.h"
#include "lib/core/repositories/cloud_functions_repository.h"

QCoro::Task<bool> saveExpressionFavourite(QString email, QString id)
{
    const bool saved = co_await CloudFunctionsRepository::instance().trySaveUserFavouriteData(email, UserFavourites::Expressions, id);
    co_return saved;
}
