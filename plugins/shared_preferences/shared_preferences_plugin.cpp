/*
 * Keeps the preferences in a PreferencesStore. The whole map is read from one JSON file when the
 * store is made and written back in full after each change, each value as an object with a type
 * tag "t" and a value "v". The handler checks each set call's value against its method before
 * storing it. A failed write undoes the change in memory, so the map matches the file.
 */
#include "plugins/shared_preferences/shared_preferences_plugin.h"

#include "engine/data_directory.h"
#include "engine/method_channel.h"
#include "engine/plugin_registry.h"
#include "plugins/channel_names.h"
#include "plugins/common/plugin_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <unistd.h>

namespace plugins {
namespace {

// Each value is kept with its type, so an int stays an int and a list of texts a list.
QJsonObject encodeTyped(const QVariant &v)
{
    QJsonObject o;
    switch (v.typeId()) {
    case QMetaType::Bool:
        o[QStringLiteral("t")] = QStringLiteral("bool");
        o[QStringLiteral("v")] = v.toBool();
        break;
    // Both integer widths are stored as decimal text, so 9007199254740993 (2^53 + 1) comes back
    // exactly, where a JSON number would round it.
    case QMetaType::Int:
    case QMetaType::LongLong:
        o[QStringLiteral("t")] = QStringLiteral("int");
        o[QStringLiteral("v")] = QString::number(v.toLongLong()); // exact beyond 2^53
        break;
    case QMetaType::Double:
        o[QStringLiteral("t")] = QStringLiteral("double");
        o[QStringLiteral("v")] = v.toDouble();
        break;
    // A QVariantList goes through toStringList, so its items are kept as their text.
    case QMetaType::QStringList:
    case QMetaType::QVariantList:
        o[QStringLiteral("t")] = QStringLiteral("stringList");
        o[QStringLiteral("v")] = QJsonArray::fromStringList(v.toStringList());
        break;
    default:
        o[QStringLiteral("t")] = QStringLiteral("string");
        o[QStringLiteral("v")] = v.toString();
        break;
    }
    return o;
}

QVariant decodeTyped(const QJsonObject &o)
{
    // A missing or unknown tag falls through to the string case at the end.
    const QString t = o.value(QStringLiteral("t")).toString();
    const QJsonValue v = o.value(QStringLiteral("v"));
    if (t == QLatin1String("bool"))
        return v.toBool();
    if (t == QLatin1String("int"))
        return QVariant::fromValue<qlonglong>(v.toString().toLongLong());
    if (t == QLatin1String("double"))
        return v.toDouble();
    if (t == QLatin1String("stringList")) {
        QStringList list;
        for (const QJsonValue &item : v.toArray())
            list << item.toString();
        return list;
    }
    return v.toString();
}

} // namespace

PreferencesStore::PreferencesStore(QString path)
    : m_path(std::move(path))
{
    load();
}

void PreferencesStore::load()
{
    QFile file(m_path);
    // No file yet means an empty store; the first change creates it.
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("preferences: cannot read %s", qPrintable(m_path));
        return;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    // A file that parses but holds no JSON object counts as unreadable too.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        // Kept aside rather than overwritten by the next change.
        const QString aside = m_path + QStringLiteral(".corrupt");
        // QFile::rename doesn't overwrite an existing target, so an older .corrupt copy is removed
        // first. The store then starts empty.
        QFile::remove(aside);
        QFile::rename(m_path, aside);
        qWarning("preferences: unreadable store moved to %s", qPrintable(aside));
        return;
    }
    const QJsonObject root = doc.object();
    // An entry that isn't an object decodes from an empty object, so it becomes an empty string.
    for (auto it = root.begin(); it != root.end(); ++it)
        m_values.insert(it.key(), decodeTyped(it.value().toObject()));
}

void PreferencesStore::save() const
{
    QJsonObject root;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        root.insert(it.key(), encodeTyped(it.value()));
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    // Without the direct-write fallback, a folder where no temporary file can be made fails the
    // save instead of overwriting the file in place.
    file.setDirectWriteFallback(false);
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Compact);
    bool ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
    // fsync puts the temporary file's bytes on disk before commit() renames it over the store.
    ok = ok && ::fsync(file.handle()) == 0;
    ok = ok && file.commit();
    if (!ok) {
        // cancelWriting discards the temporary file; the old store stays as it was.
        file.cancelWriting();
        throw engine::PlatformException(QStringLiteral("write-failed"),
                                        QStringLiteral("The preferences could not be saved: %1").arg(file.errorString()));
    }
}

void PreferencesStore::set(const QString &key, const QVariant &value)
{
    // An absent key gives an invalid QVariant, which tells the rollback to remove the key instead
    // of restoring it.
    const QVariant previous = m_values.value(key);
    m_values.insert(key, value);
    try {
        save();
    } catch (...) {
        if (previous.isValid())
            m_values.insert(key, previous);
        else
            m_values.remove(key);
        throw;
    }
}

void PreferencesStore::remove(const QString &key)
{
    // Removing an absent key writes nothing.
    if (!m_values.contains(key))
        return;
    const QVariant previous = m_values.take(key);
    try {
        save();
    } catch (...) {
        m_values.insert(key, previous);
        throw;
    }
}

void PreferencesStore::clear()
{
    const QVariantMap previous = m_values;
    m_values.clear();
    try {
        save();
    } catch (...) {
        m_values = previous;
        throw;
    }
}

QString SharedPreferencesPlugin::storePath()
{
    return QDir(engine::dataDirectory()).filePath(QStringLiteral("shared_preferences.json"));
}

void SharedPreferencesPlugin::registerWithRegistrar(engine::Registrar *registrar)
{
    // The file is read once here. The registrar's keepAlive and the handler's copy of the pointer
    // both hold the store.
    auto store = std::make_shared<PreferencesStore>(storePath());
    registrar->keepAlive(store);
    engine::MethodChannel(channels::kSharedPreferences, registrar->messenger())
        .setMethodCallHandler([store](engine::MethodCall call) -> QCoro::Task<QVariant> {
            const QString &m = call.method;
            if (m == QLatin1String("getAll"))
                co_return store->values();
            // getAll and clear are handled before the key is read, so they need no key argument.
            if (m == QLatin1String("clear")) {
                store->clear();
                co_return true;
            }
            const QString key = requireString(call, QStringLiteral("key"));
            if (m == QLatin1String("remove")) {
                store->remove(key);
                co_return true;
            }
            const QVariant value = call.argument(QStringLiteral("value"));
            QVariant typed;
            // setInt takes only a LongLong value. setDouble also takes a LongLong and converts it,
            // so setDouble with 3 stores 3.0 as a double.
            if (m == QLatin1String("setBool") && value.typeId() == QMetaType::Bool)
                typed = value;
            else if (m == QLatin1String("setInt") && value.typeId() == QMetaType::LongLong)
                typed = value;
            else if (m == QLatin1String("setDouble") && (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::LongLong))
                typed = value.toDouble();
            else if (m == QLatin1String("setString") && value.typeId() == QMetaType::QString)
                typed = value;
            else if (m == QLatin1String("setStringList") && value.typeId() == QMetaType::QVariantList) {
                QStringList list;
                // Each item must be a string; a single other item refuses the whole list, and
                // nothing is stored.
                for (const QVariant &item : value.toList()) {
                    if (item.typeId() != QMetaType::QString)
                        throw engine::PlatformException(QStringLiteral("invalid-argument"), QStringLiteral("setStringList takes texts only"));
                    list << item.toString();
                }
                typed = list;
            } else if (m.startsWith(QLatin1String("set"))) {
                throw engine::PlatformException(QStringLiteral("invalid-argument"),
                                                QStringLiteral("%1: wrong type of value for \"%2\"").arg(m, key));
            } else {
                throw engine::NotImplemented();
            }
            // set throws when the file can't be written, and the exception leaves the handler with
            // the map unchanged.
            store->set(key, typed);
            co_return true;
        });
}

} // namespace plugins
