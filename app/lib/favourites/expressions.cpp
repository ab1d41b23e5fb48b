#include "lib/favourites/expressions.h"

#include "lib/core/utils/globals.h"
#include "lib/dictionnaries/orlevant_dozazo/widgets/expression_widget.h"

SavedPhrase::SavedPhrase(QWidget *parent)
    : SavedTabOf(parent)
{
    setObjectName(QStringLiteral("SavedPhrase"));
    setCardSpacing(8);
    reload();
}

QCoro::Task<favourites::SavedLoad<Expression>> SavedPhrase::_loadExpressions()
{
    return favourites::loadSavedExpressions(Globals::userFavourites().allIds(UserFavourites::Expressions));
}

QWidget *SavedPhrase::cardFor(const std::shared_ptr<Expression> &entry)
{
    // A tap opens the details sheet, whose save chip can remove the expression.
    return new ExpressionWidget(entry);
}
