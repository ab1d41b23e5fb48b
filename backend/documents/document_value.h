// Paths, tagged values and field transforms of the document store.
//
// A time stamp is the map {"_type": "timestamp", "us": <microseconds since the epoch>}.
// A field transform is {"_type": "fieldValue", "op": <op>[, "value": <operand>]} with op
// "serverTimestamp", "increment", "arrayUnion", "arrayRemove" or "delete".
#pragma once

#include "backend/documents/document_types.h"

#include <QDateTime>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace backend::documents {

// Paths. Every segment is checked: not empty, not "." or "..", no "/" (an id can never
// reach another document), no control characters, not of the reserved form "__x__".
// Throw DocumentError("invalid-argument").
void validateSegment(const QString &segment);
QStringList splitDocumentPath(const QString &path);   // an even number of segments
QStringList splitCollectionPath(const QString &path); // an odd number of segments
QString documentPath(const QString &collectionPath, const QString &id);
QString parentCollection(const QString &documentPath);
QString lastSegment(const QString &path);

// Field paths ("likes", "a.b"): segments not empty.
QStringList splitFieldPath(const QString &fieldPath);

// Time stamps.
QVariant timestampValue(qint64 microseconds);
QVariant timestampValue(const QDateTime &time);
bool isTimestamp(const QVariant &value);
qint64 timestampMicros(const QVariant &value); // 0 when not a time stamp
QDateTime timestampToDateTime(const QVariant &value);

// Field transforms, for server-side writers.
namespace FieldValue {
QVariant serverTimestamp();
QVariant increment(qint64 by);
QVariant increment(double by);
QVariant arrayUnion(QVariantList elements);
QVariant arrayRemove(QVariantList elements);
QVariant deleteField();
} // namespace FieldValue

bool isTransform(const QVariant &value);

// Checks that a value is plain document data (and, where allowed, transforms): throws
// DocumentError("invalid-argument").
void validateData(const QVariantMap &data, bool allowTransforms, bool allowDelete);

// Applies a write to a document's current data (nothing when absent). Transforms resolve
// against the current values; serverTime is the commit's time stamp. The result is the
// new data, or nothing for a deletion. Throws DocumentError("not-found") for an update of
// a missing document.
std::optional<QVariantMap> applyWrite(const Write &write, const std::optional<QVariantMap> &current, qint64 serverTime);

// The value at a dotted field path; invalid when absent.
QVariant fieldValue(const QVariantMap &data, const QString &fieldPath);

// Ordering and equality of values across types: null < bool < number < time stamp <
// text < bytes < list < map. Numbers compare by value whatever their kind.
int compareValues(const QVariant &a, const QVariant &b);
bool valuesEqual(const QVariant &a, const QVariant &b);

} // namespace backend::documents
