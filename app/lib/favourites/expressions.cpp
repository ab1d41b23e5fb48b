#include "lib/favourites/expressions.h"

#include "lib/core/utils/globals.h"

#include <QLabel>

SavedPhrase::SavedPhrase(QWidget *parent)
    : SavedTabOf(parent)
{
    setObjectName(QStringLiteral("SavedPhrase"));
    reload();
}

QCoro::Task<favourites::SavedLoad<Expression>> SavedPhrase::_loadExpressions()
{
    return favourites::loadSavedExpressions(Globals::userFavourites().allIds(UserFavourites::Expressions));
}

QWidget *SavedPhrase::cardFor(const std::shared_ptr<Expression> &entry)
{
    auto *card = new QLabel(entry->word());
    card->setTextFormat(Qt::PlainText);
    return card;
}
