#include "lib/favourites/words.h"

#include "lib/core/utils/globals.h"

#include <QLabel>

SavedWord::SavedWord(QWidget *parent)
    : SavedTabOf(parent)
{
    setObjectName(QStringLiteral("SavedWord"));
    reload();
}

QCoro::Task<favourites::SavedLoad<Word>> SavedWord::_loadWords()
{
    const UserFavourites &saved = Globals::userFavourites();
    return favourites::loadSavedWords(saved.allIds(UserFavourites::TarkunWords), saved.allIds(UserFavourites::DunhaverWords),
                                      saved.allIds(UserFavourites::CustomWords));
}

QWidget *SavedWord::cardFor(const std::shared_ptr<Word> &entry)
{
    auto *card = new QLabel(entry->word());
    card->setTextFormat(Qt::PlainText);
    return card;
}
