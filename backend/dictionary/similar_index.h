// The keys of one word table as a trie in memory, walked with a Levenshtein row per node
// to find the similar words of a term: every key within the term's distance, nearest
// first, then in list order, as a check of every key would give them.
#pragma once

#include <QStringView>

#include <cstdint>
#include <vector>

namespace backend::dictionary {

class SimilarIndex {
public:
    struct Entry {
        QStringView key; // the entry's search key (not empty)
        quint32 rank;    // its place in list order (unique in the table)
        qint64 id;
    };
    struct Hit {
        int distance;
        quint32 rank;
        qint64 id;
        bool operator==(const Hit &other) const = default;
    };

    SimilarIndex() = default;
    // The entries in any order; their keys are read here and not kept.
    explicit SimilarIndex(std::vector<Entry> entries);

    // The first `cap` entries whose keys lie within `limit` edits of the term (Levenshtein
    // over UTF-16 units), by distance and then rank. The term is at most 255 units long.
    std::vector<Hit> search(QStringView term, int limit, int cap) const;

    // Bytes held.
    std::size_t memoryUsed() const;
    std::size_t keyCount() const { return m_entryStart.empty() ? 0 : m_entryStart.size() - 1; }

private:
    // Eight bytes, so that more of the trie stays in the processor's caches.
    struct Node {
        quint32 link;   // the first child's number (0: none; the root is no one's child),
                        // and in the top bit whether this node is its parent's last child
        char16_t unit;
        quint16 rankBound; // the least rank at and below this node, shifted right by
                           // m_rankShift: never more than that rank
        quint32 firstChild() const { return link & 0x7fffffff; }
        bool last() const { return link >> 31; }
    };
    class Walk;
    quint32 keyNumber(quint32 node) const;
    bool isTerminal(quint32 node) const { return m_terminal[node / 64] >> (node % 64) & 1; }
    qint64 idAt(quint32 entry) const { return m_ids32.empty() ? m_ids64[entry] : m_ids32[entry]; }

    std::vector<Node> m_nodes;
    int m_rankShift = 0;
    // Which nodes end a key (a bit per node), and how many do before each word of bits:
    // a key's number is the count of key-ending nodes before its own.
    std::vector<quint64> m_terminal;
    std::vector<quint32> m_terminalsBefore;
    // The entries of key k are m_entryStart[k] up to m_entryStart[k + 1], by rank.
    std::vector<quint32> m_entryStart;
    std::vector<quint32> m_ranks;
    // Ids: 32 bits each when every id of the table fits, else 64.
    std::vector<qint32> m_ids32;
    std::vector<qint64> m_ids64;
};

} // namespace backend::dictionary
