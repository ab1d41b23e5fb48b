// A change-notifying flag (the forum badge): valueChanged follows every change.
#pragma once

#include <QObject>

class BoolNotifier : public QObject {
    Q_OBJECT
public:
    explicit BoolNotifier(bool value = false, QObject *parent = nullptr)
        : QObject(parent)
        , m_value(value)
    {
    }

    bool value() const { return m_value; }
    void setValue(bool value)
    {
        // An equal value returns before the emit, so valueChanged fires only on an actual change.
        if (value == m_value)
            return;
        m_value = value;
        // Emitted after m_value is stored, so a slot that reads value() sees the new flag.
        Q_EMIT valueChanged(value);
    }

signals:
    void valueChanged(bool value);

private:
    bool m_value;
};
