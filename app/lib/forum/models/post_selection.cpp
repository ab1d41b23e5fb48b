/*
 * Holds the selected ids and announces every replacement; toggled computes a next list without
 * changing the held one.
 */
#include "lib/forum/models/post_selection.h"

void PostSelection::setValue(QStringList ids)
{
    m_ids = std::move(ids);
    emit changed(m_ids);
}

QStringList PostSelection::toggled(const QStringList &ids, const QString &id)
{
    QStringList copy = ids;
    if (!copy.removeOne(id))
        copy.append(id);
    return copy;
}
