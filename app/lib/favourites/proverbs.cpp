#include "lib/favourites/proverbs.h"

#include "lib/core/utils/globals.h"

#include <QLabel>

SavedProverbs::SavedProverbs(QWidget *parent)
    : SavedTabOf(parent)
{
    setObjectName(QStringLiteral("SavedProverbs"));
    reload();
}

QCoro::Task<favourites::SavedLoad<Proverb>> SavedProverbs::_loadProverbs()
{
    return favourites::loadSavedProverbs(Globals::userFavourites().allIds(UserFavourites::Proverbs));
}

QWidget *SavedProverbs::cardFor(const std::shared_ptr<Proverb> &entry)
{
    auto *card = new QLabel(entry->kic());
    card->setTextFormat(Qt::PlainText);
    return card;
}
