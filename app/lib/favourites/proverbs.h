// The proverbs tab of the favourites.
#pragma once

#include "lib/favourites/saved_tab.h"

// The proverb version of the saved tab. It reads through _loadProverbs, builds cards in cardFor
// and passes each changed proverb to follow.
class SavedProverbs : public favourites::SavedTabOf<Proverb> {
    Q_OBJECT
public:
    explicit SavedProverbs(QWidget *parent = nullptr);

private:
    QCoro::Task<favourites::SavedLoad<Proverb>> read() override { return _loadProverbs(); }
    QWidget *cardFor(const std::shared_ptr<Proverb> &entry) override;
    void onEntryChanged(Proverb *entry) override { _onProverbChanged(entry); }

    QCoro::Task<favourites::SavedLoad<Proverb>> _loadProverbs();
    void _onProverbChanged(Proverb *entry) { follow(entry); }
};
