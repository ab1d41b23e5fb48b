// The environment file reader: one "KEY=VALUE" per line; blank lines and lines that
// start with "#" are skipped; a value may be wrapped in single or double quotes.
#pragma once

#include <QMap>
#include <QString>

#include <stdexcept>

namespace dotenv {

class DotEnvException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DotEnv {
public:
    // Parses the text; throws DotEnvException for a line without "=" or with no key.
    static QMap<QString, QString> parse(const QString &text, const QString &shownName = QStringLiteral(".env"));

    // Reads the file into the process environment (its values win over any set before)
    // and keeps them in env(). shownName names the file in messages, e.g. "assets/.env".
    // Throws DotEnvException: "<name> not found", "<name> is empty", or a bad line.
    static void load(const QString &path, const QString &shownName);

    static const QMap<QString, QString> &env();
};

} // namespace dotenv
