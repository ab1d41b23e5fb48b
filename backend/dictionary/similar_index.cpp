#include "backend/dictionary/similar_index.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace backend::dictionary {

namespace {
constexpr quint32 kNoKey = std::numeric_limits<quint32>::max();

// Builds the nodes below one node from the keys of a range that share its prefix. The
// children of a node lie side by side, and the children of each child follow in the
// order the walk takes them, so that the nodes of a subtree lie close together.
struct Builder {
    const std::vector<QStringView> &keys; // sorted, each once
    const std::vector<quint32> &keyRank;  // the least rank of each key's entries
    std::vector<quint32> keyOfNode;
    std::vector<quint32> firstChild, minRank;
    std::vector<char16_t> units;
    std::vector<quint16> last;

    quint32 addNode(char16_t unit)
    {
        firstChild.push_back(0);
        minRank.push_back(kNoKey);
        units.push_back(unit);
        last.push_back(0);
        keyOfNode.push_back(kNoKey);
        return quint32(units.size() - 1);
    }

    // Returns the least rank at and below the node.
    quint32 build(quint32 node, std::size_t from, std::size_t to, qsizetype depth)
    {
        quint32 least = kNoKey;
        if (from < to && keys[from].size() == depth) {
            keyOfNode[node] = quint32(from);
            least = keyRank[from];
            ++from;
        }
        if (from == to)
            return least;
        // The keys of each child, one run of keys sharing the unit after the prefix: the
        // children are made first, side by side, then what lies below each.
        auto runEnd = [&](std::size_t at) {
            const QChar unit = keys[at][depth];
            std::size_t end = at + 1;
            while (end < to && keys[end][depth] == unit)
                ++end;
            return end;
        };
        const auto first = quint32(units.size());
        for (std::size_t at = from; at < to; at = runEnd(at))
            addNode(keys[at][depth].unicode());
        last.back() = 1;
        firstChild[node] = first;
        quint32 child = first;
        for (std::size_t at = from; at < to; ++child) {
            const std::size_t end = runEnd(at);
            const quint32 below = build(child, at, end, depth + 1);
            minRank[child] = below;
            least = std::min(least, below);
            at = end;
        }
        return least;
    }
};
} // namespace

SimilarIndex::SimilarIndex(std::vector<Entry> entries)
{
    // By key (their units), then rank. Entries read from an index of the keys mostly come
    // in that order already.
    auto before = [](const Entry &a, const Entry &b) {
        const std::u16string_view x(reinterpret_cast<const char16_t *>(a.key.utf16()), std::size_t(a.key.size()));
        const std::u16string_view y(reinterpret_cast<const char16_t *>(b.key.utf16()), std::size_t(b.key.size()));
        const int order = x.compare(y);
        return order != 0 ? order < 0 : a.rank < b.rank;
    };
    if (!std::is_sorted(entries.begin(), entries.end(), before))
        std::sort(entries.begin(), entries.end(), before);
    std::vector<QStringView> keys;
    std::vector<quint32> keyRank, keyFirstEntry;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i == 0 || entries[i].key != entries[i - 1].key) {
            keys.push_back(entries[i].key);
            keyRank.push_back(entries[i].rank);
            keyFirstEntry.push_back(quint32(i));
        }
    }
    keyFirstEntry.push_back(quint32(entries.size()));

    Builder builder{keys, keyRank, {}, {}, {}, {}, {}};
    builder.addNode(0);
    builder.minRank[0] = builder.build(0, 0, keys.size(), 0);
    const std::size_t count = builder.units.size();
    if (count > 0x7fffffff)
        throw std::length_error("too many keys for the similar-word index");
    const quint32 highestRank = entries.empty() ? 0 : std::max_element(entries.cbegin(), entries.cend(), [](const Entry &a, const Entry &b) {
        return a.rank < b.rank;
    })->rank;
    m_rankShift = std::max(0, int(std::bit_width(highestRank)) - 16);
    m_nodes.resize(count);
    for (std::size_t n = 0; n < count; ++n) {
        const quint32 least = builder.minRank[n];
        m_nodes[n] = {builder.firstChild[n] | (quint32(builder.last[n]) << 31), builder.units[n],
                      quint16(least == kNoKey ? 0xffff : least >> m_rankShift)};
    }

    // Keys numbered in node order, their entries laid out in the same order.
    m_terminal.assign((count + 63) / 64, 0);
    m_terminalsBefore.assign(m_terminal.size(), 0);
    const bool narrowIds = std::all_of(entries.cbegin(), entries.cend(), [](const Entry &e) {
        return e.id >= std::numeric_limits<qint32>::min() && e.id <= std::numeric_limits<qint32>::max();
    });
    m_entryStart.reserve(keys.size() + 1);
    m_ranks.reserve(entries.size());
    if (narrowIds)
        m_ids32.reserve(entries.size());
    else
        m_ids64.reserve(entries.size());
    quint32 terminals = 0;
    for (std::size_t n = 0; n < count; ++n) {
        if (n % 64 == 0)
            m_terminalsBefore[n / 64] = terminals;
        const quint32 key = builder.keyOfNode[n];
        if (key == kNoKey)
            continue;
        m_terminal[n / 64] |= quint64(1) << (n % 64);
        ++terminals;
        m_entryStart.push_back(quint32(m_ranks.size()));
        for (quint32 e = keyFirstEntry[key]; e < keyFirstEntry[key + 1]; ++e) {
            m_ranks.push_back(entries[e].rank);
            if (narrowIds)
                m_ids32.push_back(qint32(entries[e].id));
            else
                m_ids64.push_back(entries[e].id);
        }
    }
    m_entryStart.push_back(quint32(m_ranks.size()));
}

quint32 SimilarIndex::keyNumber(quint32 node) const
{
    const quint64 below = m_terminal[node / 64] & ((quint64(1) << (node % 64)) - 1);
    return m_terminalsBefore[node / 64] + quint32(std::popcount(below));
}

std::size_t SimilarIndex::memoryUsed() const
{
    return m_nodes.capacity() * sizeof(Node) + m_terminal.capacity() * sizeof(quint64) + m_terminalsBefore.capacity() * sizeof(quint32)
        + m_entryStart.capacity() * sizeof(quint32) + m_ranks.capacity() * sizeof(quint32) + m_ids32.capacity() * sizeof(qint32)
        + m_ids64.capacity() * sizeof(qint64);
}

// One search: the trie walked depth first, a row of the edit distances of the node's
// prefix to every prefix of the term carried down (only the cells within `limit` of the
// diagonal: the others exceed it). A node whose row holds nothing within the limit has
// nothing within it below. The best `cap` hits so far are kept in a heap (the worst on
// top); once it is full, a node whose subtree can only give worse hits (its row's least
// distance and its least rank) is not entered.
class SimilarIndex::Walk {
public:
    Walk(const SimilarIndex &index, QStringView term, int cap)
        : m_index(index)
        , m_term(term)
        , m_m(int(term.size()))
        , m_cap(std::size_t(cap))
    {
    }

    void run(int limit)
    {
        m_limit = limit;
        m_rows.assign(std::size_t(m_m + 1) * std::size_t(m_m + limit + 2), 0);
        int *row = m_rows.data();
        for (int j = 0; j <= m_m; ++j)
            row[j] = j;
        visit(0, 0, row);
    }

    std::vector<Hit> sorted()
    {
        std::sort_heap(m_hits.begin(), m_hits.end(), before);
        return std::move(m_hits);
    }

private:
    // Whether a comes before b among the rows: nearer, or as near and earlier in list order.
    static bool before(const Hit &a, const Hit &b) { return a.distance != b.distance ? a.distance < b.distance : a.rank < b.rank; }

    void offer(quint32 node, int distance)
    {
        const quint32 key = m_index.keyNumber(node);
        for (quint32 e = m_index.m_entryStart[key]; e < m_index.m_entryStart[key + 1]; ++e) {
            const Hit hit{distance, m_index.m_ranks[e], m_index.idAt(e)};
            if (m_hits.size() >= m_cap) {
                if (!before(hit, m_hits.front()))
                    return; // the key's later entries rank lower still
                std::pop_heap(m_hits.begin(), m_hits.end(), before);
                m_hits.back() = hit;
            } else {
                m_hits.push_back(hit);
            }
            std::push_heap(m_hits.begin(), m_hits.end(), before);
        }
    }

    void visit(quint32 node, int depth, const int *row)
    {
        const int limit = m_limit;
        if (m_index.isTerminal(node) && std::abs(depth - m_m) <= limit) {
            const int distance = row[m_m];
            if (distance <= limit)
                offer(node, distance);
        }
        const quint32 first = m_index.m_nodes[node].firstChild();
        if (!first || depth >= m_m + limit)
            return; // below, every prefix is longer than the term by more than the limit
        int *next = m_rows.data() + std::size_t(depth + 1) * std::size_t(m_m + 1);
        const int low = std::max(1, depth + 1 - limit);
        const int high = std::min(m_m, depth + 1 + limit);
        const char16_t *term = reinterpret_cast<const char16_t *>(m_term.utf16());
        const Node *nodes = m_index.m_nodes.data();
        for (quint32 c = first;; ++c) {
            const Node &child = nodes[c];
            // The next child's children are asked for now: they arrive while this child's
            // subtree is walked.
            if (!child.last())
                __builtin_prefetch(nodes + nodes[c + 1].firstChild());
            const char16_t unit = child.unit;
            next[0] = row[0] + 1;
            int least = next[0];
            if (low > 1)
                next[low - 1] = limit + 1;
            for (int j = low; j <= high; ++j) {
                int v = std::min(row[j], next[j - 1]) + 1;
                const int diagonal = row[j - 1] + (term[j - 1] == unit ? 0 : 1);
                if (diagonal < v)
                    v = diagonal;
                next[j] = v;
                least = std::min(least, v);
            }
            if (high < m_m)
                next[high + 1] = limit + 1;
            if (least <= limit) {
                const Hit best{least, quint32(child.rankBound) << m_index.m_rankShift, 0};
                if (m_hits.size() < m_cap || before(best, m_hits.front()))
                    visit(c, depth + 1, next);
            }
            if (child.last())
                break;
        }
    }

    const SimilarIndex &m_index;
    QStringView m_term;
    int m_m;
    std::size_t m_cap;
    int m_limit = 0;
    std::vector<int> m_rows; // a row per depth
    std::vector<Hit> m_hits; // a heap, the worst first
};

std::vector<SimilarIndex::Hit> SimilarIndex::search(QStringView term, int limit, int cap) const
{
    if (cap <= 0 || term.isEmpty() || m_nodes.size() < 2 || limit < 0)
        return {};
    Walk walk(*this, term, cap);
    walk.run(limit);
    return walk.sorted();
}

} // namespace backend::dictionary
