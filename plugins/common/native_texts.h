// The texts of the host's own dialogs (the share sheet, the account chooser) in the
// system's language: Russian, French or, for any other language, English.
#pragma once

#include <QLocale>
#include <QString>

namespace plugins {

enum class NativeLanguage { English, Russian, French };

// The dialogs' language for the locale.
NativeLanguage nativeLanguage(const QLocale &locale = QLocale::system());

// The text whose English form is `english`, in the language; `english` itself when
// the table has no other form of it (as for a message the table does not know).
QString nativeText(const QString &english, NativeLanguage language);

} // namespace plugins
