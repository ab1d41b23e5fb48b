// A set expression (table "orlevant_alarsh", or the expression-of-the-day document).
#pragma once

#include "lib/models/change_notifier.h"
#include "lib/models/row_values.h"
#include "lib/models/dictionary_type.h"

#include <QVariantMap>

#include <memory>
#include <optional>

class Expression : public ChangeNotifier, public ISuspensionBean {
    Q_OBJECT
public:
    using Text = std::optional<QString>;
    struct Fields {
        qint64 id = 0;
        QString word;
        Text translation, example, synonym, example2, translation2, translation3, translationFr, translationEn,
            translationFr2, translationEn2, translationFr3, translationEn3, antonym, example3, synonym2;
        bool isSaved = false;
    };
    explicit Expression(Fields fields);

    // Throw models::EntryFormatException for a row or document that cannot be an entry.
    static std::shared_ptr<Expression> fromSupabase(const QVariantMap &row);
    // The same from a row read in place.
    static std::shared_ptr<Expression> fromRow(const models::RowView &row);
    static std::shared_ptr<Expression> fromJson(const QVariantMap &document);

    static bool isInFavourites(const QString &id);

    const Fields &fields() const { return m_f; }
    qint64 id() const { return m_f.id; }
    const QString &word() const { return m_f.word; }
    bool isSaved() const { return m_f.isSaved; }
    void setIsSaved(bool saved) { m_f.isSaved = saved; }
    void changeIsSaved(bool saved);

    // The headword for the expression-of-the-day card: each palochka becomes "l", each
    // class mark "(й, д, б)" or "(й, д, б.)" one blank.
    QString replaceSpecialCharacters() const;

private:
    Fields m_f;
};
