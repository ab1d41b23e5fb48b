// Holds an awaiting coroutine until the test opens the gate.
#pragma once

#include <QObject>

class TestGate : public QObject {
    Q_OBJECT
public:
    void open()
    {
        m_open = true;
        Q_EMIT opened();
    }
    bool isOpen() const { return m_open; }
signals:
    void opened();

private:
    bool m_open = false;
};
