/*
 * Parses KEY=VALUE text into a sorted map. On load, it exports each pair into the process
 * environment and keeps the map in a function-local static, which env() returns. A later load
 * replaces the kept map entirely.
 */
#include "packages/dotenv/dotenv.h"

#include <QFile>

namespace dotenv {
namespace {
QMap<QString, QString> &loaded()
{
    static QMap<QString, QString> values;
    return values;
}

// Strips one pair of matching quotes only. For example, 'a' becomes a, while 'a" stays as is, and
// nothing inside is unescaped.
QString unquote(QString value)
{
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}
} // namespace

QMap<QString, QString> DotEnv::parse(const QString &text, const QString &shownName)
{
    QMap<QString, QString> values;
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(QLatin1String("export ")))
            line = line.mid(7).trimmed();
        const qsizetype eq = line.indexOf(u'=');
        // eq > 0 rejects both a line with no '=' (-1) and one starting with '=' (0). Only the
        // first '=' splits, so "A=b=c" gives A → "b=c".
        const QString key = eq > 0 ? line.left(eq).trimmed() : QString();
        if (key.isEmpty())
            throw DotEnvException(QStringLiteral("%1, line %2: expected KEY=VALUE").arg(shownName).arg(i + 1).toStdString());
        // A repeated key keeps the value from its last line, since insert overwrites.
        values.insert(key, unquote(line.mid(eq + 1).trimmed()));
    }
    return values;
}

void DotEnv::load(const QString &path, const QString &shownName)
{
    QFile file(path);
    if (!file.exists())
        throw DotEnvException(QStringLiteral("%1 not found").arg(shownName).toStdString());
    if (!file.open(QIODevice::ReadOnly))
        throw DotEnvException(QStringLiteral("%1 cannot be read: %2").arg(shownName, file.errorString()).toStdString());
    const QString text = QString::fromUtf8(file.readAll());
    // A whitespace-only file is refused here, while a file of only comments passes and loads
    // nothing.
    if (text.trimmed().isEmpty())
        throw DotEnvException(QStringLiteral("%1 is empty").arg(shownName).toStdString());
    const QMap<QString, QString> values = parse(text, shownName);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        qputenv(it.key().toLocal8Bit().constData(), it.value().toUtf8());
    loaded() = values;
}

const QMap<QString, QString> &DotEnv::env()
{
    return loaded();
}

} // namespace dotenv
