/*
 * Builds the confirmation for removing a favourite from localized strings and named buttons, then
 * awaits the shared confirmation dialog and returns its answer unchanged.
 */
#include "lib/dictionnaries/widgets/remove_from_favourites_dialog.h"

#include "lib/core/widgets/confirmation_dialog.h"
#include "packages/localization/localization.h"

QCoro::Task<bool> showRemoveFromFavouritesDialog(QWidget *context)
{
    Q_UNUSED(context);
    ConfirmationDialog dialog;
    dialog.objectName = QLatin1String(kRemoveFavouriteDialogName);
    dialog.title = localization::tr(QStringLiteral("removeFromFavourites"));
    dialog.content = localization::tr(QStringLiteral("areYouSure"));
    // Cancel comes first and remove second, and each button takes its object name from the
    // header's constants so it can be found by name.
    dialog.buttons = {{localization::tr(QStringLiteral("cancel")), QLatin1String(kRemoveFavouriteCancelName), kConfirmGrey, false},
                      {localization::tr(QStringLiteral("remove")), QLatin1String(kRemoveFavouriteConfirmName), kConfirmRed, true}};
    QCoro::Task<bool> answer = showConfirmationDialog(std::move(dialog));
    co_return co_await std::move(answer);
}
