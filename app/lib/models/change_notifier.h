// Entries tell their cards when their saved flag changes.
#pragma once

#include <QObject>

class ChangeNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void changed();
};
