/*
 * Checks the search rules declared in search_rules.h: Cyrillic detection, code-point edit
 * distance, the fallback query, ordering by closeness, headword lookup, duplicate removal and
 * lower-casing. Most tests walk a table of inputs with expected results and print the failing
 * input beside each expectation. The generic rules take accessor functions, so the tests pass
 * pure, idOf and wordOf to read an Entry. Three tests check a rule against a second computation
 * instead of a fixed table: a plain scan for duplicates, editDistance on UCS-4 for closeness keys,
 * and QString::toLower for lowerCased.
 */
#include "lib/dictionnaries/tarkun_dozazo/search_rules.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <random>

using namespace search_rules;

namespace {

// An id and a word are all the rules read; removeDuplicates compares both, while sorting and
// headword lookup read only the word.
struct Entry {
    qint64 id;
    QString word;
};

// Returns the word unchanged as the text that sortByCloseness and hasHeadword compare with the
// query.
QString pure(const Entry &e) { return e.word; }
qint64 idOf(const Entry &e) { return e.id; }
QString wordOf(const Entry &e) { return e.word; }

// Keeps vector order, so a test can compare the order left by sorting or removal against an
// expected list.
QStringList words(const std::vector<Entry> &entries)
{
    QStringList out;
    for (const Entry &e : entries)
        out << e.word;
    return out;
}

} // namespace

TEST(SearchRules, CyrillicTest)
{
    // The table expects one Cyrillic letter anywhere to be enough, while Greek, digits,
    // punctuation and a character beyond U+FFFF count as none.
    const struct {
        QString text;
        bool cyrillic;
    } cases[] = {
        {QString(), false},
        {QStringLiteral("house"), false},
        {QStringLiteral("дом"), true},
        {QStringLiteral("Ӏ"), true},                 // palochka U+04C0
        {QStringLiteral("ӏаьрж"), true},             // small palochka U+04CF
        {QStringLiteral("abc д"), true},
        {QStringLiteral("123 -.,"), false},
        {QStringLiteral("αβγ"), false},              // Greek is another script
        {QString::fromUcs4(U"\U0001F600"), false}, // outside the basic plane
    };
    for (const auto &c : cases)
        EXPECT_EQ(containsCyrillic(c.text), c.cyrillic) << c.text.toStdString();
}

// Expected values show that a swap such as "ab" to "ba" costs two edits, not one, and that a case
// change such as Ӏ to ӏ costs one.
TEST(SearchRules, EditDistanceCountsCodePoints)
{
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    const QString otherEmoji = QString::fromUcs4(U"\U0001F601");
    const struct {
        QString a;
        QString b;
        int distance;
    } cases[] = {
        {QString(), QString(), 0},
        {QString(), QStringLiteral("дом"), 3},
        {QStringLiteral("дом"), QString(), 3},
        {QStringLiteral("дом"), QStringLiteral("дом"), 0},
        {QStringLiteral("дом"), QStringLiteral("дым"), 1},
        {QStringLiteral("дом"), QStringLiteral("домик"), 2},
        {QStringLiteral("kitten"), QStringLiteral("sitting"), 3},
        {QStringLiteral("Ӏаж"), QStringLiteral("ӏаж"), 1},
        {QStringLiteral("ab"), QStringLiteral("ba"), 2},
        // One character outside the basic plane is one edit, not two.
        {emoji, QString(), 1},
        {emoji, otherEmoji, 1},
        {QStringLiteral("a") + emoji, QStringLiteral("a"), 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(editDistance(c.a, c.b), c.distance) << c.a.toStdString() << " / " << c.b.toStdString();
        // Calling again with the arguments reversed proves the distance does not depend on which
        // text comes first.
        EXPECT_EQ(editDistance(c.b, c.a), c.distance) << "symmetric: " << c.a.toStdString();
    }
}

// The table expects lower-case й plus а, у or е to be rewritten, as in "йайуйе" giving "яюе", with
// a following ь kept; when nothing is rewritten the result is nullopt.
TEST(SearchRules, FallbackQuery)
{
    const struct {
        QString query;
        std::optional<QString> fallback;
    } cases[] = {
        {QStringLiteral("йаь"), QStringLiteral("яь")},
        {QStringLiteral("йа"), QStringLiteral("я")},
        {QStringLiteral("дуйа"), QStringLiteral("дуя")},
        {QStringLiteral("йуьрт"), QStringLiteral("юьрт")},
        {QStringLiteral("йе"), QStringLiteral("е")},
        {QStringLiteral("йайуйе"), QStringLiteral("яюе")},
        {QStringLiteral("Йа"), std::nullopt},       // only the lower-case pairs count
        {QStringLiteral("ЙА"), std::nullopt},
        {QStringLiteral("йо"), std::nullopt},
        {QStringLiteral("яй"), std::nullopt},
        {QStringLiteral("ya"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fallbackQuery(c.query), c.fallback) << c.query.toStdString();
}

// Expected orders put exact matches first, then ascending edit distance, with ties in source
// order; for "дом", "Дом" is exact, then "дым" at 1, "домик" at 2, "домашний" at 5.
TEST(SearchRules, ClosenessOrder)
{
    const struct {
        const char *name;
        QString query;
        std::vector<Entry> entries;
        QStringList expected;
    } cases[] = {
        {"exact first, then by distance",
         QStringLiteral("дом"),
         {{1, QStringLiteral("домашний")}, {2, QStringLiteral("дым")}, {3, QStringLiteral("Дом")}, {4, QStringLiteral("домик")}},
         {QStringLiteral("Дом"), QStringLiteral("дым"), QStringLiteral("домик"), QStringLiteral("домашний")}},
        {"equal keys keep their source order",
         QStringLiteral("аа"),
         {{1, QStringLiteral("ба")}, {2, QStringLiteral("аб")}, {3, QStringLiteral("АА")}, {4, QStringLiteral("аа")}, {5, QStringLiteral("ва")}},
         {QStringLiteral("АА"), QStringLiteral("аа"), QStringLiteral("ба"), QStringLiteral("аб"), QStringLiteral("ва")}},
        {"an upper-case query is never an exact match: distance alone",
         QStringLiteral("Ӏа"),
         {{1, QStringLiteral("Ӏа")}, {2, QStringLiteral("ӏаб")}, {3, QStringLiteral("ӏа")}},
         // lower-cased pure words are "ӏа", "ӏаб", "ӏа": distances 1, 2, 1
         {QStringLiteral("Ӏа"), QStringLiteral("ӏа"), QStringLiteral("ӏаб")}},
        {"empty list", QStringLiteral("x"), {}, {}},
    };
    for (const auto &c : cases) {
        // The case table is const and sortByCloseness reorders in place, so each case sorts its
        // own copy.
        std::vector<Entry> entries = c.entries;
        sortByCloseness(entries, c.query, pure);
        EXPECT_EQ(words(entries), c.expected) << c.name;
    }
}

// Because 7 is 1 more than a multiple of 6, (i * 7) % 6 equals i % 6, so the pool cycles in order
// and each key repeats a hundred times. Ids equal the source position, so among equal keys they
// must strictly increase if the sort keeps source order.
TEST(SearchRules, ClosenessOrderIsAValidOrderingOnManyEntries)
{
    // A list much longer than any sort's insertion threshold, with many ties.
    std::vector<Entry> entries;
    const QStringList pool = {QStringLiteral("дом"), QStringLiteral("дым"), QStringLiteral("до"),
                              QStringLiteral("домик"), QStringLiteral("a"), QStringLiteral("Дом")};
    for (int i = 0; i < 600; ++i)
        entries.push_back({i, pool[(i * 7) % pool.size()]});
    sortByCloseness(entries, QStringLiteral("дом"), pure);
    ASSERT_EQ(entries.size(), 600u);
    for (std::size_t i = 1; i < entries.size(); ++i) {
        // The key is built from the lower-cased word, so "Дом" and "дом" share a key and count as
        // a tie.
        const ClosenessKey previous = closenessKey(entries[i - 1].word.toLower(), QStringLiteral("дом"));
        const ClosenessKey current = closenessKey(entries[i].word.toLower(), QStringLiteral("дом"));
        // Each adjacent pair must be in non-decreasing key order, which over the whole list proves
        // it sorted.
        ASSERT_FALSE(current < previous) << "out of order at " << i;
        if (!(previous < current)) {
            ASSERT_LT(entries[i - 1].id, entries[i].id) << "ties must keep source order at " << i;
        }
    }
}

// The table expects a full word match that ignores case, for palochka as well; a prefix or an
// empty query finds nothing.
TEST(SearchRules, HeadwordTest)
{
    const std::vector<Entry> entries = {{1, QStringLiteral("Дом")}, {2, QStringLiteral("Ӏаж")}};
    const struct {
        QString query;
        bool found;
    } cases[] = {
        {QStringLiteral("дом"), true},
        {QStringLiteral("ДОМ"), true},
        {QStringLiteral("Ӏаж"), true},
        {QStringLiteral("ӏаж"), true},
        {QStringLiteral("до"), false},
        {QString(), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hasHeadword(entries, c.query, pure), c.found) << c.query.toStdString();
    // An empty entry list never holds a headword.
    EXPECT_FALSE(hasHeadword(std::vector<Entry>{}, QStringLiteral("дом"), pure));
}

// Only entries matching an "against" entry on both id and word are removed, every copy of them,
// and the rest keep their order.
TEST(SearchRules, RemoveDuplicatesNeedsSameIdAndWord)
{
    const struct {
        const char *name;
        std::vector<Entry> from;
        std::vector<Entry> against;
        QStringList kept;
    } cases[] = {
        {"same id and word is removed", {{5, QStringLiteral("дом")}, {6, QStringLiteral("дым")}}, {{5, QStringLiteral("дом")}}, {QStringLiteral("дым")}},
        {"same id, other word stays", {{5, QStringLiteral("дом")}}, {{5, QStringLiteral("дым")}}, {QStringLiteral("дом")}},
        {"same word, other id stays", {{5, QStringLiteral("дом")}}, {{7, QStringLiteral("дом")}}, {QStringLiteral("дом")}},
        {"empty against list keeps all", {{5, QStringLiteral("дом")}}, {}, {QStringLiteral("дом")}},
        {"every copy is removed", {{5, QStringLiteral("дом")}, {5, QStringLiteral("дом")}, {1, QStringLiteral("а")}}, {{5, QStringLiteral("дом")}}, {QStringLiteral("а")}},
    };
    for (const auto &c : cases) {
        std::vector<Entry> from = c.from;
        removeDuplicates(from, c.against, idOf, wordOf);
        EXPECT_EQ(words(from), c.kept) << c.name;
    }
}

// Reference forms of the two rules, written the plain way: every pair of lists compared,
// every distance counted on code points.
namespace {

// Compares each entry with the whole "against" list, keeping survivors in source order for a
// position-by-position comparison.
std::vector<Entry> withoutDuplicatesByScan(std::vector<Entry> from, const std::vector<Entry> &against)
{
    std::vector<Entry> kept;
    for (const Entry &e : from) {
        const bool held = std::any_of(against.begin(), against.end(), [&](const Entry &a) { return a.id == e.id && a.word == e.word; });
        if (!held)
            kept.push_back(e);
    }
    return kept;
}

} // namespace

// The fixed seed makes each round repeat on every run. Ids fall in -1 to 3 and lists hold up to 11
// entries, so repeated ids with different words are common; "да" and "Да" differ only in case, and
// the scan compares words with ==, so they must stay distinct.
TEST(SearchRules, RemoveDuplicatesAgreesWithAScanOnCrowdedIds)
{
    // Few ids and few words, so ids repeat in both lists with other words beside them.
    const QStringList pool = {QStringLiteral("дом"), QStringLiteral("дым"), QStringLiteral("да"), QStringLiteral("Да")};
    std::mt19937 random(5);
    for (int round = 0; round < 200; ++round) {
        std::vector<Entry> from, against;
        const int fromSize = int(random() % 12), againstSize = int(random() % 12);
        for (int i = 0; i < fromSize; ++i)
            from.push_back({qint64(random() % 5) - 1, pool[int(random() % pool.size())]});
        for (int i = 0; i < againstSize; ++i)
            against.push_back({qint64(random() % 5) - 1, pool[int(random() % pool.size())]});
        std::vector<Entry> removed = from;
        removeDuplicates(removed, against, idOf, wordOf);
        const std::vector<Entry> expected = withoutDuplicatesByScan(from, against);
        // Sizes are compared first so the loop below never reads past either list.
        ASSERT_EQ(removed.size(), expected.size()) << "round " << round;
        for (std::size_t i = 0; i < removed.size(); ++i) {
            ASSERT_EQ(removed[i].id, expected[i].id) << "round " << round << ", entry " << i;
            ASSERT_EQ(removed[i].word, expected[i].word) << "round " << round << ", entry " << i;
        }
    }
}

// Every text is paired with every other and with itself, including surrogate pairs, lone
// surrogates and words of 71 and 72 code units.
TEST(SearchRules, ClosenessKeyCountsCodePointsWhateverTheTextHolds)
{
    const QChar high(0xD83D), low(0xDE00);
    const QString pair = QString(high) + low;
    const QString longWord = QString(70, QChar(0x0430)) + QStringLiteral("б"); // longer than a short row
    const QString texts[] = {
        QString(),
        QStringLiteral("дом"),
        QStringLiteral("дым"),
        QStringLiteral("ӏаж"),
        QStringLiteral("Ӏаж"),
        pair,
        QStringLiteral("д") + pair + QStringLiteral("м"),
        QString(high),                           // a lone high surrogate
        QString(low) + QStringLiteral("ом"),     // a lone low surrogate
        QString(QChar(0xD801)),                  // another lone one: both read as the replacement character
        longWord,
        longWord + QStringLiteral("в"),
    };
    for (const QString &word : texts) {
        for (const QString &query : texts) {
            const ClosenessKey key = closenessKey(word, query);
            // Exact means exact equality with no case folding, since "ӏаж" and "Ӏаж" are both in
            // the list.
            EXPECT_EQ(key.exact, word == query) << word.toStdString() << " / " << query.toStdString();
            // The distance is checked only for inexact keys, as the test states nothing about it
            // for exact ones.
            if (!key.exact) {
                // Counting on UCS-4 makes a surrogate pair one unit, so the key must count code
                // points, not UTF-16 units.
                EXPECT_EQ(key.distance, editDistance(word.toUcs4(), query.toUcs4())) << word.toStdString() << " / " << query.toStdString();
            }
        }
    }
}

TEST(SearchRules, LowerCasedIsWhatToLowerGives)
{
    // Every character of the basic plane on its own and beside lower-case letters.
    for (uint c = 1; c < 0x10000; ++c) {
        // Each code unit from U+0001 to U+FFFF is tried between Cyrillic and Latin letters, so
        // mapping inside a mixed text is covered.
        const QChar ch = QChar(char16_t(c));
        // A surrogate on its own is not a character, so pairs are tested separately below.
        if (ch.isSurrogate())
            continue;
        const QString text = QStringLiteral("да") + ch + QStringLiteral("z");
        // ASSERT stops at the first mismatch and prints its code in hex, avoiding thousands of
        // repeated failures.
        ASSERT_EQ(lowerCased(text), text.toLower()) << "U+" << std::hex << c;
    }
    // U+10400 is a capital stored as a surrogate pair, which the loop above cannot reach.
    const QString pair = QString::fromUcs4(U"\U00010400дом"); // a capital outside the basic plane
    EXPECT_EQ(lowerCased(pair), pair.toLower());
    EXPECT_EQ(lowerCased(QString()), QString());
}
