// Sample community documents for a new data directory: forum posts with comments and
// replies, approved and waiting poems, cleaning proposals, the daily expression and
// proverb, and the users who wrote them (with their counters already right).
#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>
#include <utility>

#include <qcoro/qcorotask.h>

namespace backend::documents { class DocumentStore; }

namespace backend::seed {

QList<std::pair<QString, QVariantMap>> communityDocuments(qint64 nowMicros);

// Writes the documents once per store: nothing when the forum holds posts already.
// Gives whether it wrote them.
QCoro::Task<bool> seedCommunity(documents::DocumentStore *store);

} // namespace backend::seed
