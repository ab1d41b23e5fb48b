// The set expressions tab of the favourites.
#pragma once

#include "lib/favourites/saved_tab.h"

// The expression version of the generic saved tab. It reads through _loadExpressions, which takes
// the ids saved under UserFavourites::Expressions, and builds an ExpressionWidget for each entry.
class SavedPhrase : public favourites::SavedTabOf<Expression> {
    Q_OBJECT
public:
    explicit SavedPhrase(QWidget *parent = nullptr);

private:
    QCoro::Task<favourites::SavedLoad<Expression>> read() override { return _loadExpressions(); }
    QWidget *cardFor(const std::shared_ptr<Expression> &entry) override;
    // Each changed expression is passed to follow.
    void onEntryChanged(Expression *entry) override { _onExpressionChanged(entry); }

    QCoro::Task<favourites::SavedLoad<Expression>> _loadExpressions();
    void _onExpressionChanged(Expression *entry) { follow(entry); }
};
