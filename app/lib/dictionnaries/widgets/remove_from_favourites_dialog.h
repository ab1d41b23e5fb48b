// The confirmation asked before an entry leaves the favourites, shared by every save
// button and card that can remove one.
#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

// Shows the dialog on the root navigator and answers true only when "remove" was
// chosen; "cancel", a click beside the dialog, Escape, or no navigator answer false.
// The context is the widget that asks (the dialog itself belongs to the navigator).
QCoro::Task<bool> showRemoveFromFavouritesDialog(QWidget *context);

// Object names of the dialog and its two buttons.
inline constexpr const char *kRemoveFavouriteDialogName = "removeFromFavouritesDialog";
inline constexpr const char *kRemoveFavouriteCancelName = "removeFromFavouritesCancel";
inline constexpr const char *kRemoveFavouriteConfirmName = "removeFromFavouritesRemove";
