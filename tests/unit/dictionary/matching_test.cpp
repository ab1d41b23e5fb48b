// The folding and distance rules that every dictionary search relies on.
#include "backend/dictionary/matching.h"

#include <QSet>

#include <algorithm>

#include <gtest/gtest.h>

using namespace backend::dictionary;

namespace {

struct FoldCase {
    const char *input;
    const char *expected;
};

TEST(Matching, FoldsCaseSpacesAndEveryPalochkaSpelling)
{
    const FoldCase cases[] = {
        {"кӀант", "кӏант"},   // capital palochka
        {"кӏант", "кӏант"},   // small palochka
        {"кIант", "кӏант"},   // Latin capital I
        {"кlант", "кӏант"},   // Latin small l
        {"к1ант", "кӏант"},   // digit one
        {"кІант", "кӏант"},   // Ukrainian І
        {"КӀАНТ", "кӏант"},   // Cyrillic upper case
        {"  Ваша   йиша ", "ваша йиша"},
        {"", ""},
        {"   ", ""},
    };
    for (const FoldCase &c : cases)
        EXPECT_EQ(fold(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}

// Folding as Unicode's lower case defines it, with white space and the palochka
// spellings: what fold must give for any text, whatever path it takes.
QString foldByUnicode(const QString &text)
{
    QString out;
    bool pendingBlank = false;
    for (const QChar c : text.toLower()) {
        if (c.isSpace()) {
            pendingBlank = !out.isEmpty();
            continue;
        }
        if (pendingBlank)
            out.append(u' ');
        pendingBlank = false;
        const bool palochka = QStringLiteral("\u04C0\u04CFIil1\u0406\u0456").contains(c);
        out.append(palochka ? QChar(0x04CF) : c);
    }
    return out;
}

TEST(Matching, FoldingEveryCharacterAgreesWithUnicodeLowerCase)
{
    for (char32_t c = 0; c < 0x10000; ++c) {
        if (QChar::isSurrogate(c))
            continue;
        const QString one = QString(QChar(char16_t(c)));
        ASSERT_EQ(fold(one), foldByUnicode(one)) << "U+" << std::hex << quint32(c);
        // Beside Cyrillic letters and blanks, as terms hold them.
        const QString within = QStringLiteral(" Да ") + one + QStringLiteral("\tЁж ");
        ASSERT_EQ(fold(within), foldByUnicode(within)) << "U+" << std::hex << quint32(c);
    }
    for (const char *text : {"İstanbul КӀАНТ", "ΣΊΣΥΦΟΣ", "Straße", "\xF0\x9F\x98\x80 Ӏа", "a\xC2\xA0\xC2\x85" "b"})
        EXPECT_EQ(fold(QString::fromUtf8(text)), foldByUnicode(QString::fromUtf8(text))) << text;
}

TEST(Matching, CleanTermsKeepWhatHasNothingToDrop)
{
    const QString plain = QString::fromUtf8("кӀант да");
    const QString cleaned = cleanTerm(plain);
    EXPECT_EQ(cleaned, plain);
    EXPECT_EQ(cleaned.constData(), plain.constData()); // no copy made
    EXPECT_EQ(cleanTerm(QStringLiteral("a\u0085b\u007fc\u009f")), QStringLiteral("a bc"));
    EXPECT_EQ(cleanTerm(QStringLiteral("a\u00a0b")), QStringLiteral("a\u00a0b"));
    EXPECT_EQ(cleanTerm(QString::fromUtf8("\xF0\x9F\x98\x80") + QChar(0xD800)), QString::fromUtf8("\xF0\x9F\x98\x80"));
}

TEST(Matching, HeadwordKeysDropMarkupParenthesesAndHomonymNumbers)
{
    const FoldCase cases[] = {
        {"<b>ва^ша</b>", "ваша"},
        {"ваха (яха, даха, баха)", "ваха"},
        {"деза2", "деза"},
        {"йо1", "йо"},        // a number closing the word
        {"1аж", "ӏаж"},       // a 1 opening the word is a palochka
        {"Маршалла ду хьоьга", "маршалла ду хьоьга"},
    };
    for (const FoldCase &c : cases)
        EXPECT_EQ(headwordKey(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}

TEST(Matching, TranslationTextHasNoTagsOrEntities)
{
    EXPECT_EQ(translationText(QStringLiteral("<i>сущ.</i> <b>Сын</b>&nbsp;мой")), QStringLiteral("сущ. сын мой"));
}

TEST(Matching, TermsAreFoldedAndCut)
{
    EXPECT_EQ(searchTerm(QStringLiteral("  КIа ")), QString::fromUtf8("кӏа"));
    EXPECT_TRUE(searchTerm(QStringLiteral(" \t ")).isEmpty());
    EXPECT_EQ(searchTerm(QString(500, QLatin1Char('a'))).size(), kMaxTermLength);
}

TEST(Matching, EditDistanceIsLevenshteinWithAnEarlyStop)
{
    struct Case {
        const char *a, *b;
        int limit, expected;
    } cases[] = {
        {"говр", "говр", 2, 0}, {"говр", "ковр", 2, 1}, {"говр", "гов", 2, 1},
        {"говр", "говраш", 2, 2}, {"говр", "гуьйре", 2, 3}, {"", "аб", 2, 2},
        {"аб", "ба", 2, 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(editDistance(QString::fromUtf8(c.a), QString::fromUtf8(c.b), c.limit), c.expected) << c.a << " / " << c.b;
}

TEST(Matching, DeletionVariantsAreDistinctAndIncludeTheText)
{
    const QStringList one = deletionVariants(QStringLiteral("аба"), 1);
    EXPECT_EQ(one, (QStringList{"аба", "ба", "аа", "аб"}));
    const QStringList two = deletionVariants(QStringLiteral("абв"), 2);
    EXPECT_EQ(QSet<QString>(two.begin(), two.end()), (QSet<QString>{"абв", "бв", "ав", "аб", "в", "б", "а"}));
}

TEST(Matching, WholeWordsAreBoundedByNonLetters)
{
    EXPECT_TRUE(holdsWholeWord(QStringLiteral("сущ. собака; пёс"), QStringLiteral("собака")));
    EXPECT_FALSE(holdsWholeWord(QStringLiteral("собаковод"), QStringLiteral("собака")));
    EXPECT_FALSE(holdsWholeWord(QStringLiteral("anything"), QString()));
}

TEST(Matching, VerseWordsAreBoundedByNeitherLettersNorMarks)
{
    const QString stressed = QString::fromUtf8("сло\u0301во"); // a combining stress mark inside
    struct Case {
        QString text;
        const char *word;
        bool holds;
    } cases[] = {
        {QStringLiteral("когда господа"), "да", false},
        {QStringLiteral("да будет"), "да", true},
        {QStringLiteral("скажи: «да»."), "да", true},
        {QStringLiteral("ӏа-да"), "да", true},   // a hyphen parts two words
        {QStringLiteral("да2"), "да", true},     // a digit is no letter
        {QStringLiteral("когда и да"), "да", true}, // a later occurrence counts
        {stressed, "сло", false},                // the mark belongs to the word
        {stressed + QStringLiteral(" и"), "и", true},
        {QStringLiteral("да будет"), "да будет", true},
        {QStringLiteral("да"), "", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(holdsWord(c.text, QString::fromUtf8(c.word)), c.holds) << c.text.toStdString() << " / " << c.word;
    // The words the verse index keeps are those holdsWord finds.
    EXPECT_EQ(textWords(QStringLiteral("скажи: «да», ӏа-да 2 да2 ") + stressed + QString::fromUtf8(" \u0301")),
              (QStringList{"скажи", "да", "ӏа", "да", "да", stressed}));
    EXPECT_TRUE(textWords(QStringLiteral(" ,.! 12 ")).isEmpty());
}

} // namespace

TEST(Matching, ShortPieceKeysTakeWholeCharactersOnly)
{
    const QString pair = QString::fromUcs4(U"\U0001F600");
    struct Case {
        QString term;
        bool hasKey;
    } cases[] = {
        {QStringLiteral("а"), true},
        {QStringLiteral("аб"), true},
        {pair, true},                           // one character outside the basic plane
        {QString(pair.at(0)), false},           // a lone half
        {QString(pair.at(1)) + QLatin1Char('a'), false},
        {QStringLiteral("a") + pair.at(0), false},
        {QString(QChar(0)), false},
        {QStringLiteral("абв"), false},         // three characters: the trigram index's
        {QString(), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shortPieceKey(c.term).has_value(), c.hasKey) << c.term.toStdString();
    // A piece of two characters never shares its key with a single character.
    EXPECT_NE(shortPieceKey(QStringLiteral("аб")), shortPieceKey(QStringLiteral("б")));
    EXPECT_NE(shortPieceKey(QStringLiteral("аб")), shortPieceKey(QStringLiteral("ба")));
}

TEST(Matching, ShortPieceKeysOfATextAreThoseOfItsSubstrings)
{
    const QString text = QStringLiteral("ба ") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("ба");
    std::vector<quint32> expected;
    for (qsizetype i = 0; i < text.size(); ++i) {
        for (qsizetype n = 1; n <= 2 && i + n <= text.size(); ++n) {
            if (const auto key = shortPieceKey(text.mid(i, n)))
                expected.push_back(*key);
        }
    }
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(shortPieceKeys(text), expected);
    // б, а, blank, ба, "а ", the pair, "ба" once more: six distinct pieces.
    EXPECT_EQ(shortPieceKeys(text).size(), 6u);
}
