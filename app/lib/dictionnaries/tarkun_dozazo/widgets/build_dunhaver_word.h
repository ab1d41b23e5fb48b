// The card of a second-dictionary entry: translation, then its plural and examples when
// it has them, all as plain text (the searched word highlighted under a search).
#pragma once

#include "lib/dictionnaries/tarkun_dozazo/widgets/build_abstract_word.h"
#include "lib/models/dunhaver_word.h"

class BuildDunhaverWordWidget : public WordCardFrame {
    Q_OBJECT
public:
    static constexpr int kFavouriteType = 2;

    BuildDunhaverWordWidget(std::shared_ptr<DunhaverWord> entry, std::optional<QString> query = std::nullopt,
                            bool showBadge = false, QWidget *parent = nullptr);

    const std::shared_ptr<DunhaverWord> &entry() const { return m_entry; }
    // Shows another entry in this card (its badge kept), as a new card for it would.
    void setEntry(std::shared_ptr<DunhaverWord> entry, std::optional<QString> query);
    CardBody makeBody() const override;
    // The text the card shows: translation, plural line, examples.
    static QString shownText(const DunhaverWord &entry);

protected:
    WordSaveButton *makeSaveButton(QWidget *parent) override;

private:
    std::shared_ptr<DunhaverWord> m_entry;
};
