// The dictionary entry records: building from rows and documents, pure words, tags,
// the favourite test, and the scanner's two small records.
#include "lib/models/custom_word.h"
#include "lib/models/dictionary_type.h"
#include "lib/models/dunhaver_word.h"
#include "lib/models/expression.h"
#include "lib/models/favourites_lookup.h"
#include "lib/models/proverb.h"
#include "lib/models/row_values.h"
#include "lib/models/tarkun_word.h"
#include "lib/object_scanner/models/dict_entry.h"
#include "lib/object_scanner/models/vision_label.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Favourites held in memory: type code -> ids.
class FavouritesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        models::setFavouritesLookup([this](int type, const QString &id) {
            asked.append(qMakePair(type, id));
            return saved.value(type).contains(id);
        });
    }
    void TearDown() override { models::setFavouritesLookup({}); }
    QMap<int, QStringList> saved;
    QList<QPair<int, QString>> asked;
};

using EntryModels = FavouritesFixture;

TEST_F(EntryModels, AnIdGivenAsNumberOrTextIsTheSameAndIsLookedUpAsText)
{
    saved[models::TarkunFavourite] = {"17"};
    const QVariantMap asNumber{{"id", 17}, {"word", "ваша"}};
    const QVariantMap asText{{"id", "17"}, {"word", "ваша"}};
    const QVariantMap asReal{{"id", 17.0}, {"word", "ваша"}};
    for (const QVariantMap &row : {asNumber, asText, asReal}) {
        const auto word = TarkunWord::fromSupabase(row);
        EXPECT_EQ(word->id(), 17);
        EXPECT_TRUE(word->isSaved());
    }
    EXPECT_EQ(asked.front(), qMakePair(int(models::TarkunFavourite), QStringLiteral("17")));
}

TEST_F(EntryModels, AnIdThatIsNotAWholeNumberFailsEveryKind)
{
    const QVariant bad[] = {QStringLiteral("x7"), QStringLiteral(""), QStringLiteral("1.5"), 1.5, QVariant(), true};
    for (const QVariant &id : bad) {
        const QVariantMap row{{"id", id}, {"word", "a"}, {"kic", "a"}};
        EXPECT_THROW(TarkunWord::fromSupabase(row), models::EntryFormatException) << qPrintable(id.toString());
        EXPECT_THROW(DunhaverWord::fromSupabase(row), models::EntryFormatException);
        EXPECT_THROW(CustomWord::fromSupabase(row), models::EntryFormatException);
        EXPECT_THROW(Expression::fromSupabase(row), models::EntryFormatException);
        EXPECT_THROW(Proverb::fromSupabase(row), models::EntryFormatException);
    }
}

TEST_F(EntryModels, NullColumnsBecomeEmptyOrStayNullAndWrongTypesFail)
{
    const auto tarkun = TarkunWord::fromSupabase({{"id", 1}, {"word", QVariant()}, {"word1", QVariant()}, {"translate", QVariant()}, {"translate1", QVariant()}});
    EXPECT_EQ(tarkun->word(), QString());
    EXPECT_EQ(tarkun->word1(), QString());
    EXPECT_EQ(tarkun->translation(), QString());
    EXPECT_FALSE(tarkun->translation1().has_value());
    EXPECT_EQ(tarkun->tagIndex(), QStringLiteral(" "));
    EXPECT_FALSE(tarkun->isExpanded());

    const auto dunhaver = DunhaverWord::fromSupabase({{"id", 2}, {"word", "говр"}, {"translation", "лошадь"}, {"plural", "дawr"}, {"pronunciation", "x"}});
    EXPECT_EQ(dunhaver->tagIndex(), QStringLiteral("г"));
    EXPECT_EQ(dunhaver->plural(), QStringLiteral("дawr"));
    EXPECT_FALSE(dunhaver->example().has_value());

    const auto proverb = Proverb::fromSupabase({{"id", 3}, {"kic", QVariant()}, {"translation_ru", "р"}});
    EXPECT_EQ(proverb->kic(), QString());
    EXPECT_EQ(proverb->translationRu(), QStringLiteral("р"));
    EXPECT_FALSE(proverb->translationFr().has_value());

    const QVariantMap numberAsWord{{"id", 1}, {"word", 5}};
    EXPECT_THROW(TarkunWord::fromSupabase(numberAsWord), models::EntryFormatException);
    EXPECT_THROW(CustomWord::fromSupabase(numberAsWord), models::EntryFormatException);
    EXPECT_THROW(DunhaverWord::fromSupabase({{"id", 1}, {"pronunciation", 5}}), models::EntryFormatException);
    EXPECT_THROW(Expression::fromSupabase({{"id", 1}, {"translation4", 5}}), models::EntryFormatException);
}

TEST_F(EntryModels, PureWordsDropTheMarkupOfEachKind)
{
    struct Case {
        const char *headword;
        const char *tarkun; // word1 of a first-dictionary entry
        const char *dunhaver;
    } cases[] = {
        {"<b>ваша</b>^", "ваша", "ваша"},
        {"ва2ша (бол) 0", "ва2ша (бол) 0", "ваша0"},
        {"кӀа^нт", "кӀант", "кӀант"},
        {"хьо 1(х)9", "хьо 1(х)9", "хьо"},
    };
    for (const Case &c : cases) {
        const QString headword = QString::fromUtf8(c.headword);
        EXPECT_EQ(TarkunWord::fromSupabase({{"id", 1}, {"word1", headword}})->getPureWord(), QString::fromUtf8(c.tarkun)) << c.headword;
        EXPECT_EQ(DunhaverWord::fromSupabase({{"id", 1}, {"word", headword}})->getPureWord(), QString::fromUtf8(c.dunhaver)) << c.headword;
    }
    EXPECT_EQ(CustomWord::fromSupabase({{"id", 1}, {"word", "<i>да</i>^"}})->getPureWord(), QStringLiteral("да"));
}

TEST_F(EntryModels, FavouriteTestLooksOnlyAtTheKindsOwnList)
{
    saved[models::ProverbFavourite] = {"5"};
    saved[models::CustomFavourite] = {"6"};
    EXPECT_FALSE(Expression::fromSupabase({{"id", 5}, {"word", "дош дала"}})->isSaved());
    EXPECT_TRUE(Proverb::fromSupabase({{"id", 5}, {"kic", "Дош"}})->isSaved());
    EXPECT_TRUE(CustomWord::fromSupabase({{"id", 6}, {"word", "да"}})->isSaved());
    EXPECT_FALSE(DunhaverWord::fromSupabase({{"id", 6}, {"word", "да"}})->isSaved());

    models::setFavouritesLookup([](int, const QString &) -> bool { throw std::runtime_error("no user"); });
    EXPECT_FALSE(Expression::isInFavourites(QStringLiteral("5")));
}

TEST_F(EntryModels, ChangeIsSavedNotifiesAndSetIsSavedDoesNot)
{
    const auto word = TarkunWord::fromSupabase({{"id", 1}, {"word", "да"}});
    QSignalSpy spy(word.get(), &ChangeNotifier::changed);
    word->setIsSaved(true);
    EXPECT_EQ(spy.count(), 0);
    word->changeIsSaved(false);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(word->isSaved());
}

TEST_F(EntryModels, DocumentsOfTheDay)
{
    saved[models::ExpressionFavourite] = {"1"};
    const auto expression = Expression::fromJson({{"word", "дош дала"}, {"translation", "дать слово"}, {"synonym2", "x"}});
    EXPECT_EQ(expression->id(), 1);
    EXPECT_TRUE(expression->isSaved());
    EXPECT_FALSE(expression->fields().synonym2.has_value());
    EXPECT_EQ(expression->fields().translation, QStringLiteral("дать слово"));
    EXPECT_THROW(Expression::fromJson({{"translation", "x"}}), models::EntryFormatException);
    EXPECT_THROW(Expression::fromJson({{"id", "4"}, {"word", "x"}}), models::EntryFormatException);

    const auto proverb = Proverb::fromJson({{"title", "Дош"}, {"content", "Слово"}, {"translation_en", "Word"}});
    EXPECT_EQ(proverb->id(), 1);
    EXPECT_EQ(proverb->kic(), QStringLiteral("Дош"));
    EXPECT_EQ(proverb->translationRu(), QStringLiteral("Слово"));
    EXPECT_EQ(proverb->translationEn(), QStringLiteral("Word"));
    EXPECT_FALSE(proverb->isSaved());
    EXPECT_EQ(Proverb::fromJson({{"id", 9}, {"title", "Дош"}})->id(), 9);
    EXPECT_THROW(Proverb::fromJson({{"content", "Слово"}}), models::EntryFormatException);
    EXPECT_THROW(Proverb::fromJson({{"title", "Дош"}, {"content", 3}}), models::EntryFormatException);
}

TEST(EntryText, ExpressionHeadwordForTheCardReplacesPalochkaAndClassMarks)
{
    struct Case {
        const char *word, *expected;
    } cases[] = {
        {"дуьхьал вала (й, д, б) Ӏа", "дуьхьал вала   lа"},
        {"хьалха вала (й, д, б.)", "хьалха вала  "},
        {"кӏант", "кlант"},
        {"дош", "дош"},
    };
    for (const Case &c : cases) {
        Expression::Fields f;
        f.word = QString::fromUtf8(c.word);
        EXPECT_EQ(Expression(f).replaceSpecialCharacters(), QString::fromUtf8(c.expected)) << c.word;
    }
}

TEST(EntryText, DictionaryTypeNames)
{
    EXPECT_EQ(toString(DictionaryType::TarkunDozazo), QStringLiteral("DictionaryType.TarkunDozazo"));
    EXPECT_EQ(toString(DictionaryType::ProverbsDozazo), QStringLiteral("DictionaryType.ProverbsDozazo"));
}

TEST(ScannerRecords, EntriesWithTheSameIdAreEqualAndLabelsWriteLocaleOnlyWhenPresent)
{
    EXPECT_EQ((DictEntry{5, "a", "b", 0.9, "x"}), (DictEntry{5, "c", "d", 0.1, "y"}));
    EXPECT_NE((DictEntry{5, "a", "b", 0.9, "x"}), (DictEntry{6, "a", "b", 0.9, "x"}));
    EXPECT_EQ((DictEntry{5, "собака", "жӀаьла", 0.5, "собака"}).toString(), QStringLiteral("DictEntry(id: 5, ru: собака, che: жӀаьла, score: 0.5)"));
    EXPECT_EQ((DictEntry{5, "a", "b", 0.5, "x"}).toJson().keys(), (QStringList{"che", "id", "matchedLabel", "relevanceScore", "ru"}));

    const VisionLabel label = VisionLabel::fromJson({{"text", "собака"}, {"score", 1}});
    EXPECT_EQ(label.score, 1.0);
    EXPECT_EQ(label.toJson().keys(), (QStringList{"score", "text"}));
    EXPECT_EQ(label.toString(), QStringLiteral("VisionLabel(text: собака, score: 1.0, locale: null)"));
    EXPECT_EQ(VisionLabel::fromJson({{"text", "a"}, {"score", 0.5}, {"locale", "ru"}}).toJson().value("locale"), QStringLiteral("ru"));
    EXPECT_THROW(VisionLabel::fromJson({{"text", 3}, {"score", 1}}), models::EntryFormatException);
    EXPECT_THROW(VisionLabel::fromJson({{"text", "a"}, {"score", "1"}}), models::EntryFormatException);
}

} // namespace
