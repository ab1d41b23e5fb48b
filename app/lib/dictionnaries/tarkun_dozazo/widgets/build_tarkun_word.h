// The card of a first-dictionary entry: its translation as (sanitised) HTML, or, under a
// search, as stripped text with the searched word highlighted as the translation
// writes it (stress marks included).
#pragma once

#include "lib/dictionnaries/tarkun_dozazo/widgets/build_abstract_word.h"
#include "lib/models/tarkun_word.h"

class BuildTarkunWordWidget : public WordCardFrame {
    Q_OBJECT
public:
    static constexpr int kFavouriteType = 1;

    BuildTarkunWordWidget(std::shared_ptr<TarkunWord> entry, std::optional<QString> query = std::nullopt,
                          bool showBadge = false, QWidget *parent = nullptr);

    const std::shared_ptr<TarkunWord> &entry() const { return m_entry; }
    // Shows another entry in this card (its badge kept), as a new card for it would.
    void setEntry(std::shared_ptr<TarkunWord> entry, std::optional<QString> query);
    CardBody makeBody() const override;

    // The piece of the raw translation (split at single blanks) whose diacritics-free
    // form first contains the query, as written; the query itself when none does.
    static QString getTermWithDiacritics(const QString &translation, const QString &query);

protected:
    WordSaveButton *makeSaveButton(QWidget *parent) override;

private:
    std::shared_ptr<TarkunWord> m_entry;
};
