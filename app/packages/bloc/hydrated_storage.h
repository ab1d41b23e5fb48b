// The persisted-state store: one JSON file ("hydrated_box.json") holding each persisted
// holder's state under the holder's name. An unreadable file is moved aside and the
// store starts empty, so a corrupted box never stops the application from starting.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <memory>
#include <stdexcept>

namespace bloc {

class StorageException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class HydratedStorage {
public:
    static inline const QString kBoxName = QStringLiteral("hydrated_box");

    // Opens (or creates) the box in the given folder. Throws StorageException when the
    // folder cannot be made.
    static std::unique_ptr<HydratedStorage> open(const QString &directory);

    // The store the persisted holders use; null until one is installed.
    static HydratedStorage *storage();
    static void setStorage(std::unique_ptr<HydratedStorage> storage);

    QJsonValue read(const QString &key) const { return m_values.value(key); }
    // Throws StorageException when the file cannot be written (the old file stays).
    void write(const QString &key, const QJsonValue &value);
    void remove(const QString &key);
    void clear();

    QString filePath() const { return m_path; }

private:
    explicit HydratedStorage(QString path);
    void load();
    void save() const;

    QString m_path;
    QJsonObject m_values;
};

} // namespace bloc
