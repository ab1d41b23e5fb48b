// The computer's cameras through Qt Multimedia.
#pragma once

#include "plugins/camera/camera_source.h"

#include <QObject>

namespace plugins::camera::detail {

// Settles once, with an error text or none; what a start or a capture waits on.
class Outcome : public QObject {
    Q_OBJECT
public:
    void settle(QString error = {})
    {
        if (m_settled)
            return;
        m_settled = true;
        m_error = std::move(error);
        emit settled();
    }
    bool isSettled() const { return m_settled; }
    const QString &error() const { return m_error; }

signals:
    void settled();

private:
    bool m_settled = false;
    QString m_error;
};

} // namespace plugins::camera::detail
