/*
 * Forwards a letter to the attached bar, if there is one, and tracks attachment; detaching clears
 * only the bar that is attached.
 */
#include "lib/alphabet_list_view/az_common.h"

#include "lib/alphabet_list_view/index_bar.h"

void IndexBarController::updateTagIndex(const QString &tag) const
{
    if (m_bar)
        m_bar->updateTagIndex(tag);
}

void IndexBarController::attach(IndexBar *bar)
{
    m_bar = bar;
}

void IndexBarController::detach(IndexBar *bar)
{
    if (m_bar == bar)
        m_bar = nullptr;
}
