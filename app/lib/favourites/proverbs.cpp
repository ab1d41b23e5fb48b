/*
 * Binds the generic saved tab to proverbs. The constructor names the tab, sets a card spacing of 8
 * and starts a load, which reads the saved proverb ids and builds a ProverbWidget for each entry.
 */
#include "lib/favourites/proverbs.h"

#include "lib/core/utils/globals.h"
#include "lib/dictionnaries/proverbs_dozazo/proverb_widget.h"

SavedProverbs::SavedProverbs(QWidget *parent)
    : SavedTabOf(parent)
{
    setObjectName(QStringLiteral("SavedProverbs"));
    setCardSpacing(8);
    reload();
}

QCoro::Task<favourites::SavedLoad<Proverb>> SavedProverbs::_loadProverbs()
{
    return favourites::loadSavedProverbs(Globals::userFavourites().allIds(UserFavourites::Proverbs));
}

QWidget *SavedProverbs::cardFor(const std::shared_ptr<Proverb> &entry)
{
    return new ProverbWidget(entry);
}
