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

#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Favourites held in memory: type code -> ids.
class FavouritesFixture : public ::testing::Test {
protected:
    // Installs a lookup that records every (type, id) pair it is asked about and answers from
    // saved. Tests fill saved before building their entries. Any lookup an entry makes meets the
    // fixture's current map.
    void SetUp() override
    {
        models::setFavouritesLookup([this](int type, const QString &id) {
            asked.append(qMakePair(type, id));
            return saved.value(type).contains(id);
        });
    }
    // Clearing the lookup stops a lambda that captures this fixture from outliving it into later
    // tests.
    void TearDown() override { models::setFavouritesLookup({}); }
    // Favourite type code to ids, held as text, the form in which the lookup receives them.
    QMap<int, QStringList> saved;
    QList<QPair<int, QString>> asked;
};

using EntryModels = FavouritesFixture;

// The number 17, the text "17" and the real 17.0 all give id 17. The favourite check receives the
// text "17", so a favourite stored as text matches each of them.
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
    // Only the first question is checked, and front() requires that at least one was asked.
    EXPECT_EQ(asked.front(), qMakePair(int(models::TarkunFavourite), QStringLiteral("17")));
}

// Every entry kind refuses the same ids: text that is no number, empty text, "1.5", the real 1.5,
// a null and a bool. The whole real 17.0 in the test above passes.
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

// A null in a required text column reads as an empty string. A null in an optional column, such as
// translation1, example or translationFr, stays without a value. A value of the wrong type, such
// as the number 5 for word, throws rather than being converted.
TEST_F(EntryModels, NullColumnsBecomeEmptyOrStayNullAndWrongTypesFail)
{
    const auto tarkun = TarkunWord::fromSupabase({{"id", 1}, {"word", QVariant()}, {"word1", QVariant()}, {"translate", QVariant()}, {"translate1", QVariant()}});
    EXPECT_EQ(tarkun->word(), QString());
    EXPECT_EQ(tarkun->word1(), QString());
    EXPECT_EQ(tarkun->translation(), QString());
    EXPECT_FALSE(tarkun->translation1().has_value());
    // With no word the tag index is a single blank.
    EXPECT_EQ(tarkun->tagIndex(), QStringLiteral(" "));
    EXPECT_FALSE(tarkun->isExpanded());

    const auto dunhaver = DunhaverWord::fromSupabase({{"id", 2}, {"word", "говр"}, {"translation", "лошадь"}, {"plural", "дawr"}, {"pronunciation", "x"}});
    // The tag index is the first letter of word.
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

// The word1 of the first kind loses only tags and carets, keeping digits, brackets and blanks.
// DunhaverWord also drops the digits 1 to 9, bracketed groups and white space, but keeps 0. Traced
// on "хьо 1(х)9": the blank, 1, "(х)" and 9 go, leaving хьо.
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
    // A custom word follows the same tags-and-carets rule as the first kind.
    EXPECT_EQ(CustomWord::fromSupabase({{"id", 1}, {"word", "<i>да</i>^"}})->getPureWord(), QStringLiteral("да"));
}

// The two patterns are the reference for every text listed. The entries may reach their results
// another way, but must end equal to what QString::remove leaves.
TEST_F(EntryModels, PureWordsAreWhatTheirPatternsLeaveOfAnyText)
{
    // The patterns themselves, run on every text: the entries may skip them only where
    // they could not match.
    const QRegularExpression tags(QStringLiteral("<[^>]*>|\\^"));
    // "." does not cross a line end here, so "(й\nд)" is no group. "ду (й\nд) 3" therefore becomes
    // ду(йд): only the blanks, the line end and the 3 are removed.
    const QRegularExpression dunhaverMarkup(QStringLiteral("<[^>]*>|\\^|[1-9]|\\(.*?\\)|\\s"));
    const QString texts[] = {
        QString(),
        QStringLiteral("ваша"),
        QStringLiteral("ваша0"),
        QStringLiteral("<b>ваша</b>"),
        QStringLiteral("ва<ша"),         // a tag that never closes stays
        QStringLiteral("ва>ша"),
        QStringLiteral("^кӀант^"),
        QStringLiteral("ду (й, д)"),
        QStringLiteral("ду(й,д)"),
        QStringLiteral("ва2ша"),
        QStringLiteral("ду (й\nд) 3"),   // a group across a line end is no group
        QStringLiteral("ду ("),
        QStringLiteral("ду\tа"),
        QStringLiteral("ду\u00A0а"),     // no-break space
        QStringLiteral("ду\u2003а"),     // em space
        QStringLiteral("ду\u0085а"),
        QStringLiteral("ду\u001Fа"),
        QStringLiteral("ду\u3000а"),
        QStringLiteral("ду\u1680а"),     // the lowest blank above the Latin letters
        QStringLiteral("Ӏаж9"),
    };
    for (const QString &text : texts) {
        // The first kind and custom words share the tags-only pattern. Only the DunhaverWord
        // result takes the longer one.
        QString tarkun = text, dunhaver = text;
        tarkun.remove(tags);
        dunhaver.remove(dunhaverMarkup);
        EXPECT_EQ(TarkunWord::fromSupabase({{"id", 1}, {"word1", text}})->getPureWord(), tarkun) << text.toStdString();
        EXPECT_EQ(CustomWord::fromSupabase({{"id", 1}, {"word", text}})->getPureWord(), tarkun) << text.toStdString();
        EXPECT_EQ(DunhaverWord::fromSupabase({{"id", 1}, {"word", text}})->getPureWord(), dunhaver) << text.toStdString();
    }
}

// The same five rows are read two ways: through a column-ordered RowSet and as maps. Each kind
// must build identical entries from both. Row 3's word begins with a character outside the basic
// plane, so its tag must keep both halves of the pair.
TEST_F(EntryModels, RowsOfATableReadAsTheSameRowsAsMaps)
{
    saved[models::TarkunFavourite] = {"3"};
    saved[models::DunhaverFavourite] = {"4"};
    saved[models::CustomFavourite] = {"5"};
    // The columns in another order than the entries read them, one of them missing, and
    // the first letters changing from row to row (with a letter outside the basic plane).
    backend::dictionary::RowSet rows({"translation", "word1", "translate1", "id", "word", "plural", "translate", "example"});
    const QVariantList values[] = {
        {"т1", "а1", QVariant(), 3, "ахча", "pl", "tr", QVariant()},
        {QVariant(), QVariant(), "т2", "4", "бага", QVariant(), QVariant(), "ex"},
        {"т3", "в", "x", 5, QString::fromUcs4(U"\U0001D400x"), "p", "t", "e"},
        {"т4", "г", "y", 6, "ахьа", QVariant(), "t", QVariant()},
        {"т5", "д", "z", 7, QVariant(), QVariant(), "t", QVariant()},
    };
    // Values are appended row after row, so each inner list must hold eight values in the header's
    // column order.
    for (const QVariantList &row : values) {
        for (const QVariant &value : row)
            rows.appendValue(value);
    }
    // Each kind finds its column positions once per RowSet. TableRow then reads row r through
    // those positions.
    const models::TableColumns tarkunColumns = TarkunWord::tableColumns(rows);
    const models::TableColumns dunhaverColumns = DunhaverWord::tableColumns(rows);
    const models::TableColumns customColumns = CustomWord::tableColumns(rows);
    for (qsizetype r = 0; r < rows.size(); ++r) {
        // Only the r-th map of the converted rows is used in this pass.
        const QVariantMap map = rows.toMaps().at(r).toMap();
        const models::TableRow row(rows, r, tarkunColumns);
        const auto t = TarkunWord::fromTableRow(row), tm = TarkunWord::fromSupabase(map);
        EXPECT_EQ(t->id(), tm->id());
        EXPECT_EQ(t->word(), tm->word());
        EXPECT_EQ(t->word1(), tm->word1());
        EXPECT_EQ(t->translation(), tm->translation());
        EXPECT_EQ(t->translation1(), tm->translation1());
        EXPECT_EQ(t->tagIndex(), tm->tagIndex()) << r;
        EXPECT_EQ(t->isSaved(), tm->isSaved());

        const auto d = DunhaverWord::fromTableRow(models::TableRow(rows, r, dunhaverColumns)), dm = DunhaverWord::fromSupabase(map);
        EXPECT_EQ(d->id(), dm->id());
        EXPECT_EQ(d->word(), dm->word());
        EXPECT_EQ(d->translation(), dm->translation());
        EXPECT_EQ(d->example(), dm->example());
        EXPECT_EQ(d->plural(), dm->plural());
        EXPECT_EQ(d->tagIndex(), dm->tagIndex());
        EXPECT_EQ(d->isSaved(), dm->isSaved());

        const auto c = CustomWord::fromTableRow(models::TableRow(rows, r, customColumns)), cm = CustomWord::fromSupabase(map);
        EXPECT_EQ(c->id(), cm->id());
        EXPECT_EQ(c->word(), cm->word());
        EXPECT_EQ(c->translation(), cm->translation());
        EXPECT_EQ(c->tagIndex(), cm->tagIndex());
        EXPECT_EQ(c->isSaved(), cm->isSaved());
    }
    // The tags themselves, as the rows' first letters (a blank for no word).
    const QString expectedTags[] = {"а", "б", QString::fromUcs4(U"\U0001D400"), "а", " "};
    for (qsizetype r = 0; r < rows.size(); ++r)
        EXPECT_EQ(CustomWord::fromTableRow(models::TableRow(rows, r, customColumns))->tagIndex(), expectedTags[r]) << r;
    // Row 0 holds id 3, saved for the first kind. Row 1 holds the text id "4", saved for
    // DunhaverWord, so a text id matches too.
    EXPECT_TRUE(TarkunWord::fromTableRow(models::TableRow(rows, 0, tarkunColumns))->isSaved());
    EXPECT_TRUE(DunhaverWord::fromTableRow(models::TableRow(rows, 1, dunhaverColumns))->isSaved());

    // A value of the wrong type fails a table row as it fails a map.
    backend::dictionary::RowSet wrong({"id", "word", "translation"});
    for (const QVariant &value : {QVariant(1), QVariant(5), QVariant("t")})
        wrong.appendValue(value);
    // The number 5 in the word column throws for a table row just as it does for a map.
    EXPECT_THROW(CustomWord::fromTableRow(models::TableRow(wrong, 0, CustomWord::tableColumns(wrong))), models::EntryFormatException);
    EXPECT_THROW(TarkunWord::fromTableRow(models::TableRow(wrong, 0, TarkunWord::tableColumns(wrong))), models::EntryFormatException);
}

// Id 5 is saved only for proverbs, so an expression with id 5 is not saved. Id 6 is saved only for
// custom words, so a DunhaverWord with id 6 is not saved.
TEST_F(EntryModels, FavouriteTestLooksOnlyAtTheKindsOwnList)
{
    saved[models::ProverbFavourite] = {"5"};
    saved[models::CustomFavourite] = {"6"};
    EXPECT_FALSE(Expression::fromSupabase({{"id", 5}, {"word", "дош дала"}})->isSaved());
    EXPECT_TRUE(Proverb::fromSupabase({{"id", 5}, {"kic", "Дош"}})->isSaved());
    EXPECT_TRUE(CustomWord::fromSupabase({{"id", 6}, {"word", "да"}})->isSaved());
    EXPECT_FALSE(DunhaverWord::fromSupabase({{"id", 6}, {"word", "да"}})->isSaved());

    // A lookup that throws is read as not saved; the exception does not escape isInFavourites.
    models::setFavouritesLookup([](int, const QString &) -> bool { throw std::runtime_error("no user"); });
    EXPECT_FALSE(Expression::isInFavourites(QStringLiteral("5")));
}

TEST_F(EntryModels, ChangeIsSavedNotifiesAndSetIsSavedDoesNot)
{
    const auto word = TarkunWord::fromSupabase({{"id", 1}, {"word", "да"}});
    QSignalSpy spy(word->notifier(), &ChangeNotifier::changed);
    // setIsSaved changes the flag silently, while changeIsSaved emits changed once.
    word->setIsSaved(true);
    EXPECT_EQ(spy.count(), 0);
    word->changeIsSaved(false);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(word->isSaved());
}

// For each of the three kinds, a change made before any notifier exists still sets the flag.
// notifier() hands back the same object on every call. Once it exists, each change emits once, so
// false then true gives two signals.
TEST_F(EntryModels, AWordsNotifierIsMadeWhenFirstAskedAndTellsOfEveryLaterChange)
{
    const std::shared_ptr<TarkunWord> tarkun = TarkunWord::fromSupabase({{"id", 1}, {"word", "да"}});
    const std::shared_ptr<DunhaverWord> dunhaver = DunhaverWord::fromSupabase({{"id", 2}, {"word", "да"}});
    const std::shared_ptr<CustomWord> custom = CustomWord::fromSupabase({{"id", 3}, {"word", "да"}});
    // Arrays of lambdas let one loop drive three unrelated types.
    const std::function<void(bool)> changes[] = {[&](bool v) { tarkun->changeIsSaved(v); }, [&](bool v) { dunhaver->changeIsSaved(v); },
                                                 [&](bool v) { custom->changeIsSaved(v); }};
    const std::function<ChangeNotifier *()> notifiers[] = {[&] { return tarkun->notifier(); }, [&] { return dunhaver->notifier(); },
                                                           [&] { return custom->notifier(); }};
    for (int kind = 0; kind < 3; ++kind) {
        changes[kind](true); // nobody listens yet: the flag changes all the same
        ChangeNotifier *notifier = notifiers[kind]();
        ASSERT_NE(notifier, nullptr);
        EXPECT_EQ(notifiers[kind](), notifier) << "one notifier per entry";
        QSignalSpy spy(notifier, &ChangeNotifier::changed);
        changes[kind](false);
        changes[kind](true);
        EXPECT_EQ(spy.count(), 2) << kind;
    }
    EXPECT_TRUE(tarkun->isSaved() && dunhaver->isSaved() && custom->isSaved());
}

// An expression document without an id gets id 1, and its synonym2 key is not read into the
// fields. A document with no word throws. The text id "4" is refused here, though the row factory
// accepts ids given as text.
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

    // A proverb document maps title to kic and content to translationRu. It is not saved because
    // only expression id 1 is in saved.
    const auto proverb = Proverb::fromJson({{"title", "Дош"}, {"content", "Слово"}, {"translation_en", "Word"}});
    EXPECT_EQ(proverb->id(), 1);
    EXPECT_EQ(proverb->kic(), QStringLiteral("Дош"));
    EXPECT_EQ(proverb->translationRu(), QStringLiteral("Слово"));
    EXPECT_EQ(proverb->translationEn(), QStringLiteral("Word"));
    EXPECT_FALSE(proverb->isSaved());
    // A given id is kept. A missing title, or content that is a number, throws.
    EXPECT_EQ(Proverb::fromJson({{"id", 9}, {"title", "Дош"}})->id(), 9);
    EXPECT_THROW(Proverb::fromJson({{"content", "Слово"}}), models::EntryFormatException);
    EXPECT_THROW(Proverb::fromJson({{"title", "Дош"}, {"content", 3}}), models::EntryFormatException);
}

// On the card, a bracketed class-mark group becomes one blank, and both palochka forms become a
// Latin l. Traced on "… вала (й, д, б) Ӏа": the blank before the group, the group's blank and the
// blank after it make three, then lа.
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
    // The name is qualified with the enum's own name and a dot.
    EXPECT_EQ(toString(DictionaryType::TarkunDozazo), QStringLiteral("DictionaryType.TarkunDozazo"));
    EXPECT_EQ(toString(DictionaryType::ProverbsDozazo), QStringLiteral("DictionaryType.ProverbsDozazo"));
}

// DictEntry equality compares only the id. The other fields may all differ.
TEST(ScannerRecords, EntriesWithTheSameIdAreEqualAndLabelsWriteLocaleOnlyWhenPresent)
{
    EXPECT_EQ((DictEntry{5, "a", "b", 0.9, "x"}), (DictEntry{5, "c", "d", 0.1, "y"}));
    EXPECT_NE((DictEntry{5, "a", "b", 0.9, "x"}), (DictEntry{6, "a", "b", 0.9, "x"}));
    EXPECT_EQ((DictEntry{5, "собака", "жӀаьла", 0.5, "собака"}).toString(), QStringLiteral("DictEntry(id: 5, ru: собака, che: жӀаьла, score: 0.5)"));
    // The keys come back sorted, not in the order toJson wrote them.
    EXPECT_EQ((DictEntry{5, "a", "b", 0.5, "x"}).toJson().keys(), (QStringList{"che", "id", "matchedLabel", "relevanceScore", "ru"}));

    // An integer score of 1 is read as the real 1.0. A label without a locale leaves it out of its
    // JSON but prints it as null. A numeric text or a score given as text throws.
    const VisionLabel label = VisionLabel::fromJson({{"text", "собака"}, {"score", 1}});
    EXPECT_EQ(label.score, 1.0);
    EXPECT_EQ(label.toJson().keys(), (QStringList{"score", "text"}));
    EXPECT_EQ(label.toString(), QStringLiteral("VisionLabel(text: собака, score: 1.0, locale: null)"));
    EXPECT_EQ(VisionLabel::fromJson({{"text", "a"}, {"score", 0.5}, {"locale", "ru"}}).toJson().value("locale"), QStringLiteral("ru"));
    EXPECT_THROW(VisionLabel::fromJson({{"text", 3}, {"score", 1}}), models::EntryFormatException);
    EXPECT_THROW(VisionLabel::fromJson({{"text", "a"}, {"score", "1"}}), models::EntryFormatException);
}

} // namespace

// Every character of the basic plane except the surrogates is placed between д and а. U+0000 is
// not tried, because the loop starts at 1.
TEST(EntryText, NoCharacterOfTheBasicPlaneSlipsPastTheDunhaverPattern)
{
    // Each character alone between two letters: the entry's pure word is what the
    // pattern leaves, whichever characters the entry looks for before running it.
    const QRegularExpression markup(QStringLiteral("<[^>]*>|\\^|[1-9]|\\(.*?\\)|\\s"));
    for (uint c = 1; c < 0x10000; ++c) {
        // A lone surrogate half is no whole character, so it is skipped.
        if (QChar(char16_t(c)).isSurrogate())
            continue;
        const QString text = QStringLiteral("д") + QChar(char16_t(c)) + QStringLiteral("а");
        QString expected = text;
        expected.remove(markup);
        // ASSERT stops at the first code point that differs and prints it in hex.
        ASSERT_EQ(DunhaverWord::fromSupabase({{"id", 1}, {"word", text}})->getPureWord(), expected) << "U+" << std::hex << c;
    }
}
