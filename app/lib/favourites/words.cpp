/*
 * The words tab: it names itself and starts loading as soon as it is constructed. Its read gathers
 * the saved ids of the three word favourite kinds, and each entry is drawn as a word card.
 */
#include "lib/favourites/words.h"

#include "lib/core/utils/globals.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/build_abstract_word.h"

SavedWord::SavedWord(QWidget *parent)
    : SavedTabOf(parent)
{
    setObjectName(QStringLiteral("SavedWord"));
    // Inside this constructor body, the virtual read and cardFor already resolve to SavedWord's
    // overrides.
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
    // No highlight term: the card shows the entry as saved, with its source badge.
    return new BuildWordWidget(entry, std::nullopt);
}
