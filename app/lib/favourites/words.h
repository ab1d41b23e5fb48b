// The words tab of the favourites: the saved entries of the two word dictionaries and
// the custom words, in that order.
#pragma once

#include "lib/favourites/saved_tab.h"

class SavedWord : public favourites::SavedTabOf<Word> {
    Q_OBJECT
public:
    explicit SavedWord(QWidget *parent = nullptr);

private:
    QCoro::Task<favourites::SavedLoad<Word>> read() override { return _loadWords(); }
    QWidget *cardFor(const std::shared_ptr<Word> &entry) override;
    void onEntryChanged(Word *entry) override { _onWordChanged(entry); }

    QCoro::Task<favourites::SavedLoad<Word>> _loadWords();
    void _onWordChanged(Word *entry) { follow(entry); }
};
