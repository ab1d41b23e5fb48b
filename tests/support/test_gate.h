// Holds an awaiting coroutine until the test opens the gate.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

class TestGate : public QObject {
    Q_OBJECT
public:
    // A gate that goes away first delivers the resumptions its opening queued (QCoro
    // resumes a coroutine waiting on a signal by an event to the sender): dropped with
    // the gate, the waiting coroutine would never go on and its frame would be left behind.
    ~TestGate() override { QCoreApplication::sendPostedEvents(this, QEvent::MetaCall); }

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
