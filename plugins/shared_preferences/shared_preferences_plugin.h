// Key-value preferences: typed values in one durable file per user. Every change
// rewrites the file atomically (write aside, flush to disk, rename), so an
// interrupted write leaves the last good store in place.
#pragma once

#include <QString>
#include <QVariantMap>

namespace engine { class Registrar; }

namespace plugins {

class PreferencesStore {
public:
    explicit PreferencesStore(QString path);

    const QVariantMap &values() const { return m_values; }
    // Throws engine::PlatformException when the file cannot be written.
    void set(const QString &key, const QVariant &value);
    void remove(const QString &key);
    void clear();
    const QString &path() const { return m_path; }

private:
    void load();
    void save() const;

    QString m_path;
    QVariantMap m_values;
};

class SharedPreferencesPlugin {
public:
    static void registerWithRegistrar(engine::Registrar *registrar);
    // The store file inside the data directory.
    static QString storePath();
};

} // namespace plugins
