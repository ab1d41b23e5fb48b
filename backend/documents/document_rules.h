// The store's access rules, enforced on every read and write that does not come from the
// back end's own code (Caller::server()). A refused access throws
// DocumentError("permission-denied").
#pragma once

#include "backend/documents/document_types.h"

#include <optional>

namespace backend::documents::rules {

// The most characters a cleaning proposal's "russian" or "chechen" word may hold.
inline constexpr int kMaxCleaningWordLength = 50;

// Reads are checked in two steps, on every call and on every refresh of a listener:
//  - checkQuery, before a query or a count runs: it refuses a query that could give a
//    document the caller may not read (look at the query's filters with filtersOn), and
//    one that orders, filters or pages by a field the caller may not read;
//  - readDocument, on every document a read gives (one document, or each of a query's):
//    it refuses a document the caller may not read, or gives what the caller may see of
//    it. A query that gives one document the caller may not read is refused whole, so
//    checkQuery is the first line and readDocument the last. A count gives no documents:
//    its query rule alone must refuse counts the caller may not make.
// A rule must not tell a caller whether a document it may not read exists: a missing
// document (exists false, no data) is refused wherever a hidden one would be.

// The path part, shared by both: who may read under a path at all.
void checkRead(const Caller &caller, const QString &path);

// Reading one document (existing or not); gives it as the caller sees it.
DocumentSnapshot readDocument(const Caller &caller, DocumentSnapshot document);

// A query or a count of a collection, before it runs.
void checkQuery(const Caller &caller, const Query &query);

// Whether the query keeps to documents whose `field` equals `value` (by an equality filter).
bool filtersOn(const Query &query, const QString &field, const QVariant &value);

// A write that would turn `before` into `after` (nothing: absent). New documents get
// their author and review fields from the caller here, so `after` may change.
void checkWrite(const Caller &caller, const QString &path, const std::optional<DocumentSnapshot> &before,
                std::optional<QVariantMap> &after, qint64 serverTime);

// The entry a new comment or reply by a client is written under (its post, its comment),
// which must exist; nothing for any other write.
std::optional<QString> requiredParent(const Caller &caller, const QString &path, const std::optional<DocumentSnapshot> &before,
                                      const std::optional<QVariantMap> &after);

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
