// Cubit<State>: holds a value-comparable state (operator==) and notifies on change.
#pragma once

#include "packages/bloc/bloc_base.h"

#include <utility>

namespace bloc {

template<typename State>
class Cubit : public BlocBase {
public:
    using StateType = State;

    explicit Cubit(State initial, QObject *parent = nullptr)
        : BlocBase(parent)
        , m_state(std::move(initial))
    {
    }

    const State &state() const { return m_state; }

    // Calls fn(state) now and on every later state, until context is destroyed.
    QMetaObject::Connection listen(QObject *context, std::function<void(const State &)> fn)
    {
        return QObject::connect(this, &BlocBase::stateChanged, context, [this, fn = std::move(fn)] { fn(m_state); });
    }

protected:
    // Named emitState because "emit" is a Qt keyword. Equal states are dropped.
    void emitState(State next)
    {
        if (m_closed || next == m_state)
            return;
        m_state = std::move(next);
        onChange(m_state);
        Q_EMIT stateChanged();
    }

    // Called with each new state before listeners hear of it (persistence hooks in here).
    virtual void onChange(const State &) {}

private:
    State m_state;
};

} // namespace bloc
