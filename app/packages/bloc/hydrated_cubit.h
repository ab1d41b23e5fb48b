// HydratedCubit<State>: a Cubit whose state is kept in the persisted-state store under
// the holder's name and restored when it is created again. State provides
//   static std::optional<State> fromJson(const QJsonObject &);   // nullopt: unusable
//   QJsonObject toJson() const;
// A missing, unusable or unreadable saved state gives the initial state.
#pragma once

#include "packages/bloc/cubit.h"
#include "packages/bloc/hydrated_storage.h"

#include <QJsonObject>

#include <optional>

namespace bloc {

template<typename State>
concept JsonState = requires(const State &s, const QJsonObject &o) {
    { State::fromJson(o) } -> std::same_as<std::optional<State>>;
    { s.toJson() } -> std::same_as<QJsonObject>;
};

template<JsonState State>
class HydratedCubit : public Cubit<State> {
public:
    // storageName is the holder's class name, e.g. "ThemeCubit".
    HydratedCubit(QString storageName, State initial, QObject *parent = nullptr)
        : Cubit<State>(restore(storageName, std::move(initial)), parent)
        , m_storageName(std::move(storageName))
    {
    }

    const QString &storageName() const { return m_storageName; }

protected:
    void onChange(const State &state) override
    {
        HydratedStorage *storage = HydratedStorage::storage();
        if (!storage)
            return;
        try {
            storage->write(m_storageName, state.toJson());
        } catch (...) {
            // The new state still holds in memory; only its persistence failed.
            this->onError(std::current_exception());
        }
    }

private:
    static State restore(const QString &name, State initial)
    {
        HydratedStorage *storage = HydratedStorage::storage();
        if (!storage)
            return initial;
        const QJsonValue saved = storage->read(name);
        if (!saved.isObject())
            return initial;
        std::optional<State> restored = State::fromJson(saved.toObject());
        return restored ? std::move(*restored) : std::move(initial);
    }

    QString m_storageName;
};

} // namespace bloc
