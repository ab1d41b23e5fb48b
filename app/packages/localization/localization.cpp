/*
 * Holds the interface language and its flattened key-to-text table in a single process-wide
 * Localization. initialize picks a code from the saved preference or the system locale and loads
 * that file. setLocale checks a requested code, loads its file, swaps it in through use, and then
 * saves the choice. A file is read completely before use replaces anything, so a failing load
 * leaves the current language untouched. tr looks keys up in the table and fills their
 * placeholders.
 */
#include "packages/localization/localization.h"

#include "engine/engine.h"
#include "packages/preferences/shared_preferences.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QJsonDocument>
#include <QJsonObject>

namespace localization {
namespace {
// Nested objects become dotted keys, so {"menu":{"open":"Open"}} gives "menu.open". Values that
// are neither objects nor strings, such as numbers, arrays or null, are dropped.
void flatten(const QJsonObject &object, const QString &prefix, QHash<QString, QString> &out)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = prefix.isEmpty() ? it.key() : prefix + u'.' + it.key();
        if (it->isObject())
            flatten(it->toObject(), key, out);
        else if (it->isString())
            out.insert(key, it->toString());
    }
}
} // namespace

Localization::Localization(QObject *parent)
    : QObject(parent)
{
}

Localization *Localization::instance()
{
    // Created on the first call with no parent and never deleted.
    static Localization *shared = new Localization();
    return shared;
}

const QStringList &Localization::supportedLocales()
{
    static const QStringList codes = {QStringLiteral("en"), QStringLiteral("ru"), QStringLiteral("fr"), QStringLiteral("no")};
    return codes;
}

QString Localization::languageCode(const QString &code)
{
    // Cuts at the first "_" or "-" and lowercases the rest, so "EN-gb" gives "en"; an empty code
    // stays empty.
    const qsizetype cut = code.indexOf(QRegularExpression(QStringLiteral("[_-]")));
    return (cut < 0 ? code : code.left(cut)).toLower();
}

QString Localization::chooseLocale(const std::optional<QString> &saved, const QLocale &system)
{
    // An empty saved string counts as none. With nothing saved, a system locale of "fr_CA" gives
    // "fr", while "de_DE" gives "de", which is unsupported, so the fallback "ru" is used.
    const QString wanted = languageCode(saved && !saved->isEmpty() ? *saved : system.name());
    for (const QString &code : supportedLocales())
        if (code == wanted)
            return code;
    return kFallbackLocale;
}

QString Localization::filePath(const QString &code)
{
    return engine::Engine::instance()->assetPath(kTranslationsPath + u'/' + code + QStringLiteral(".json"));
}

QHash<QString, QString> Localization::loadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw LocalizationException(QStringLiteral("assets/%1/%2 not found").arg(kTranslationsPath, QFileInfo(path).fileName()).toStdString());
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw LocalizationException(QStringLiteral("assets/%1/%2 is not a JSON object: %3")
                                        .arg(kTranslationsPath, QFileInfo(path).fileName(), error.errorString())
                                        .toStdString());
    QHash<QString, QString> strings;
    flatten(doc.object(), QString(), strings);
    return strings;
}

void Localization::use(const QString &code, QHash<QString, QString> strings)
{
    // localeChanged is emitted only on a real change; reloading the same language replaces the
    // strings silently.
    const bool changed = code != m_locale;
    m_locale = code;
    m_strings = std::move(strings);
    if (changed)
        Q_EMIT localeChanged(code);
}

QCoro::Task<> Localization::initialize(preferences::SharedPreferences *preferences, QLocale system)
{
    m_preferences = preferences;
    // preferences may be null: the system locale is then used, and later setLocale calls save
    // nothing.
    const std::optional<QString> saved = preferences ? preferences->getString(kPreferenceKey) : std::nullopt;
    const QString code = chooseLocale(saved, system);
    // If loadFile throws, the exception leaves the coroutine before use runs, so no language is
    // set and isReady stays false.
    use(code, loadFile(filePath(code)));
    co_return;
}

QCoro::Task<> Localization::setLocale(QString code)
{
    const QString wanted = languageCode(code);
    // The check uses the language part, so "fr_CA" is accepted as "fr"; an unsupported code throws
    // before any file is read.
    if (!supportedLocales().contains(wanted))
        throw LocalizationException(QStringLiteral("unsupported interface language \"%1\"").arg(code).toStdString());
    use(wanted, loadFile(filePath(wanted)));
    // The preference is written after the switch, so if saving throws, the new language stays in
    // use while the exception reaches the caller.
    if (m_preferences)
        co_await m_preferences->setString(kPreferenceKey, wanted);
}

QString Localization::tr(const QString &key, const QStringList &args, const QMap<QString, QString> &namedArgs) const
{
    const auto it = m_strings.constFind(key);
    if (it == m_strings.cend())
        return key;
    QString text = *it;
    // Named placeholders are filled first, and every occurrence of each one is replaced.
    for (auto n = namedArgs.cbegin(); n != namedArgs.cend(); ++n)
        text.replace(u'{' + n.key() + u'}', n.value());
    qsizetype from = 0;
    for (const QString &arg : args) {
        // Each argument fills the next "{}" after the text it just inserted, so a "{}" inside an
        // argument is not refilled. Extra arguments are ignored and extra "{}" stay as they are;
        // "{} of {}" with "3" and "10" gives "3 of 10".
        const qsizetype at = text.indexOf(QLatin1String("{}"), from);
        if (at < 0)
            break;
        text.replace(at, 2, arg);
        from = at + arg.size();
    }
    return text;
}

} // namespace localization
