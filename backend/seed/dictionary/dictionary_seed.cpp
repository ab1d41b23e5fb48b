/*
 * Turns the pipe-separated sample tables into rows and hands each row to a caller-given sink;
 * separately, it reads the verse JSON file into quran_verses rows. loadDictionarySeed fills
 * tarkun_dozazo with its own field rules and passes the other four tables to loadRows, so each
 * table's ids restart at 1. Shape errors throw SeedError. Rows handed to the sink before the error
 * stay handed over.
 */
#include "backend/seed/dictionary/dictionary_seed.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace backend::dictionary::seed {

namespace {

void loadRows(const RowSink &insert, const QString &table, const char *rows, const QStringList &columns)
{
    qint64 id = 0;
    // Empty lines are dropped by the split and whitespace-only ones by the check below, so neither
    // takes an id. The raw strings' trailing line break gives no row.
    for (const QString &line : QString::fromUtf8(rows).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.trimmed().isEmpty())
            continue;
        const QStringList fields = line.split(QLatin1Char('|'));
        // A row must have exactly one field per column, so a stray "|" inside a text makes the
        // whole seed fail.
        if (fields.size() != columns.size())
            throw SeedError(QStringLiteral("seed row of %1 has %2 fields: %3").arg(table).arg(fields.size()).arg(line).toStdString());
        QVariantMap row;
        row.insert(QStringLiteral("id"), ++id);
        // An empty field becomes null and the others are trimmed, so "a | b" gives "a" and "b".
        for (int i = 0; i < columns.size(); ++i)
            row.insert(columns[i], fields[i].isEmpty() ? QVariant() : QVariant(fields[i].trimmed()));
        insert(table, row);
    }
}

} // namespace

void loadDictionarySeed(const RowSink &insert)
{
    // The first dictionary's ordering headword is the shown one unless given.
    qint64 id = 0;
    for (const QString &line : QString::fromUtf8(kTarkunRows).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('|'));
        if (f.size() != 4)
            throw SeedError(QStringLiteral("seed row of tarkun_dozazo has %1 fields: %2").arg(f.size()).arg(line).toStdString());
        QVariantMap row;
        row.insert(QStringLiteral("id"), ++id);
        // Fields of this table are not trimmed, and an empty word or translate stays an empty
        // string rather than null.
        row.insert(QStringLiteral("word"), f[0]);
        row.insert(QStringLiteral("word1"), f[1].isEmpty() ? f[0] : f[1]);
        row.insert(QStringLiteral("translate"), f[2]);
        row.insert(QStringLiteral("translate1"), f[3].isEmpty() ? QVariant() : QVariant(f[3]));
        insert(QStringLiteral("tarkun_dozazo"), row);
    }
    loadRows(insert, QStringLiteral("dunhaver_dozazo"), kDunhaverRows, {"word", "translation", "example", "plural", "pronunciation"});
    loadRows(insert, QStringLiteral("custom_words"), kCustomRows, {"word", "translation"});
    loadRows(insert, QStringLiteral("orlevant_alarsh"), kExpressionRows, {"word", "translation", "example", "synonym", "antonym", "translation_fr", "translation_en"});
    loadRows(insert, QStringLiteral("kicanash"), kProverbRows, {"kic", "translation_ru", "translation_fr", "translation_en"});
}

qint64 loadVerses(const RowSink &insert, const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives 0 rows and no error.
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return 0;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        throw SeedError(QStringLiteral("%1: not a list of suras").arg(path).toStdString());
    qint64 count = 0;
    for (const QJsonValue &suraValue : document.array()) {
        const QJsonObject sura = suraValue.toObject();
        const qint64 suraNumber = sura.value(QStringLiteral("id")).toInteger();
        // A missing or non-numeric id reads as 0 and fails this check. A sura with an empty verses
        // list passes and adds no rows.
        if (suraNumber <= 0 || !sura.value(QStringLiteral("verses")).isArray())
            throw SeedError(QStringLiteral("%1: a sura without number or verses").arg(path).toStdString());
        for (const QJsonValue &verseValue : sura.value(QStringLiteral("verses")).toArray()) {
            const QJsonObject verse = verseValue.toObject();
            const qint64 verseNumber = verse.value(QStringLiteral("id")).toInteger();
            const QJsonValue text = verse.value(QStringLiteral("translation"));
            if (verseNumber <= 0 || !text.isString())
                throw SeedError(QStringLiteral("%1: sura %2 has a verse without number or translation").arg(path).arg(suraNumber).toStdString());
            QVariantMap row;
            // Sura 2 verse 255 gives id 2255 and reference "2:255". The ids keep book order as
            // long as verse numbers stay below 1000.
            row.insert(QStringLiteral("id"), suraNumber * 1000 + verseNumber); // book order
            row.insert(QStringLiteral("sura"), suraNumber);
            row.insert(QStringLiteral("verse"), verseNumber);
            row.insert(QStringLiteral("reference"), QStringLiteral("%1:%2").arg(suraNumber).arg(verseNumber));
            row.insert(QStringLiteral("text"), text.toString());
            insert(QStringLiteral("quran_verses"), row);
            ++count;
        }
    }
    return count;
}

} // namespace backend::dictionary::seed
