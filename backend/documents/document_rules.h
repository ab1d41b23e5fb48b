// The store's access rules, enforced on every read and write that does not come from the
// back end's own code (Caller::server()). A refused access throws
// DocumentError("permission-denied").
#pragma once

#include "backend/documents/document_types.h"

#include <optional>

namespace backend::documents::rules {

// Reading a document, or querying a collection.
void checkRead(const Caller &caller, const QString &path);

// A write that would turn `before` into `after` (nothing: absent). New documents get
// their author and review fields from the caller here, so `after` may change.
void checkWrite(const Caller &caller, const QString &path, const std::optional<DocumentSnapshot> &before,
                std::optional<QVariantMap> &after, qint64 serverTime);

// A like (+1) or an unlike (-1) of a post, comment or reply by a signed-in user: the
// store keeps, under the entry, one document per user who likes it, made by the like and
// removed by the unlike, so that each user counts once. Nothing for any other write.
struct LikeMark {
    QString path; // "<entry>/likes/<uid>"
    bool liked = false;
};
std::optional<LikeMark> likeMark(const Caller &caller, const QString &path, const std::optional<DocumentSnapshot> &before,
                                 const std::optional<QVariantMap> &after);

} // namespace backend::documents::rules
