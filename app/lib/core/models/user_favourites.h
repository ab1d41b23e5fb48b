// The signed-in user's favourite ids, one list of favourites documents per type code.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <stdexcept>

class FavouritesFormatException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One favourites document: its "ids".
class FavouritesCategory {
public:
    explicit FavouritesCategory(QStringList ids = {})
        : ids(std::move(ids))
    {
    }

    // Copies the document's "ids"; throws FavouritesFormatException when "ids" is
    // missing or is not a list of texts.
    static FavouritesCategory fromMap(const QVariantMap &data);

    bool operator==(const FavouritesCategory &) const = default;

    QStringList ids;
};

class UserFavourites {
public:
    // Favourite type codes.
    enum Type { TarkunWords = 1, DunhaverWords = 2, Expressions = 3, Proverbs = 4, Poems = 5, CustomWords = 6 };

    UserFavourites(QList<FavouritesCategory> expressions, QList<FavouritesCategory> tarkunWords,
                   QList<FavouritesCategory> dunhaverWords, QList<FavouritesCategory> proverbs,
                   QList<FavouritesCategory> poems, QList<FavouritesCategory> customWords);
    static UserFavourites empty();

    // The list of the type code; for any other code an empty list of no record.
    QList<FavouritesCategory> _getListByType(int type) const;

    // Appends the id to the type's first document unless it is there; an empty list
    // gets a new document holding only the id. Unknown codes change nothing.
    void addFavourite(int type, const QString &id);
    // Removes the first occurrence of the id from the type's first document.
    void removeFavourite(int type, const QString &id);

    // True when any document of the type holds the id.
    bool contains(int type, const QString &id) const;
    // The ids of all the type's documents, in order.
    QStringList allIds(int type) const;

    bool operator==(const UserFavourites &) const = default;

    QList<FavouritesCategory> expressions;
    QList<FavouritesCategory> tarkunWords;
    QList<FavouritesCategory> dunhaverWords;
    QList<FavouritesCategory> proverbs;
    QList<FavouritesCategory> poems;
    QList<FavouritesCategory> customWords;

private:
    QList<FavouritesCategory> *listOf(int type);
    const QList<FavouritesCategory> *listOf(int type) const;
};
