// Saving a set expression to the signed-in user's favourites.
#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// Asks the favourites function to save the expression and waits for it (a refusal is
// shown as an error snack bar there), then reads the user's favourites back: true only
// when the back end now holds the id. The favourites held in memory are not touched.
QCoro::Task<bool> saveExpressionFavourite(QString email, QString id);
