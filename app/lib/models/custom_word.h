// A word kept by the application's editors (table "custom_words").
#pragma once

#include "lib/models/abstract_word.h"
#include "lib/models/change_notifier.h"
#include "lib/models/row_values.h"
#include "lib/models/dictionary_type.h"

#include <QVariantMap>

#include <memory>
#include <optional>

class CustomWord : public Word, public ISuspensionBean, public LazyChangeNotifier {
public:
    CustomWord() = default;

    // Throws models::EntryFormatException for a row that cannot be an entry.
    static std::shared_ptr<CustomWord> fromSupabase(const QVariantMap &row);
    // The same from a row read in place.
    static std::shared_ptr<CustomWord> fromRow(const models::RowView &row);
    // The same from one row of a table, read through the places of the columns it reads
    // (tableColumns, found once per table); as the similar-word searches build it when
    // `similar`: never saved.
    static std::shared_ptr<CustomWord> fromTableRow(const models::TableRow &row, bool similar = false);
    static models::TableColumns tableColumns(const backend::dictionary::RowSet &rows);

    qint64 id() const override { return m_id; }
    QString word() const override { return m_word; }
    // The word without markup tags and carets.
    QString getPureWord() const override;

    const QString &translation() const { return m_translation; }
    const std::optional<QString> &tagIndex() const { return m_tagIndex; }
    bool isSaved() const { return m_isSaved; }

    // Its builders set the five fields one by one.
    void setId(qint64 id) { m_id = id; }
    void setWord(QString word) { m_word = std::move(word); }
    void setTranslation(QString translation) { m_translation = std::move(translation); }
    void setTagIndex(std::optional<QString> tag) { m_tagIndex = std::move(tag); }
    void setIsSaved(bool saved) { m_isSaved = saved; }
    void changeIsSaved(bool saved);

private:
    template<typename Row>
    static std::shared_ptr<CustomWord> build(const Row &row, bool similar);
    static bool isInFavourites(const QString &id);
    qint64 m_id = 0;
    QString m_word;
    QString m_translation;
    std::optional<QString> m_tagIndex;
    bool m_isSaved = false;
};
