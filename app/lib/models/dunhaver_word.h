// An entry of the second word dictionary (table "dunhaver_dozazo").
#pragma once

#include "lib/models/abstract_word.h"
#include "lib/models/change_notifier.h"
#include "lib/models/row_values.h"
#include "lib/models/dictionary_type.h"

#include <QVariantMap>

#include <memory>
#include <optional>

class DunhaverWord : public Word, public ISuspensionBean, public LazyChangeNotifier {
public:
    struct Fields {
        std::optional<QString> example;
        qint64 id = 0;
        bool isSaved = false;
        std::optional<QString> plural;
        std::optional<QString> tagIndex;
        QString translation;
        QString word;
    };
    explicit DunhaverWord(Fields fields);

    // Throws models::EntryFormatException for a row that cannot be an entry.
    static std::shared_ptr<DunhaverWord> fromSupabase(const QVariantMap &row);
    // The same from a row read in place.
    static std::shared_ptr<DunhaverWord> fromRow(const models::RowView &row);
    // The same from one row of a table, read through the places of the columns it reads
    // (tableColumns, found once per table); as the similar-word searches build it when
    // `similar`: never saved.
    static std::shared_ptr<DunhaverWord> fromTableRow(const models::TableRow &row, bool similar = false);
    static models::TableColumns tableColumns(const backend::dictionary::RowSet &rows);

    qint64 id() const override { return m_f.id; }
    QString word() const override { return m_f.word; }
    // word without tags, carets, the digits 1 to 9, parenthesised parts and white space.
    QString getPureWord() const override;

    const QString &translation() const { return m_f.translation; }
    const std::optional<QString> &plural() const { return m_f.plural; }
    const std::optional<QString> &example() const { return m_f.example; }
    const std::optional<QString> &tagIndex() const { return m_f.tagIndex; }
    bool isExpanded() const { return m_isExpanded; }
    bool isSaved() const { return m_f.isSaved; }
    void setIsSaved(bool saved) { m_f.isSaved = saved; }
    void changeIsSaved(bool saved);

private:
    template<typename Row>
    static std::shared_ptr<DunhaverWord> build(const Row &row, bool similar);
    static bool isInFavourites(const QString &id);
    Fields m_f;
    bool m_isExpanded = false;
};
