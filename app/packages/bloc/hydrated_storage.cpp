/*
 * Keeps every persisted holder's state as one JSON object in memory and mirrors that object into a
 * single file. open() creates the folder and loads the file once. After that, each write, remove
 * or clear saves the whole object and puts the previous object back when saving throws, so memory
 * and file stay in step. One process-wide instance is installed with setStorage() and reached with
 * storage().
 */
#include "packages/bloc/hydrated_storage.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

namespace bloc {
namespace {
// A function-local static holds the installed store; assigning a new one destroys the previous
// one.
std::unique_ptr<HydratedStorage> &installed()
{
    static std::unique_ptr<HydratedStorage> storage;
    return storage;
}
} // namespace

HydratedStorage::HydratedStorage(QString path)
    : m_path(std::move(path))
{
}

std::unique_ptr<HydratedStorage> HydratedStorage::open(const QString &directory)
{
    if (directory.isEmpty() || !QDir().mkpath(directory))
        throw StorageException(QStringLiteral("cannot open the folder \"%1\" for %2").arg(directory, kBoxName).toStdString());
    std::unique_ptr<HydratedStorage> storage(new HydratedStorage(QDir(directory).filePath(kBoxName + QStringLiteral(".json"))));
    storage->load();
    return storage;
}

HydratedStorage *HydratedStorage::storage()
{
    return installed().get();
}

void HydratedStorage::setStorage(std::unique_ptr<HydratedStorage> storage)
{
    installed() = std::move(storage);
}

void HydratedStorage::load()
{
    QFile file(m_path);
    if (!file.exists())
        return;
    QJsonParseError error{};
    QJsonDocument doc;
    if (file.open(QIODevice::ReadOnly)) {
        doc = QJsonDocument::fromJson(file.readAll(), &error);
        file.close();
    } else {
        // A file that exists but cannot be opened is handled the same way as one that does not
        // parse.
        error.error = QJsonParseError::IllegalValue;
    }
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        // Any earlier .corrupt copy is removed first, because QFile::rename does not overwrite an
        // existing file.
        const QString aside = m_path + QStringLiteral(".corrupt");
        QFile::remove(aside);
        QFile::rename(m_path, aside);
        qWarning().noquote() << kBoxName << "was unreadable; kept aside as" << aside << "and started empty";
        return;
    }
    m_values = doc.object();
}

void HydratedStorage::save() const
{
    QSaveFile file(m_path);
    // QSaveFile writes to a temporary file and replaces the box only on commit, so a failed save
    // leaves the previous file intact.
    const QByteArray bytes = QJsonDocument(m_values).toJson(QJsonDocument::Compact);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw StorageException(QStringLiteral("%1 could not be saved: %2").arg(kBoxName, file.errorString()).toStdString());
}

void HydratedStorage::write(const QString &key, const QJsonValue &value)
{
    const QJsonObject previous = m_values;
    m_values.insert(key, value);
    try {
        save();
    } catch (...) {
        m_values = previous;
        throw;
    }
}

void HydratedStorage::remove(const QString &key)
{
    // Removing an absent key writes nothing.
    if (!m_values.contains(key))
        return;
    const QJsonObject previous = m_values;
    m_values.remove(key);
    try {
        save();
    } catch (...) {
        m_values = previous;
        throw;
    }
}

void HydratedStorage::clear()
{
    const QJsonObject previous = m_values;
    m_values = {};
    try {
        save();
    } catch (...) {
        m_values = previous;
        throw;
    }
}

} // namespace bloc
