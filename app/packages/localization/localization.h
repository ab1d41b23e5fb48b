// The interface language: one JSON file per language under "assets/translations",
// the choice saved under the preference "locale". "no" is the code of the Chechen
// interface, an opaque code: it is never turned into a QLocale.
//
// Inside QObject classes write localization::tr(...): a bare tr() there is QObject::tr.
#pragma once

#include <QHash>
#include <QLocale>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>

namespace preferences { class SharedPreferences; }

namespace localization {

class LocalizationException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Localization : public QObject {
    Q_OBJECT
public:
    static const QStringList &supportedLocales(); // "en", "ru", "fr", "no"
    static inline const QString kFallbackLocale = QStringLiteral("ru");
    static inline const QString kPreferenceKey = QStringLiteral("locale");
    static inline const QString kTranslationsPath = QStringLiteral("translations");

    static Localization *instance();

    // The start language: the saved code when there is one, else the system's language;
    // the first supported code with the same language code, else the fallback.
    static QString chooseLocale(const std::optional<QString> &saved, const QLocale &system);
    // The language part of a code: "fr_CA" and "fr-CA" give "fr".
    static QString languageCode(const QString &code);

    // Reads the saved choice and the system locale, then loads that language's file.
    // Throws LocalizationException when the file cannot be loaded.
    QCoro::Task<> initialize(preferences::SharedPreferences *preferences, QLocale system = QLocale::system());

    // Loads the language (matched on its language code) and saves its code under
    // "locale"; localeChanged follows. Throws LocalizationException for an unknown code
    // or a file that cannot be loaded (the current language then stays).
    QCoro::Task<> setLocale(QString code);

    QString currentLocale() const { return m_locale; }
    bool isReady() const { return !m_locale.isEmpty(); }
    bool contains(const QString &key) const { return m_strings.contains(key); }

    // The text of the key in the current language; "{}" are filled by args in turn and
    // "{name}" by namedArgs. A missing key gives the key itself (there is no fall-back
    // to another language's file).
    QString tr(const QString &key, const QStringList &args = {}, const QMap<QString, QString> &namedArgs = {}) const;

    // The flat key -> text table of a translation file. Throws LocalizationException.
    static QHash<QString, QString> loadFile(const QString &path);

signals:
    void localeChanged(const QString &code);

private:
    explicit Localization(QObject *parent = nullptr);
    void use(const QString &code, QHash<QString, QString> strings);
    static QString filePath(const QString &code);

    preferences::SharedPreferences *m_preferences = nullptr;
    QString m_locale;
    QHash<QString, QString> m_strings;
};

inline QString tr(const QString &key, const QStringList &args = {}, const QMap<QString, QString> &namedArgs = {})
{
    return Localization::instance()->tr(key, args, namedArgs);
}

} // namespace localization
