// The gathered poems as the holder's states and the screens hold them: a list value that
// copies in constant time and grows by a page without copying what it holds. Lists made
// from one another share their items; each sees only its own first `size()` of them, so
// a page appended to the newest list leaves every earlier copy as it was. Appending
// never moves the poems held (references to them stay valid).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <deque>

class Poem;

namespace poems {

class PoemList {
    using Items = std::deque<std::shared_ptr<Poem>>;

public:
    using value_type = std::shared_ptr<Poem>;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using const_reference = const value_type &;
    using reference = const_reference;

    // Holds the shared items and an index: appends to a list sharing them never
    // invalidate it.
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = PoemList::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type *;
        using reference = const value_type &;

        const_iterator() = default;
        reference operator*() const { return (*m_items)[m_index]; }
        pointer operator->() const { return &(*m_items)[m_index]; }
        reference operator[](difference_type n) const { return (*m_items)[size_type(difference_type(m_index) + n)]; }
        const_iterator &operator++() { ++m_index; return *this; }
        const_iterator operator++(int) { const_iterator old = *this; ++m_index; return old; }
        const_iterator &operator--() { --m_index; return *this; }
        const_iterator operator--(int) { const_iterator old = *this; --m_index; return old; }
        const_iterator &operator+=(difference_type n) { m_index = size_type(difference_type(m_index) + n); return *this; }
        const_iterator &operator-=(difference_type n) { return *this += -n; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator &a, const const_iterator &b) { return difference_type(a.m_index) - difference_type(b.m_index); }
        friend bool operator==(const const_iterator &a, const const_iterator &b) { return a.m_index == b.m_index; }
        friend auto operator<=>(const const_iterator &a, const const_iterator &b) { return a.m_index <=> b.m_index; }

    private:
        friend class PoemList;
        const_iterator(const Items *items, size_type index)
            : m_items(items)
            , m_index(index)
        {
        }
        const Items *m_items = nullptr;
        size_type m_index = 0;
    };
    using iterator = const_iterator;

    PoemList() = default;
    PoemList(std::initializer_list<value_type> poems)
    {
        append(poems.begin(), poems.end());
    }

    size_type size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const value_type &operator[](size_type i) const { return (*m_items)[i]; }
    const value_type &at(size_type i) const
    {
        if (i >= m_size)
            throw std::out_of_range("PoemList::at");
        return (*m_items)[i];
    }
    const value_type &front() const { return (*m_items)[0]; }
    const value_type &back() const { return (*m_items)[m_size - 1]; }
    const_iterator begin() const { return const_iterator(m_items.get(), 0); }
    const_iterator end() const { return const_iterator(m_items.get(), m_size); }

    void push_back(value_type poem)
    {
        appendable().push_back(std::move(poem));
        ++m_size;
    }
    template<typename It>
    void append(It first, It last)
    {
        Items &items = appendable();
        for (; first != last; ++first) {
            items.push_back(*first);
            ++m_size;
        }
    }
    void append(const PoemList &more) { append(more.begin(), more.end()); }
    void clear()
    {
        m_items.reset();
        m_size = 0;
    }

    // True when this list's first poems are `prefix`'s, in order (poems by identity).
    bool startsWith(const PoemList &prefix) const
    {
        if (prefix.m_size > m_size)
            return false;
        if (prefix.m_items == m_items || prefix.m_size == 0)
            return true;
        for (size_type i = 0; i < prefix.m_size; ++i) {
            if ((*m_items)[i] != (*prefix.m_items)[i])
                return false;
        }
        return true;
    }
    friend bool operator==(const PoemList &a, const PoemList &b) { return a.m_size == b.m_size && a.startsWith(b); }

private:
    // The items to append to: the shared ones when this list ends where they end (the
    // lists sharing them see only their own first items), else a copy of this list's own.
    Items &appendable()
    {
        if (!m_items) {
            m_items = std::make_shared<Items>();
        } else if (m_items->size() != m_size) {
            auto own = std::make_shared<Items>(m_items->begin(), m_items->begin() + difference_type(m_size));
            m_items = std::move(own);
        }
        return *m_items;
    }

    std::shared_ptr<Items> m_items;
    size_type m_size = 0;
};

} // namespace poems
