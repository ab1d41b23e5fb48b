#include "lib/dictionnaries/orlevant_dozazo/expression_favourites.h"

#include "lib/core/models/user_favourites.h"
#include "lib/core/repositories/cloud_functions_repository.h"
#include "lib/core/repositories/firestore_repository.h"

#include <QDebug>

QCoro::Task<bool> saveExpressionFavourite(QString email, QString id)
{
    co_await CloudFunctionsRepository::instance().saveUserFavouriteData(email, UserFavourites::Expressions, id);
    // The save reports its failure only on screen; what the back end kept says whether
    // it went through.
    try {
        const UserFavourites stored = co_await FirestoreRepository::instance().getUserFavourites();
        co_return stored.contains(UserFavourites::Expressions, id);
    } catch (const std::exception &e) {
        qDebug().noquote() << "saved expressions could not be read back:" << e.what();
    }
    co_return false;
}
