// A service locator: one registered instance per type, fetched by type.
#pragma once

#include <any>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>

class ServiceLocator {
public:
    class NotRegistered : public std::logic_error {
    public:
        using std::logic_error::logic_error;
    };

    // Registers a singleton the locator does not own (e.g. a process-wide instance).
    template<typename T>
    void registerSingleton(T *instance)
    {
        m_entries[std::type_index(typeid(T))] = instance;
    }

    template<typename T>
    bool isRegistered() const
    {
        return m_entries.count(std::type_index(typeid(T))) != 0;
    }

    // Throws NotRegistered.
    template<typename T>
    T *get() const
    {
        const auto it = m_entries.find(std::type_index(typeid(T)));
        if (it == m_entries.end())
            throw NotRegistered(std::string("nothing registered as ") + typeid(T).name());
        return std::any_cast<T *>(it->second);
    }

    void reset() { m_entries.clear(); }

private:
    std::unordered_map<std::type_index, std::any> m_entries;
};
