// Saving a set expression to the signed-in user's favourites.
#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// Asks the favourites function to save the expression and waits for it (a refusal is
// shown as an error snack bar there): true only when the save went through. The
// favourites held in memory are not touched.
QCoro::Task<bool> saveExpressionFavourite(QString email, QString id);
