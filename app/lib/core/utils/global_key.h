// A handle to one root object of the view tree (the root navigator, the snack-bar
// host): the object attaches itself when it is built and the handle clears itself
// when the object goes.
#pragma once

#include <QObject>
#include <QPointer>

template<typename T>
class GlobalKey {
public:
    void attach(QObject *state) { m_state = state; }
    QObject *currentObject() const { return m_state.data(); }
    // Needs T's full type where it is called.
    T *currentState() const { return qobject_cast<T *>(m_state.data()); }

private:
    QPointer<QObject> m_state;
};
