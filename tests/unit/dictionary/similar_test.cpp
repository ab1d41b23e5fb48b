// The similar-word procedure against a check of every key, on a generated dictionary of
// 30,000 entries (over 20,000 keys) and over two thousand terms: headwords, their one- and two-edit
// variants of every kind, short terms and terms written with the palochka's stand-ins.
#include "backend/dictionary/dictionary_database.h"
#include "backend/dictionary/matching.h"
#include "backend/dictionary/similar_index.h"

#include "tests/support/test_support.h"
#include "tests/unit/dictionary/search_rows.h"

#include <QDir>
#include <QHash>

#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>

using namespace backend::dictionary;

namespace {

struct Listed {
    qint64 id;
    QString key;
};

// Headwords of Chechen-like syllables, some written with markup, a stress caret, a
// homonym number, a capital or another stand-in for the palochka; some headwords are
// shared by several entries; ids in no relation to list order.
std::vector<std::pair<qint64, QString>> generatedWords(int count)
{
    const QStringList syllables = {"ба", "ва", "да", "ка", "ла", "ма", "на", "ра", "са", "та", "ха", "кӀа", "хьа", "гӀа", "цӀа",
                                   "чӀа", "Ӏа", "къа", "бо", "во", "до", "ко", "ло", "мо", "но", "ро", "со", "то", "хо", "хьо",
                                   "аь", "уь", "оь", "ий", "ин", "ар", "ал", "аш", "ош", "еш", "ит", "ег", "ду", "лу", "ги", "е", "у"};
    std::mt19937 random(23);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    std::vector<qint64> shuffled(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        shuffled[std::size_t(i)] = qint64(i) * 7 + 3;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    std::vector<std::pair<qint64, QString>> out;
    QString word;
    for (int i = 0; i < count; ++i) {
        if (i == 0 || pick(12) != 0) { // else the headword before, again
            word.clear();
            for (int n = 2 + pick(4); n > 0; --n)
                word += syllables[pick(int(syllables.size()))];
            switch (pick(16)) {
            case 0:
                word = QStringLiteral("<i>") + word + QStringLiteral("</i>");
                break;
            case 1:
                word.insert(1 + pick(int(word.size())), QLatin1Char('^'));
                break;
            case 2:
                word += QString::number(1 + pick(3));
                break;
            case 3:
                word[0] = word.at(0).toUpper();
                break;
            case 4:
                word.replace(QChar(0x04C0), QLatin1Char('1'));
                break;
            case 5:
                word.replace(QChar(0x04C0), QChar(0x04CF));
                break;
            default:
                break;
            }
        }
        out.emplace_back(shuffled[std::size_t(i)], word);
    }
    return out;
}

// The custom words' keys in list order, as the lists read them (pages in order).
std::vector<Listed> listed(DictionaryDatabase &db, int count)
{
    std::vector<Listed> out;
    for (qint64 from = 0; from < count; from += 1000) {
        TableQuery query;
        query.table = QStringLiteral("custom_words");
        query.orders.push_back({QStringLiteral("word"), true, false});
        query.range = std::make_pair(from, from + 999);
        for (const QVariant &r : db.select(query)) {
            const QVariantMap m = r.toMap();
            out.push_back({m.value(QStringLiteral("id")).toLongLong(), headwordKey(m.value(QStringLiteral("word")).toString())});
        }
    }
    return out;
}

// The documented rule by a check of every key: keys within maxDistance(term) edits,
// nearest first, then list order, the first kSimilarCap.
QList<qint64> scan(const std::vector<Listed> &entries, const QHash<QString, std::vector<std::size_t>> &entriesOfKey, const QString &text)
{
    const QString t = searchTerm(cleanTerm(text));
    if (t.isEmpty())
        return {};
    const int limit = maxDistance(t);
    std::vector<std::pair<int, std::size_t>> near; // distance, list position
    for (auto it = entriesOfKey.cbegin(); it != entriesOfKey.cend(); ++it) {
        if (std::abs(it.key().size() - t.size()) > limit)
            continue;
        const int distance = editDistance(t, it.key(), limit);
        if (distance <= limit) {
            for (std::size_t at : it.value())
                near.emplace_back(distance, at);
        }
    }
    std::sort(near.begin(), near.end());
    QList<qint64> out;
    for (std::size_t i = 0; i < near.size() && i < std::size_t(kSimilarCap); ++i)
        out << entries[near[i].second].id;
    return out;
}

struct Term {
    QString text;
    const char *kind;
};

// Terms made from the keys: each kind of edit, and pairs of them, with letters of the
// dictionary's own alphabet (so that many land near other keys).
std::vector<Term> terms(const std::vector<Listed> &entries)
{
    const QString alphabet = QStringLiteral("абвгдеийклмнорстухцчшъьӏ");
    std::mt19937 random(31);
    auto pick = [&](qsizetype n) { return qsizetype(std::uniform_int_distribution<int>(0, int(n) - 1)(random)); };
    auto letter = [&] { return alphabet.at(pick(alphabet.size())); };
    auto someKey = [&](qsizetype shortest) {
        for (;;) {
            const QString &key = entries[std::size_t(pick(qsizetype(entries.size())))].key;
            if (key.size() >= shortest)
                return key;
        }
    };
    auto substitute = [&](QString s) { s[pick(s.size())] = letter(); return s; };
    auto insert = [&](QString s) { s.insert(pick(s.size() + 1), letter()); return s; };
    auto remove = [&](QString s) { s.remove(pick(s.size()), 1); return s; };
    std::vector<Term> out;
    auto add = [&](int n, const char *kind, auto make) {
        for (int i = 0; i < n; ++i)
            out.push_back({make(), kind});
    };
    add(300, "headword", [&] { return someKey(1); });
    add(250, "substitution", [&] { return substitute(someKey(5)); });
    add(250, "insertion", [&] { return insert(someKey(5)); });
    add(250, "deletion", [&] { return remove(someKey(6)); });
    add(120, "two substitutions", [&] { return substitute(substitute(someKey(6))); });
    add(120, "substitution and insertion", [&] { return insert(substitute(someKey(6))); });
    add(120, "substitution and deletion", [&] { return remove(substitute(someKey(7))); });
    add(120, "two insertions", [&] { return insert(insert(someKey(5))); });
    add(120, "insertion and deletion", [&] { return remove(insert(someKey(6))); });
    add(120, "two deletions", [&] { return remove(remove(someKey(7))); });
    add(100, "short headword", [&] { return someKey(1).left(1 + pick(4)); });
    add(100, "short substitution", [&] { return substitute(someKey(2).left(2 + pick(3))); });
    add(100, "short insertion", [&] { return insert(someKey(1).left(1 + pick(3))); });
    add(100, "short deletion", [&] { return remove(someKey(2).left(2 + pick(3))); });
    // The palochka as the senders may write it, with or without a changed letter.
    const QString standIns[] = {QStringLiteral("Ӏ"), QStringLiteral("I"), QStringLiteral("1"), QStringLiteral("l")};
    add(200, "palochka", [&] {
        QString key = someKey(3);
        while (!key.contains(QChar(0x04CF)))
            key = someKey(3);
        if (pick(2))
            key = substitute(key);
        return key.replace(QChar(0x04CF), standIns[pick(4)]);
    });
    return out;
}

TEST(SimilarWordsTest, AGeneratedDictionaryGivesWhatACheckOfEveryKeyGives)
{
    constexpr int kEntries = 30000;
    DictionaryDatabase db(QDir(testing_support::dataDirectory()).filePath(QStringLiteral("similar-generated.sqlite")));
    db.begin();
    for (const auto &[id, word] : generatedWords(kEntries))
        db.insertRow(QStringLiteral("custom_words"), {{QStringLiteral("id"), id}, {QStringLiteral("word"), word}, {QStringLiteral("translation"), QStringLiteral("x")}});
    db.reindex();
    db.commit();

    const std::vector<Listed> entries = listed(db, kEntries);
    ASSERT_EQ(entries.size(), std::size_t(kEntries));
    QHash<QString, std::vector<std::size_t>> entriesOfKey;
    for (std::size_t at = 0; at < entries.size(); ++at) {
        if (!entries[at].key.isEmpty())
            entriesOfKey[entries[at].key].push_back(at);
    }
    ASSERT_GE(entriesOfKey.size(), 20000);

    const std::vector<Term> all = terms(entries);
    ASSERT_GE(all.size(), std::size_t(2000));
    QHash<QString, int> differing, capped;
    int rowsSeen = 0, farRows = 0;
    for (const Term &t : all) {
        const QList<qint64> expected = scan(entries, entriesOfKey, t.text);
        const QVariantList rows = db.call(QStringLiteral("search_custom_similar"), term(t.text));
        const QList<qint64> got = ids(rows);
        EXPECT_EQ(got, expected) << t.kind << ": " << t.text.toStdString();
        if (got != expected)
            ++differing[QString::fromLatin1(t.kind)];
        if (expected.size() == kSimilarCap)
            ++capped[QString::fromLatin1(t.kind)];
        rowsSeen += int(got.size());
        // Keys two edits away were among the rows (the part a deletion index of one
        // deletion per side misses).
        const QString folded = searchTerm(t.text);
        for (const QVariant &r : rows) {
            if (editDistance(folded, headwordKey(r.toMap().value(QStringLiteral("word")).toString()), 2) == 2)
                ++farRows;
        }
    }
    EXPECT_TRUE(differing.isEmpty()) << differing.size() << " kinds of term differ";
    // Both kinds of answer were tried: lists cut at the cap, and shorter ones.
    EXPECT_GT(capped.size(), 5);
    EXPECT_GT(rowsSeen, int(all.size()) * 5);
    EXPECT_GT(farRows, 5000);
}

// The trie alone: what it gives for small cases a check can follow by hand.
TEST(SimilarWordsTest, TheTrieOfKeysGivesNearestThenRank)
{
    const QString keys[] = {QStringLiteral("говр"), QStringLiteral("гов"), QStringLiteral("ковр"), QStringLiteral("говраш"),
                            QStringLiteral("говр"), QStringLiteral("г"), QString::fromUtf8("г😀вр"), QStringLiteral("ааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааа")};
    std::vector<SimilarIndex::Entry> entries;
    const quint32 ranks[] = {4, 1, 0, 6, 2, 3, 5, 7};
    const qint64 idOf[] = {10, 11, 12, 13, 14, 15, 5000000000LL, -1};
    for (int i = 0; i < 8; ++i)
        entries.push_back({keys[i], ranks[i], idOf[i]});
    const SimilarIndex index(entries);
    EXPECT_EQ(index.keyCount(), std::size_t(7));
    using Hit = SimilarIndex::Hit;
    const struct {
        const char *term;
        int limit;
        int cap;
        std::vector<Hit> hits;
    } cases[] = {
        {"говр", 1, 30, {{0, 2, 14}, {0, 4, 10}, {1, 0, 12}, {1, 1, 11}}},
        {"говр", 1, 3, {{0, 2, 14}, {0, 4, 10}, {1, 0, 12}}},
        {"говр", 2, 30, {{0, 2, 14}, {0, 4, 10}, {1, 0, 12}, {1, 1, 11}, {2, 5, 5000000000LL}, {2, 6, 13}}},
        {"говр", 0, 30, {{0, 2, 14}, {0, 4, 10}}},
        {"гов", 2, 30, {{0, 1, 11}, {1, 2, 14}, {1, 4, 10}, {2, 0, 12}, {2, 3, 15}}},
        {"в", 2, 30, {{1, 3, 15}, {2, 1, 11}}},
        {"щщщщщщщщ", 2, 30, {}},
        {"говр", 2, 0, {}},
        {"", 2, 30, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(index.search(QString::fromUtf8(c.term), c.limit, c.cap), c.hits) << c.term << " " << c.limit << " " << c.cap;
    // A long key and a term longer than every key.
    EXPECT_EQ(index.search(QString(70, QChar(u'а')), 1, 30), (std::vector<Hit>{{1, 7, -1}}));
    EXPECT_EQ(index.search(QString(200, QChar(u'а')), 2, 30), std::vector<Hit>{});
    // An empty index finds nothing.
    EXPECT_EQ(SimilarIndex().search(QStringLiteral("говр"), 2, 30), std::vector<Hit>{});
    EXPECT_EQ(SimilarIndex(std::vector<SimilarIndex::Entry>{}).search(QStringLiteral("говр"), 2, 30), std::vector<Hit>{});
}

} // namespace
