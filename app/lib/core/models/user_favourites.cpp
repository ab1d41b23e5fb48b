/*
 * Reads favourites documents and edits a user's favourite ids in memory. listOf maps each type
 * code to one of six lists of FavouritesCategory. Adding and removing touch only the first
 * document of that list, while contains and allIds look across all of them. An unknown code maps
 * to no list, so reads give nothing and edits change nothing.
 */
#include "lib/core/models/user_favourites.h"

FavouritesCategory FavouritesCategory::fromMap(const QVariantMap &data)
{
    const auto it = data.constFind(QStringLiteral("ids"));
    if (it == data.cend())
        throw FavouritesFormatException("favourites document without \"ids\"");
    // Only a list of variants or a list of texts is accepted; anything else, such as a single
    // text, throws.
    const int type = it->typeId();
    if (type != QMetaType::QVariantList && type != QMetaType::QStringList)
        throw FavouritesFormatException("favourites \"ids\" is not a list");
    QStringList ids;
    // A list of texts needs no check of each item and is taken as it is.
    if (type == QMetaType::QStringList)
        return FavouritesCategory(it->toStringList());
    // Every item of a variant list must be a text. For example, ["a", 3] throws at the 3, and no
    // category is returned.
    for (const QVariant &id : it->toList()) {
        if (id.typeId() != QMetaType::QString)
            throw FavouritesFormatException("favourites \"ids\" holds a value that is not a text");
        ids << id.toString();
    }
    return FavouritesCategory(std::move(ids));
}

UserFavourites::UserFavourites(QList<FavouritesCategory> expressions, QList<FavouritesCategory> tarkunWords,
                               QList<FavouritesCategory> dunhaverWords, QList<FavouritesCategory> proverbs,
                               QList<FavouritesCategory> poems, QList<FavouritesCategory> customWords)
    : expressions(std::move(expressions))
    , tarkunWords(std::move(tarkunWords))
    , dunhaverWords(std::move(dunhaverWords))
    , proverbs(std::move(proverbs))
    , poems(std::move(poems))
    , customWords(std::move(customWords))
{
}

UserFavourites UserFavourites::empty()
{
    return UserFavourites({}, {}, {}, {}, {}, {});
}

QList<FavouritesCategory> *UserFavourites::listOf(int type)
{
    // Keeps the mapping of codes in one place. The non-const overload calls the const one and
    // removes const from the result, which is allowed because this object is not const here.
    return const_cast<QList<FavouritesCategory> *>(std::as_const(*this).listOf(type));
}

const QList<FavouritesCategory> *UserFavourites::listOf(int type) const
{
    switch (type) {
    case TarkunWords: return &tarkunWords;
    case DunhaverWords: return &dunhaverWords;
    case Expressions: return &expressions;
    case Proverbs: return &proverbs;
    case Poems: return &poems;
    case CustomWords: return &customWords;
    default: return nullptr;
    }
}

QList<FavouritesCategory> UserFavourites::_getListByType(int type) const
{
    const auto *list = listOf(type);
    return list ? *list : QList<FavouritesCategory>();
}

void UserFavourites::addFavourite(int type, const QString &id)
{
    auto *list = listOf(type);
    if (!list)
        return;
    // An empty list gets a new document so the id has a place to go; later adds reuse that
    // document.
    if (list->isEmpty()) {
        list->append(FavouritesCategory(QStringList{id}));
        return;
    }
    // Only the first document is searched and written, so an id that is held only in a later
    // document is appended here as well.
    QStringList &ids = list->first().ids;
    if (!ids.contains(id))
        ids.append(id);
}

void UserFavourites::removeFavourite(int type, const QString &id)
{
    auto *list = listOf(type);
    if (!list || list->isEmpty())
        return;
    // removeOne drops a single occurrence from the first document only; copies in later documents
    // stay, and contains still finds them.
    list->first().ids.removeOne(id);
}

bool UserFavourites::contains(int type, const QString &id) const
{
    const auto *list = listOf(type);
    if (!list)
        return false;
    for (const FavouritesCategory &c : *list)
        if (c.ids.contains(id))
            return true;
    return false;
}

QStringList UserFavourites::allIds(int type) const
{
    QStringList ids;
    if (const auto *list = listOf(type))
        for (const FavouritesCategory &c : *list)
            ids << c.ids;
    return ids;
}
