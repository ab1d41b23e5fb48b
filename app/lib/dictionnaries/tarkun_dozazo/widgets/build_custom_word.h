// The card of a custom word: always badged "L", its translation as plain text.
#pragma once

#include "lib/dictionnaries/tarkun_dozazo/widgets/build_abstract_word.h"
#include "lib/models/custom_word.h"

class BuildCustomWordWidget : public WordCardFrame {
    Q_OBJECT
public:
    static constexpr int kFavouriteType = 6;

    // The badge "L" shows always; showBadge is taken for the family's sake.
    BuildCustomWordWidget(std::shared_ptr<CustomWord> entry, std::optional<QString> query = std::nullopt,
                          bool showBadge = true, QWidget *parent = nullptr);

    const std::shared_ptr<CustomWord> &entry() const { return m_entry; }
    // Shows another entry in this card (its badge kept), as a new card for it would.
    void setEntry(std::shared_ptr<CustomWord> entry, std::optional<QString> query);
    CardBody makeBody() const override;

protected:
    WordSaveButton *makeSaveButton(QWidget *parent) override;

private:
    std::shared_ptr<CustomWord> m_entry;
};
