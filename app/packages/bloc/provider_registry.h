// Holders provided by type, created the first time they are looked up and kept until
// the registry goes. The order of provide() calls is kept (it is the lookup order).
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

namespace bloc {

class ProviderRegistry {
public:
    template<typename T>
    void provide(std::function<std::unique_ptr<T>()> create = [] { return std::make_unique<T>(); })
    {
        Entry e{std::type_index(typeid(T)), [create = std::move(create)]() -> std::unique_ptr<QObject> { return create(); }, nullptr};
        m_entries.push_back(std::move(e));
    }

    // The holder of type T, made now when it was not made before; null when not provided.
    template<typename T>
    T *lookup()
    {
        Entry *e = find(std::type_index(typeid(T)));
        if (!e)
            return nullptr;
        if (!e->instance)
            e->instance = e->create();
        return static_cast<T *>(e->instance.get());
    }

    template<typename T>
    bool provides() const { return findConst(std::type_index(typeid(T))) != nullptr; }

    template<typename T>
    bool isCreated() const
    {
        const Entry *e = findConst(std::type_index(typeid(T)));
        return e && e->instance;
    }

    int size() const { return int(m_entries.size()); }

private:
    struct Entry {
        std::type_index type;
        std::function<std::unique_ptr<QObject>()> create;
        std::unique_ptr<QObject> instance;
    };

    Entry *find(std::type_index type)
    {
        for (Entry &e : m_entries)
            if (e.type == type)
                return &e;
        return nullptr;
    }
    const Entry *findConst(std::type_index type) const
    {
        for (const Entry &e : m_entries)
            if (e.type == type)
                return &e;
        return nullptr;
    }

    std::vector<Entry> m_entries;
};

} // namespace bloc
