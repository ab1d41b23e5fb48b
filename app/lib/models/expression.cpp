/*
 * Builds set expressions from back-end rows and from the expression-of-the-day document, and makes
 * the headword's card form. The row builders let the word default to empty, while fromJson demands
 * a word and accepts a missing id through documentId. Each builder reads every optional text and
 * throws EntryFormatException on a value that is not a text. Each builder sets the saved flag from
 * the favourites lookup under ExpressionFavourite.
 */
#include "lib/models/expression.h"

#include "lib/models/favourites_lookup.h"
#include "lib/models/row_values.h"

#include <QRegularExpression>

namespace {
// A document's id: absent gives 1; present, it must be a whole number.
qint64 documentId(const QVariantMap &document)
{
    // A document without an id is given 1, and the favourites lookup is then asked about "1".
    if (!document.contains(QStringLiteral("id")))
        return 1;
    const QVariant value = document.value(QStringLiteral("id"));
    // A text or null id is refused here, although rowId would parse a text such as "12" into 12.
    if (value.typeId() == QMetaType::QString || value.isNull())
        throw models::EntryFormatException("\"id\" is not a whole number");
    return models::rowId(document);
}
} // namespace

Expression::Expression(Fields fields)
    : m_f(std::move(fields))
{
}

std::shared_ptr<Expression> Expression::fromSupabase(const QVariantMap &row)
{
    return fromRow(row);
}

std::shared_ptr<Expression> Expression::fromRow(const models::RowView &row)
{
    using models::optionalText;
    Fields f;
    f.id = models::rowId(row);
    f.word = models::textOrEmpty(row, QStringLiteral("word"));
    f.translation = optionalText(row, QStringLiteral("translation"));
    f.example = optionalText(row, QStringLiteral("example"));
    f.translationEn = optionalText(row, QStringLiteral("translation_en"));
    f.translationEn2 = optionalText(row, QStringLiteral("translation_en2"));
    f.translationEn3 = optionalText(row, QStringLiteral("translation_en3"));
    f.translationFr = optionalText(row, QStringLiteral("translation_fr"));
    f.translationFr2 = optionalText(row, QStringLiteral("translation_fr2"));
    f.translationFr3 = optionalText(row, QStringLiteral("translation_fr3"));
    f.translation2 = optionalText(row, QStringLiteral("translation2"));
    f.translation3 = optionalText(row, QStringLiteral("translation3"));
    f.antonym = optionalText(row, QStringLiteral("antonym"));
    f.synonym = optionalText(row, QStringLiteral("synonym"));
    f.synonym2 = optionalText(row, QStringLiteral("synonym2"));
    f.example2 = optionalText(row, QStringLiteral("example2"));
    f.example3 = optionalText(row, QStringLiteral("example3"));
    // translation4 and example4 are still read, so a value there that is not a text throws.
    optionalText(row, QStringLiteral("translation4")); // read, not kept
    optionalText(row, QStringLiteral("example4"));
    // The lookup takes the id as text; for example, 42 becomes "42".
    f.isSaved = isInFavourites(QString::number(f.id));
    return std::make_shared<Expression>(std::move(f));
}

std::shared_ptr<Expression> Expression::fromJson(const QVariantMap &document)
{
    using models::optionalText;
    Fields f;
    f.id = documentId(document);
    // Unlike fromRow, a document whose word is missing or null throws instead of giving an empty
    // headword.
    f.word = models::requiredText(document, QStringLiteral("word"));
    f.translation = optionalText(document, QStringLiteral("translation"));
    f.translationFr = optionalText(document, QStringLiteral("translation_fr"));
    f.translationEn = optionalText(document, QStringLiteral("translation_en"));
    f.translationEn2 = optionalText(document, QStringLiteral("translation_en2"));
    f.translationEn3 = optionalText(document, QStringLiteral("translation_en3"));
    f.translationFr2 = optionalText(document, QStringLiteral("translation_fr2"));
    f.translationFr3 = optionalText(document, QStringLiteral("translation_fr3"));
    f.translation2 = optionalText(document, QStringLiteral("translation2"));
    f.translation3 = optionalText(document, QStringLiteral("translation3"));
    f.example2 = optionalText(document, QStringLiteral("example2"));
    f.example3 = optionalText(document, QStringLiteral("example3"));
    f.example = optionalText(document, QStringLiteral("example"));
    f.synonym = optionalText(document, QStringLiteral("synonym"));
    f.antonym = optionalText(document, QStringLiteral("antonym"));
    optionalText(document, QStringLiteral("translation4"));
    optionalText(document, QStringLiteral("example4"));
    f.isSaved = isInFavourites(QString::number(f.id));
    return std::make_shared<Expression>(std::move(f));
}

bool Expression::isInFavourites(const QString &id)
{
    return models::isInFavourites(models::ExpressionFavourite, id);
}

void Expression::changeIsSaved(bool saved)
{
    m_f.isSaved = saved;
    // Listeners learn of the new flag through the changed signal; setIsSaved changes the flag
    // without it.
    emit changed();
}

QString Expression::replaceSpecialCharacters() const
{
    // The pattern is built once. Both palochka forms are single characters, so a match of length 1
    // tells them apart from the class marks.
    static const QRegularExpression special(QStringLiteral("Ӏ|ӏ|\\(й, д, б\\.\\)|\\(й, д, б\\)"));
    QString out;
    qsizetype last = 0;
    // Copies the text between matches, and the replacement for each match; last is where the
    // previous match ended.
    for (auto it = special.globalMatch(m_f.word); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(m_f.word).mid(last, match.capturedStart() - last);
        // Example: "Ӏа (й, д, б)" gives "lа  ": the palochka becomes "l", and the class mark
        // becomes a second blank after the one already there.
        out += match.capturedLength() == 1 ? QStringLiteral("l") : QStringLiteral(" ");
        last = match.capturedEnd();
    }
    out += QStringView(m_f.word).mid(last);
    return out;
}
