/*
 * Table-driven tests for text, favourites and translation helpers. They cover stripping and
 * decoding HTML, replacing Latin look-alikes with the palochka letter, dropping a leading https
 * scheme, wrapping paragraphs in bidi isolates, calling snack bars with no host, favourites lists
 * addressed by type code, and picking a translation by interface language. Most suites are gtest
 * parameterised tests whose rows give a case name, an input and the expected output. The bidi rows
 * spell control marks as capital letters that marks() swaps for the real characters before
 * comparing.
 */
#include "lib/core/models/user_favourites.h"
#include "lib/core/utils/bidi_isolation.h"
#include "lib/core/utils/globals.h"
#include "lib/core/utils/utils.h"

#include <gtest/gtest.h>

namespace {

// Built from the code point U+04C0, so expected strings hold that exact letter rather than a
// look-alike.
const QString kPalochka = QString(QChar(0x04C0));

// One parameter row; what names the case in gtest output.
struct TextCase {
    const char *what;
    QString input;
    QString expected;
};

class StripHtml : public ::testing::TestWithParam<TextCase> {};
// Each tag and each entity becomes a single space. For example, "<b>word</b>&nbsp;second" gives a
// blank for <b>, the word, a blank for </b>, a blank for &nbsp;, then second. An ampersand not
// followed by an entity is left alone.
TEST_P(StripHtml, EachTagAndEntityBecomesOneBlank)
{
    EXPECT_EQ(Utils::stripHtmlIfNeeded(GetParam().input), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Utils, StripHtml, ::testing::Values(
    TextCase{"bold word, entity, word", QStringLiteral("<b>word</b>&nbsp;second"), QStringLiteral(" word  second")},
    TextCase{"plain text", QStringLiteral("къа бан"), QStringLiteral("къа бан")},
    TextCase{"tag with attributes", QStringLiteral("<span class=\"x\">a</span>"), QStringLiteral(" a ")},
    TextCase{"numeric entity", QStringLiteral("a&#1234;b"), QStringLiteral("a b")},
    TextCase{"lone ampersand stays", QStringLiteral("a & b"), QStringLiteral("a & b")},
    TextCase{"empty", QString(), QString()}));

class ParseHtml : public ::testing::TestWithParam<TextCase> {};
// The rows show two decoding passes. The first pass turns &lt;b&gt; into <b>, which the second
// pass strips as a tag. Likewise &amp;laquo; becomes &laquo; and then «. Comments and script
// bodies give no text, and an unknown entity is kept literally.
TEST_P(ParseHtml, GivesTheTextWithEntitiesDecodedTwice)
{
    EXPECT_EQ(Utils::parseHtmlString(GetParam().input), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Utils, ParseHtml, ::testing::Values(
    TextCase{"tags go", QStringLiteral("<p>стол, <i>м.</i></p>"), QStringLiteral("стол, м.")},
    TextCase{"entities decoded", QStringLiteral("a&nbsp;b &amp; c"), QStringLiteral("a") + QChar(0x00A0) + QStringLiteral("b & c")},
    TextCase{"escaped tag removed by the second parse", QStringLiteral("&lt;b&gt;bold&lt;/b&gt;"), QStringLiteral("bold")},
    TextCase{"double-escaped entity decoded", QStringLiteral("&amp;laquo;x&amp;raquo;"), QStringLiteral("«x»")},
    TextCase{"numeric entities", QStringLiteral("&#1178;&#x4C0;"), QStringLiteral("Қ") + kPalochka},
    TextCase{"comments and scripts are not text", QStringLiteral("a<!-- c --><script>x()</script>b"), QStringLiteral("ab")},
    TextCase{"unknown entity kept", QStringLiteral("&nosuch;"), QStringLiteral("&nosuch;")}));

class Palochka : public ::testing::TestWithParam<TextCase> {};
// The rows show capital I, lowercase l, | and 1 becoming U+04C0, while u, L, i and 2 stay. So
// "Ilu|1" gives four palochkas around the u, and the real letter is left as it is.
TEST_P(Palochka, LatinLookAlikesBecomeThePalochkaLetter)
{
    EXPECT_EQ(Utils::placePalotchkInString(GetParam().input), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Utils, Palochka, ::testing::Values(
    TextCase{"I l u | 1", QStringLiteral("Ilu|1"), kPalochka + kPalochka + QStringLiteral("u") + kPalochka + kPalochka},
    TextCase{"inside a word", QStringLiteral("lаьмна"), kPalochka + QStringLiteral("аьмна")},
    TextCase{"other letters stay", QStringLiteral("Lumi 2 iL"), QStringLiteral("Lumi 2 iL")},
    TextCase{"the real letter stays", kPalochka, kPalochka}));

class RemoveHttps : public ::testing::TestWithParam<TextCase> {};
TEST_P(RemoveHttps, OnlyALeadingSchemeGoes)
{
    EXPECT_EQ(Utils::removeHttps(GetParam().input), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Utils, RemoveHttps, ::testing::Values(
    TextCase{"leading", QStringLiteral("https://example.org/a"), QStringLiteral("example.org/a")},
    TextCase{"only the first", QStringLiteral("https://x.org/?next=https://y"), QStringLiteral("x.org/?next=https://y")},
    TextCase{"another scheme", QStringLiteral("http://example.org"), QStringLiteral("http://example.org")},
    TextCase{"not at the start", QStringLiteral("see https://x"), QStringLiteral("see https://x")}));

// Marks are written as letters here: F first strong isolate, P pop directional isolate,
// O right-to-left override, E right-to-left embedding, D pop directional formatting,
// I right-to-left isolate.
QString marks(const char16_t *text)
{
    QString s = QString::fromUtf16(text);
    const std::pair<char16_t, char16_t> map[] = {{u'F', 0x2068}, {u'P', 0x2069}, {u'O', 0x202E}, {u'E', 0x202B}, {u'D', 0x202C}, {u'I', 0x2067}};
    for (const auto &[letter, mark] : map)
        s.replace(QChar(letter), QChar(mark));
    return s;
}

// UTF-16 literals so rows can hold right-to-left letters such as U+05D0 next to the mark letters.
struct IsolateCase {
    const char *what;
    const char16_t *input;
    const char16_t *expected;
};

class Isolation : public ::testing::TestWithParam<IsolateCase> {};
// The rows show text with no overrides, embeddings or right-to-left letters left unchanged. Any
// other paragraph is wrapped in F…P, with openers still open at its end closed in reverse order.
// For example, "aEbIc" gets P for the isolate, then D for the embedding, then the outer P. A P
// with no open isolate is dropped. A P that closes an isolate also ends an override inside it
// without adding D.
TEST_P(Isolation, EachParagraphIsClosedAndWrapped)
{
    EXPECT_EQ(isolatedText(marks(GetParam().input)), marks(GetParam().expected));
}
INSTANTIATE_TEST_SUITE_P(Display, Isolation, ::testing::Values(
    IsolateCase{"left-to-right text as it is", u"RTL: abc.exe test", u"RTL: abc.exe test"},
    IsolateCase{"Cyrillic as it is", u"Муха ду хьал?", u"Муха ду хьал?"},
    IsolateCase{"empty", u"", u""},
    IsolateCase{"an override closed inside", u"RTL: Oabc.exe test", u"FRTL: Oabc.exe testDP"},
    IsolateCase{"a closed override stays", u"aObcDd", u"FaObcDdP"},
    IsolateCase{"nested, closed in reverse order", u"aEbIc", u"FaEbIcPDP"},
    IsolateCase{"a pop of an isolate never opened is dropped", u"aPbOc", u"FabOcDP"},
    IsolateCase{"a pop of an isolate closes what it holds", u"IaObPc", u"FIaObPcP"},
    IsolateCase{"a pop of an embedding does not close an isolate", u"IaDb", u"FIaDbPP"},
    IsolateCase{"each paragraph on its own", u"Oabc\nsecond line", u"FOabcDP\nFsecond lineP"},
    IsolateCase{"an empty line stays empty", u"Oa\n\nb", u"FOaDP\n\nFbP"},
    IsolateCase{"right-to-left letters are wrapped", u"\u05D0\u05D1 x", u"F\u05D0\u05D1 xP"}));

TEST(Display, AnElidedLineKeepsItsEllipsisOutside)
{
    // With true the trailing ellipsis goes after the closing D and P; with false it stays inside
    // them. Text without marks is unchanged.
    EXPECT_EQ(isolatedLine(marks(u"Oabc\u2026"), true), marks(u"FOabcDP\u2026"));
    EXPECT_EQ(isolatedLine(marks(u"Oabc\u2026"), false), marks(u"FOabc\u2026DP"));
    EXPECT_EQ(isolatedLine(QStringLiteral("plain\u2026"), true), QStringLiteral("plain\u2026"));
}

// No messenger host exists yet, and the show helpers must then do nothing rather than throw.
TEST(Utils, SnackBarsWithoutAHostShowNothingAndDoNotFail)
{
    ASSERT_EQ(Globals::scaffoldMessengerKey().currentObject(), nullptr);
    EXPECT_NO_THROW(Utils::showError(QStringLiteral("x")));
    EXPECT_NO_THROW(Utils::showSuccess(QStringLiteral("x")));
    EXPECT_NO_THROW(Utils::showInfo(QStringLiteral("x")));
}

// Each step applies one add or remove and then checks the list for its code. Adding "5" twice
// keeps one copy. Code 7 and code 0 leave code 1's list unchanged, and removing an unsaved "77"
// does nothing. After all steps only tarkunWords holds a category, and codes 0 and 7 read as
// empty.
TEST(UserFavourites, ReadAndWriteByTypeCode)
{
    struct Step {
        enum { Add, Remove } op;
        int type;
        QString id;
        QStringList expectedIds; // of the first category of the type (or of code 1 for unknown codes)
        int expectedCategories;
    };
    UserFavourites f = UserFavourites::empty();
    const Step steps[] = {
        {Step::Add, 1, QStringLiteral("5"), {QStringLiteral("5")}, 1},
        {Step::Add, 1, QStringLiteral("5"), {QStringLiteral("5")}, 1},  // no duplicate
        {Step::Add, 1, QStringLiteral("9"), {QStringLiteral("5"), QStringLiteral("9")}, 1},
        {Step::Add, 7, QStringLiteral("5"), {QStringLiteral("5"), QStringLiteral("9")}, 1},  // unknown code
        {Step::Remove, 0, QStringLiteral("5"), {QStringLiteral("5"), QStringLiteral("9")}, 1},
        {Step::Remove, 1, QStringLiteral("77"), {QStringLiteral("5"), QStringLiteral("9")}, 1}, // not saved
        {Step::Remove, 1, QStringLiteral("5"), {QStringLiteral("9")}, 1},
    };
    for (const Step &s : steps) {
        if (s.op == Step::Add)
            f.addFavourite(s.type, s.id);
        else
            f.removeFavourite(s.type, s.id);
        // Codes outside 1–6 are checked against code 1's list, which is how the unknown-code steps
        // prove nothing changed there.
        const int type = (s.type >= 1 && s.type <= 6) ? s.type : 1;
        ASSERT_EQ(f._getListByType(type).size(), s.expectedCategories) << s.type << " " << qPrintable(s.id);
        EXPECT_EQ(f._getListByType(type).first().ids, s.expectedIds) << s.type << " " << qPrintable(s.id);
    }
    EXPECT_EQ(f.tarkunWords.size(), 1);
    for (int type : {2, 3, 4, 5, 6})
        EXPECT_TRUE(f._getListByType(type).isEmpty()) << type;
    EXPECT_TRUE(f._getListByType(0).isEmpty());
    EXPECT_TRUE(f._getListByType(7).isEmpty());
}

TEST(UserFavourites, EachCodeHasItsOwnListAndDuplicatesLoseOneOccurrence)
{
    // Pairs each code with a pointer to its member list, so one loop covers all six lists through
    // the same helpers.
    const std::pair<int, QList<FavouritesCategory> UserFavourites::*> codes[] = {
        {1, &UserFavourites::tarkunWords}, {2, &UserFavourites::dunhaverWords}, {3, &UserFavourites::expressions},
        {4, &UserFavourites::proverbs},    {5, &UserFavourites::poems},         {6, &UserFavourites::customWords}};
    // Two categories, ["3","3"] and ["8"], show the behaviour across categories. contains finds
    // "8" in the second one, and allIds joins the categories in order. Removing "3" drops one
    // occurrence from the first.
    for (const auto &[code, member] : codes) {
        UserFavourites f = UserFavourites::empty();
        (f.*member).append(FavouritesCategory({QStringLiteral("3"), QStringLiteral("3")}));
        (f.*member).append(FavouritesCategory({QStringLiteral("8")}));
        EXPECT_TRUE(f.contains(code, QStringLiteral("8"))) << code;
        EXPECT_EQ(f.allIds(code), (QStringList{QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("8")})) << code;
        f.removeFavourite(code, QStringLiteral("3"));
        EXPECT_EQ((f.*member).first().ids, QStringList{QStringLiteral("3")}) << code;
        f.addFavourite(code, QStringLiteral("8")); // already in another document: added to the first
        EXPECT_EQ((f.*member).first().ids, (QStringList{QStringLiteral("3"), QStringLiteral("8")})) << code;
    }
}

// ids must be a list whose every element is text. A missing key, a plain string, a list mixing
// text with a number, or a null value throws FavouritesFormatException, while an empty list gives
// no ids.
TEST(FavouritesCategory, FromMapTakesTextIdsOnly)
{
    EXPECT_EQ(FavouritesCategory::fromMap({{QStringLiteral("ids"), QVariantList{QStringLiteral("1"), QStringLiteral("x")}}}).ids,
              (QStringList{QStringLiteral("1"), QStringLiteral("x")}));
    EXPECT_EQ(FavouritesCategory::fromMap({{QStringLiteral("ids"), QVariantList{}}}).ids, QStringList());
    const QVariantMap bad[] = {
        {},
        {{QStringLiteral("ids"), QStringLiteral("1")}},
        {{QStringLiteral("ids"), QVariantList{QStringLiteral("1"), 2}}},
        {{QStringLiteral("ids"), QVariant()}},
    };
    for (const QVariantMap &m : bad)
        EXPECT_THROW(FavouritesCategory::fromMap(m), FavouritesFormatException);
}

// nullopt marks a translation that is absent.
struct ExpressionCase {
    const char *locale;
    std::optional<QString> russian, english, french;
    QString expected;
};

// The rows give these rules. For en or fr, that language is used when present, otherwise Russian.
// For ru, Russian is used. Any other locale uses Russian, then English, but never French. With no
// usable text the result is an empty string; for example, fr with only English gives "".
TEST(Globals, ExpressionTranslationByInterfaceLanguage)
{
    const QString ru = QStringLiteral("ru text"), en = QStringLiteral("en text"), fr = QStringLiteral("fr text");
    const ExpressionCase cases[] = {
        {"en", ru, en, fr, en},
        {"en", ru, std::nullopt, fr, ru},
        {"fr", ru, en, fr, fr},
        {"fr", ru, en, std::nullopt, ru},
        {"ru", ru, en, fr, ru},
        {"no", std::nullopt, en, fr, en},
        {"no", std::nullopt, std::nullopt, fr, QString(QLatin1String(""))},
        {"fr", std::nullopt, en, std::nullopt, QString(QLatin1String(""))},
    };
    for (const ExpressionCase &c : cases) {
        const QString got = Globals::pickExpressionTranslation(QString::fromLatin1(c.locale), c.russian, c.english, c.french);
        EXPECT_EQ(got, c.expected) << c.locale;
        // Even when nothing is chosen, the result is empty but not a null QString.
        EXPECT_FALSE(got.isNull()) << c.locale;
    }
}

// Unlike expressions, a missing text for en or ru gives nullopt instead of another language, while
// fr and other locales behave as for expressions when the text exists.
TEST(Globals, ProverbTranslationHasNoFallBack)
{
    const std::optional<QString> ru = QStringLiteral("ru"), fr = QStringLiteral("fr");
    EXPECT_EQ(Globals::pickProverbTranslation(QStringLiteral("en"), ru, std::nullopt, fr), std::nullopt);
    EXPECT_EQ(Globals::pickProverbTranslation(QStringLiteral("fr"), ru, std::nullopt, fr), fr);
    EXPECT_EQ(Globals::pickProverbTranslation(QStringLiteral("no"), ru, std::nullopt, fr), ru);
    EXPECT_EQ(Globals::pickProverbTranslation(QStringLiteral("ru"), std::nullopt, std::nullopt, fr), std::nullopt);
}

// An expression-shaped record with the field names the helpers read.
struct FakeExpression {
    // Sets one and three use optional texts and set two uses plain QString, so the helpers are run
    // with both kinds of absent value.
    std::optional<QString> translation, translationEn, translationFr;
    QString translation2, translationEn2, translationFr2;
    std::optional<QString> translation3, translationEn3, translationFr3;
};

// With no host the locale is "en". Set one gives its English text. Set two's English is a null
// string, so the Russian text is used. Set three has only French, so the result is an empty string
// rather than French.
TEST(Globals, LocaleBeforeAnythingIsBuiltIsEnglishAndPicksTheEnglishText)
{
    ASSERT_EQ(Globals::scaffoldMessengerKey().currentObject(), nullptr);
    EXPECT_EQ(Globals::_getLocale(), QStringLiteral("en"));
    FakeExpression e{QStringLiteral("ru1"), QStringLiteral("en1"), std::nullopt,
                     QStringLiteral("ru2"), QString(), QStringLiteral("fr2"),
                     std::nullopt, std::nullopt, QStringLiteral("fr3")};
    EXPECT_EQ(Globals::getLocaleLanguageTranslation(e), QStringLiteral("en1"));
    EXPECT_EQ(Globals::getLocaleLanguageTranslation2(e), QStringLiteral("ru2")); // a null text counts as absent
    EXPECT_EQ(Globals::getLocaleLanguageTranslation3(e), QString(QLatin1String("")));
}

} // namespace
