// The poem record read from its document: which fields are required, what absent
// optional fields read as, and the two texts it gives back.
#include "lib/poems/model/poem.h"
#include "lib/core/utils/globals.h"
#include "engine/messenger.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using cloud_firestore::FirebaseFirestore;
using cloud_firestore::Timestamp;

namespace {

// Both seconds and nanoseconds are non-zero, so a read that dropped the fraction of a second would
// fail the date check.
const Timestamp kDate(1700000000, 500000000);

// A complete document. socialLink is present but empty, and deviceToken and category hold null
// values, which fromMap accepts without failing.
QVariantMap document()
{
    // "a\\nb" is a backslash followed by n, not a line break, and it must come back unchanged from
    // content().
    return {{"title", QStringLiteral("Ловзар")},         {"author", QStringLiteral("Малика")},
            {"poemContent", QStringLiteral("a\\nb")},    {"date", QVariant::fromValue(kDate)},
            {"mediaLink", QStringLiteral("https://x.org/a.wav")}, {"socialLink", QString()},
            {"likes", QVariant::fromValue<qint64>(4)},   {"reader", QStringLiteral("Зелимхан")},
            {"publisherName", QStringLiteral("Ana")},    {"authorEmail", QStringLiteral("ana@x.org")},
            {"isApproved", true},                        {"deviceToken", QVariant()},
            {"category", QVariant()}};
}

class PoemRecord : public ::testing::Test {
protected:
    engine::BinaryMessenger messenger;
    FirebaseFirestore firestore{&messenger};
    // The reference the record keeps. Its last segment, p1, is what id() returns.
    cloud_firestore::DocumentReference reference = firestore.doc(QStringLiteral("poems/p1"));
};

TEST_F(PoemRecord, ReadsEveryFieldOfTheDocument)
{
    const auto poem = Poem::fromMap(document(), reference);
    EXPECT_EQ(poem->title(), QStringLiteral("Ловзар"));
    EXPECT_EQ(poem->author(), QStringLiteral("Малика"));
    EXPECT_EQ(poem->content(), QStringLiteral("a\\nb"));
    EXPECT_EQ(poem->date(), kDate);
    EXPECT_EQ(poem->mediaLink(), std::optional<QString>(QStringLiteral("https://x.org/a.wav")));
    // An empty string that is present reads as a value holding an empty string, not as absent.
    EXPECT_EQ(poem->socialLink(), std::optional<QString>(QString()));
    EXPECT_EQ(poem->likes(), 4);
    EXPECT_EQ(poem->reader(), std::optional<QString>(QStringLiteral("Зелимхан")));
    EXPECT_EQ(poem->publisherName(), QStringLiteral("Ana"));
    EXPECT_EQ(poem->publisherEmail(), QStringLiteral("ana@x.org"));
    EXPECT_EQ(poem->id(), QStringLiteral("p1"));
    // The document has no such field, so the flag stays unset until it is set on the record.
    EXPECT_FALSE(poem->haveILikedThisPoem().has_value());
}

TEST_F(PoemRecord, AbsentOrNullOptionalFieldsReadAsTheirDefaults)
{
    // Both passes expect the same defaults, so a removed key and a key holding a null QVariant are
    // treated alike.
    for (const bool asNull : {false, true}) {
        QVariantMap data = document();
        for (const char *key : {"mediaLink", "socialLink", "likes", "reader", "publisherName", "authorEmail"}) {
            if (asNull)
                data.insert(QLatin1String(key), QVariant());
            else
                data.remove(QLatin1String(key));
        }
        const auto poem = Poem::fromMap(data, reference);
        SCOPED_TRACE(asNull ? "null" : "absent");
        EXPECT_FALSE(poem->mediaLink().has_value());
        EXPECT_FALSE(poem->socialLink().has_value());
        EXPECT_FALSE(poem->reader().has_value());
        // With no likes the count reads 0, and the publisher name and address read as empty
        // strings rather than failing the read.
        EXPECT_EQ(poem->likes(), 0);
        EXPECT_EQ(poem->publisherName(), QString());
        EXPECT_EQ(poem->publisherEmail(), QString());
    }
}

TEST_F(PoemRecord, RequiredFieldsMissingOrMistypedFailTheRead)
{
    struct Case {
        const char *key;
        // An invalid value means the key is removed; any valid value overwrites the document's
        // own.
        QVariant value; // invalid: removed
    };
    // Each row breaks one field. A required field is either missing or of the wrong type, or an
    // optional one has the wrong type. A date given as text or as a plain number is refused, and
    // so is a null-pointer title.
    const Case cases[] = {
        {"title", {}},          {"title", 7},        {"title", QVariant::fromValue(nullptr)},
        {"author", {}},         {"author", true},
        {"poemContent", {}},    {"poemContent", QVariantList{QStringLiteral("a")}},
        {"date", {}},           {"date", QStringLiteral("2024-01-01")}, {"date", 1700000000},
        {"likes", QStringLiteral("4")},
        {"mediaLink", 3},
    };
    for (const Case &c : cases) {
        QVariantMap data = document();
        if (c.value.isValid())
            data.insert(QLatin1String(c.key), c.value);
        else
            data.remove(QLatin1String(c.key));
        // The trace names the key and value, so a row that fails to throw can be identified.
        SCOPED_TRACE(std::string(c.key) + " = " + c.value.toString().toStdString());
        EXPECT_THROW(Poem::fromMap(data, reference), PoemFormatException);
    }
}

TEST_F(PoemRecord, MapHoldsTheDocumentFieldsButNotTheReviewOnes)
{
    const auto poem = Poem::fromMap(document(), reference);
    const QVariantMap map = poem->toMap();
    QStringList keys = Poem::mapKeys();
    // The order of mapKeys is checked as it is returned. map.keys() comes back sorted from the
    // QMap, so the expected list is sorted before the second comparison.
    EXPECT_EQ(keys, (QStringList{"title", "author", "mediaLink", "poemContent", "socialLink", "likes", "authorEmail",
                                 "publisherName", "reader", "date"}));
    keys.sort();
    EXPECT_EQ(map.keys(), keys);
    EXPECT_EQ(map.value("authorEmail").toString(), QStringLiteral("ana@x.org"));
    EXPECT_EQ(map.value("date").value<Timestamp>(), kDate);
    // Read back, the map gives the same poem.
    const auto again = Poem::fromMap(map, reference);
    // The two records are compared by their text, which includes every field toString prints.
    EXPECT_EQ(again->toString(), poem->toString());
}

TEST_F(PoemRecord, TextNamesEveryField)
{
    QVariantMap data = document();
    data.remove("mediaLink");
    const auto poem = Poem::fromMap(data, reference);
    // The absent mediaLink prints null, and the empty socialLink prints nothing after its colon.
    // The date prints as seconds and nanoseconds, and the reference prints as its path.
    EXPECT_EQ(poem->toString(),
              QStringLiteral("Poem{title: Ловзар, author: Малика, mediaLink: null, content: a\\nb, socialLink: , "
                             "date: Timestamp(seconds=1700000000, nanoseconds=500000000), documentReference: DocumentReference(poems/p1), "
                             "likes: 4, haveILikedThisPoem: null}"));
    poem->setHaveILikedThisPoem(true);
    // Once set, the flag prints as true instead of null.
    EXPECT_TRUE(poem->toString().endsWith(QStringLiteral("haveILikedThisPoem: true}")));
}

TEST_F(PoemRecord, LikedTestReadsThePoemFavourites)
{
    // The lookup is installed before any favourites are set. isInFavourites then reads the global
    // favourites on each call.
    Globals::installFavouritesLookup();
    Globals::userFavourites() = UserFavourites::empty();
    EXPECT_FALSE(Poem::isInFavourites(QStringLiteral("p1")));
    Globals::userFavourites().addFavourite(UserFavourites::Poems, QStringLiteral("p1"));
    EXPECT_TRUE(Poem::isInFavourites(QStringLiteral("p1")));
    // The same id saved as another kind of favourite is not a liked poem.
    Globals::userFavourites() = UserFavourites::empty();
    Globals::userFavourites().addFavourite(UserFavourites::Proverbs, QStringLiteral("p1"));
    EXPECT_FALSE(Poem::isInFavourites(QStringLiteral("p1")));
    // The favourites are reset at the end so later tests start from an empty set.
    Globals::userFavourites() = UserFavourites::empty();
}

TEST_F(PoemRecord, ChangesInPlaceAreAnnounced)
{
    const auto poem = Poem::fromMap(document(), reference);
    int announced = 0;
    // Each setter emits changed once, so the two setters below give a count of 2.
    QObject::connect(poem.get(), &ChangeNotifier::changed, [&] { ++announced; });
    poem->setLikes(5);
    poem->setHaveILikedThisPoem(true);
    EXPECT_EQ(poem->likes(), 5);
    EXPECT_EQ(poem->haveILikedThisPoem(), std::optional<bool>(true));
    EXPECT_EQ(announced, 2);
}

} // namespace
