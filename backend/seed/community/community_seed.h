// Sample community documents for a new data directory: forum posts with comments and
// replies, approved and waiting poems, cleaning proposals, and the users who wrote
// them (with their counters already right). The poems' recordings are made at build
// time (assets/seed/poems/<poem id>.wav).
#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>
#include <utility>

#include <qcoro/qcorotask.h>

namespace backend::documents { class DocumentStore; }
namespace backend::storage { class StorageService; }

namespace backend::seed {

QList<std::pair<QString, QVariantMap>> communityDocuments(qint64 nowMicros);

// Writes the documents once per store: nothing when the forum holds posts already.
// Gives whether it wrote them. With a storage, each poem's recording found in the
// `recordings` folder is uploaded to the storage's "poems" folder first and the poem's
// "mediaLink" is its download address, as a submitted poem gets; a poem without one
// keeps a null "mediaLink" (and the reason is logged).
QCoro::Task<bool> seedCommunity(documents::DocumentStore *store, storage::StorageService *storage = nullptr,
                                QString recordings = {});

// The storage path of a seed poem's recording: named after its title, with the poem's id
// to tell it apart.
QString recordingPath(const QString &poemId, const QString &title);

} // namespace backend::seed
