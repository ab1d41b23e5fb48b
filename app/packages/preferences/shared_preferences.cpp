/*
 * Keeps an in-memory copy of the platform preference store, loaded once by getInstance into a
 * single process-wide instance. Getters read only that copy and return nullopt when a key is
 * missing or holds another type. Setters change memory first and then send the change over the
 * channel; set puts the old value back if the call throws. remove and clear also change memory
 * before their calls, but they do not roll back.
 */
#include "packages/preferences/shared_preferences.h"

#include "engine/method_channel.h"
#include "plugins/channel_names.h"

#include <memory>

namespace preferences {
namespace {
// A function-local static owns the single instance. resetInstance deletes it, so any pointer
// obtained before that must not be used afterwards.
std::unique_ptr<SharedPreferences> &shared()
{
    static std::unique_ptr<SharedPreferences> instance;
    return instance;
}

engine::MethodChannel channel()
{
    return engine::MethodChannel(channels::kSharedPreferences);
}
} // namespace

QCoro::Task<SharedPreferences *> SharedPreferences::getInstance()
{
    // Once loaded, later calls return at once without touching the channel.
    if (shared())
        co_return shared().get();
    const engine::MethodChannel ch = channel();
    const QVariant all = co_await ch.invokeMethod(QStringLiteral("getAll"));
    // Two first calls running at once both send getAll. The first to finish creates the instance
    // and later results are dropped, so every caller gets the same pointer.
    if (!shared()) // another caller may have finished first
        shared().reset(new SharedPreferences(all.toMap()));
    co_return shared().get();
}

void SharedPreferences::resetInstance()
{
    shared().reset();
}

std::optional<QString> SharedPreferences::getString(const QString &key) const
{
    const QVariant v = m_values.value(key);
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

std::optional<bool> SharedPreferences::getBool(const QString &key) const
{
    const QVariant v = m_values.value(key);
    if (v.typeId() != QMetaType::Bool)
        return std::nullopt;
    return v.toBool();
}

std::optional<qint64> SharedPreferences::getInt(const QString &key) const
{
    const QVariant v = m_values.value(key);
    // Both 32-bit and 64-bit integers are accepted and returned as qint64; a stored Double does
    // not count as an integer.
    if (v.typeId() != QMetaType::LongLong && v.typeId() != QMetaType::Int)
        return std::nullopt;
    return v.toLongLong();
}

std::optional<double> SharedPreferences::getDouble(const QString &key) const
{
    const QVariant v = m_values.value(key);
    if (v.typeId() != QMetaType::Double)
        return std::nullopt;
    return v.toDouble();
}

std::optional<QStringList> SharedPreferences::getStringList(const QString &key) const
{
    const QVariant v = m_values.value(key);
    // A QVariantList is accepted as well and converted with toStringList.
    if (v.typeId() != QMetaType::QStringList && v.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    return v.toStringList();
}

QCoro::Task<bool> SharedPreferences::set(QString method, QString key, QVariant value)
{
    // An invalid previous value means the key was absent; it decides between restoring and
    // removing below.
    const QVariant previous = m_values.value(key);
    // Set before the await, so reads made while the call is pending already see the new value.
    m_values.insert(key, value);
    QVariantMap args;
    args.insert(QStringLiteral("key"), key);
    // A QStringList is sent as a QVariantList.
    args.insert(QStringLiteral("value"), value.typeId() == QMetaType::QStringList ? QVariant(value.toList()) : value);
    try {
        const engine::MethodChannel ch = channel();
        const QVariant ok = co_await ch.invokeMethod(std::move(method), std::move(args));
        // A false reply keeps the new value in memory; only an exception rolls it back.
        co_return ok.toBool();
    } catch (...) {
        // The store did not keep it: memory goes back to what the store holds.
        if (previous.isValid())
            m_values.insert(key, previous);
        else
            m_values.remove(key);
        throw;
    }
}

QCoro::Task<bool> SharedPreferences::setString(QString key, QString value)
{
    return set(QStringLiteral("setString"), std::move(key), std::move(value));
}

QCoro::Task<bool> SharedPreferences::setBool(QString key, bool value)
{
    return set(QStringLiteral("setBool"), std::move(key), value);
}

QCoro::Task<bool> SharedPreferences::setInt(QString key, qint64 value)
{
    // Stored as qlonglong so that getInt's type check matches even for small values.
    return set(QStringLiteral("setInt"), std::move(key), QVariant::fromValue<qlonglong>(value));
}

QCoro::Task<bool> SharedPreferences::setDouble(QString key, double value)
{
    return set(QStringLiteral("setDouble"), std::move(key), value);
}

QCoro::Task<bool> SharedPreferences::setStringList(QString key, QStringList value)
{
    return set(QStringLiteral("setStringList"), std::move(key), QVariant(value));
}

QCoro::Task<bool> SharedPreferences::remove(QString key)
{
    // Removed from memory before the call and not restored if the call throws.
    m_values.remove(key);
    QVariantMap args;
    args.insert(QStringLiteral("key"), key);
    const engine::MethodChannel ch = channel();
    const QVariant ok = co_await ch.invokeMethod(QStringLiteral("remove"), std::move(args));
    co_return ok.toBool();
}

QCoro::Task<bool> SharedPreferences::clear()
{
    // Memory is emptied before the call, and a failing call leaves it empty.
    m_values.clear();
    const engine::MethodChannel ch = channel();
    const QVariant ok = co_await ch.invokeMethod(QStringLiteral("clear"));
    co_return ok.toBool();
}

} // namespace preferences
