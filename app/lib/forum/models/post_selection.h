// The posts an administrator selected, in the order selected. Every change publishes a
// new list; whatever shows the selection follows it alone, without the screen.
#pragma once

#include <QObject>
#include <QStringList>

class PostSelection : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QStringList &value() const { return m_ids; }
    void setValue(QStringList ids);
    bool contains(const QString &id) const { return m_ids.contains(id); }
    // A copy with the id added when absent or taken out when present.
    static QStringList toggled(const QStringList &ids, const QString &id);

signals:
    void changed(const QStringList &ids);

private:
    QStringList m_ids;
};
