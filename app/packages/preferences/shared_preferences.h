// The key-value preferences store, client of the preferences channel. All values are
// read once at getInstance and kept in memory; a write changes the memory at once and
// then the durable store, so a read right after an unawaited write sees the new value.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

namespace preferences {

class SharedPreferences {
public:
    // The process-wide instance, loaded from the store on first call.
    // Throws engine::PlatformException / engine::MissingPluginException.
    static QCoro::Task<SharedPreferences *> getInstance();
    // Drops the loaded instance (tests that restart).
    static void resetInstance();

    bool containsKey(const QString &key) const { return m_values.contains(key); }
    QStringList getKeys() const { return m_values.keys(); }
    std::optional<QString> getString(const QString &key) const;
    std::optional<bool> getBool(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;
    std::optional<double> getDouble(const QString &key) const;
    std::optional<QStringList> getStringList(const QString &key) const;

    // Each gives true once the store kept the value; failures are thrown.
    QCoro::Task<bool> setString(QString key, QString value);
    QCoro::Task<bool> setBool(QString key, bool value);
    QCoro::Task<bool> setInt(QString key, qint64 value);
    QCoro::Task<bool> setDouble(QString key, double value);
    QCoro::Task<bool> setStringList(QString key, QStringList value);
    QCoro::Task<bool> remove(QString key);
    QCoro::Task<bool> clear();

private:
    explicit SharedPreferences(QVariantMap values)
        : m_values(std::move(values))
    {
    }
    QCoro::Task<bool> set(QString method, QString key, QVariant value);

    QVariantMap m_values;
};

} // namespace preferences
