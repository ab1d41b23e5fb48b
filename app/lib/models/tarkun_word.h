// An entry of the first word dictionary (table "tarkun_dozazo").
#pragma once

#include "lib/models/abstract_word.h"
#include "lib/models/change_notifier.h"
#include "lib/models/row_values.h"
#include "lib/models/dictionary_type.h"

#include <QVariantMap>

#include <memory>
#include <optional>

class TarkunWord : public Word, public ISuspensionBean, public LazyChangeNotifier {
public:
    struct Fields {
        qint64 id = 0;
        bool isSaved = false;
        std::optional<QString> tagIndex;
        QString translation;
        std::optional<QString> translation1;
        QString word;
        QString word1;
    };
    explicit TarkunWord(Fields fields);

    // Throws models::EntryFormatException for a row that cannot be an entry.
    static std::shared_ptr<TarkunWord> fromSupabase(const QVariantMap &row);
    // The same from a row read in place.
    static std::shared_ptr<TarkunWord> fromRow(const models::RowView &row);
    // The same from one row of a table, read through the places of the columns it reads
    // (tableColumns, found once per table); as the similar-word searches build it when
    // `similar`: never saved, and tagged by word1.
    static std::shared_ptr<TarkunWord> fromTableRow(const models::TableRow &row, bool similar = false);
    static models::TableColumns tableColumns(const backend::dictionary::RowSet &rows);

    qint64 id() const override { return m_f.id; }
    QString word() const override { return m_f.word; }
    // word1 without markup tags and carets.
    QString getPureWord() const override;

    const QString &word1() const { return m_f.word1; }
    const QString &translation() const { return m_f.translation; }
    const std::optional<QString> &translation1() const { return m_f.translation1; }
    const std::optional<QString> &tagIndex() const { return m_f.tagIndex; }
    bool isExpanded() const { return m_isExpanded; }
    bool isSaved() const { return m_f.isSaved; }
    // Sets the flag without telling anyone (the saved-item reads).
    void setIsSaved(bool saved) { m_f.isSaved = saved; }
    void changeIsSaved(bool saved);

private:
    template<typename Row>
    static std::shared_ptr<TarkunWord> build(const Row &row, bool similar);
    static bool isInFavourites(const QString &id);
    Fields m_f;
    bool m_isExpanded = false;
};
