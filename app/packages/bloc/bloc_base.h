// State holders: a Cubit takes method calls, a Bloc takes events; both tell their
// listeners about every new state and never emit a state equal to the current one.
#pragma once

#include <QDebug>
#include <QObject>

#include <exception>
#include <functional>

namespace bloc {

// The non-template part, so that listeners can connect to a Qt signal.
class BlocBase : public QObject {
    Q_OBJECT
public:
    explicit BlocBase(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    bool isClosed() const { return m_closed; }
    // After close no state is emitted and no event is taken.
    virtual void close() { m_closed = true; }

signals:
    // Emitted after the state changed; read the new one with state().
    void stateChanged();

protected:
    // A handler or a task of this holder failed; the default logs it.
    virtual void onError(std::exception_ptr error);

    bool m_closed = false;
};

} // namespace bloc
